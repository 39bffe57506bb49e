#pragma once

#include <QByteArray>
#include <QObject>

// The voice recorder and player of the payment being composed.
class Wallet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY audioChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY audioChanged)
public:
    explicit Wallet(QObject *parent = nullptr);
    ~Wallet() override;

    bool recording() const { return recordingFlag; }
    bool playing() const { return playingFlag; }

    // Ends a running recording; nothing happens while the recorder is idle.
    Q_INVOKABLE void stopVoice();

public Q_SLOTS:
    void playReceivedVoice(const QByteArray &data, const QString &format);
    void clearVoice();

Q_SIGNALS:
    void audioChanged();

private:
    bool recordingFlag = false;
    bool playingFlag = false;
};
