#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// The voice recorder and player of the payment being composed.
class Wallet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY audioChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY audioChanged)
    Q_PROPERTY(bool audioReady READ audioReady NOTIFY audioChanged)
    Q_PROPERTY(QString audioError READ audioError NOTIFY audioChanged)
public:
    explicit Wallet(QObject *parent = nullptr);
    ~Wallet() override;

    bool recording() const { return recordingFlag; }
    bool playing() const { return playingFlag; }
    // Until recording and import arrive the recorder never holds a clip.
    bool audioReady() const { return false; }
    QString audioError() const { return {}; }

    // Ends a running recording; nothing happens while the recorder is idle.
    Q_INVOKABLE void stopVoice();
    // TODO: the microphone, the player and the MP3 import arrive with the
    // attachments; until then these do nothing and no clip is held.
    Q_INVOKABLE void startVoice() { }
    Q_INVOKABLE void playVoice() { }
    Q_INVOKABLE void importMp3(const QUrl &) { }
    Q_INVOKABLE QByteArray voiceData() const { return {}; }
    Q_INVOKABLE QString voiceFormat() const { return {}; }

public Q_SLOTS:
    void playReceivedVoice(const QByteArray &data, const QString &format);
    void clearVoice();

Q_SIGNALS:
    void audioChanged();

private:
    bool recordingFlag = false;
    bool playingFlag = false;
};
