#pragma once

#include "attachmentfolder.h"
#include "microphonepermission.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

// The voice clip of the payment being composed: recorded from the
// microphone (at most 30 s) or imported as MP3, played back, and handed
// checked to the payment preparation; it also plays the clips of received
// payments. Every clip lives in this run's private attachment folder, which
// goes with the object, and with the next start if the program was killed. Beside it, a payment draft validator and the development
// summary, for a draft view.
class Wallet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap snapshot READ snapshot CONSTANT)
    Q_PROPERTY(QVariantMap draft READ draft NOTIFY draftChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY audioChanged)
    Q_PROPERTY(bool audioReady READ audioReady NOTIFY audioChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY audioChanged)
    Q_PROPERTY(QString audioError READ audioError NOTIFY audioChanged)
public:
    explicit Wallet(QObject *parent = nullptr);
    ~Wallet() override;

    QVariantMap snapshot() const;
    QVariantMap draft() const { return draftMap; }
    bool recording() const { return recordingFlag; }
    bool audioReady() const { return audioReadyFlag; }
    bool playing() const;
    QString audioError() const { return audioErrorText; }

    Q_INVOKABLE QString prepare(const QString &recipient, const QString &amount, const QString &note);
    Q_INVOKABLE void clearDraft();
    Q_INVOKABLE void startVoice();
    Q_INVOKABLE void stopVoice();
    Q_INVOKABLE void playVoice();
    Q_INVOKABLE void importMp3(const QUrl &source);
    Q_INVOKABLE void clearVoice();
    Q_INVOKABLE QByteArray voiceData() const;
    Q_INVOKABLE QString voiceFormat() const;

    void playReceivedVoice(const QByteArray &data, const QString &format);
    void clearReceivedVoice();

    // For a platform that asks for the microphone, and for tests.
    void setMicrophonePermission(std::unique_ptr<MicrophonePermission> permission);

Q_SIGNALS:
    void draftChanged();
    void audioChanged();

private:
    struct Media;

    // The recorder and the player with their devices, made for the first
    // recording or clip played: the media backend and the sound server
    // connection cost the start of the program time and memory, and most
    // runs never play or record a voice clip.
    Media &media();
    void stopPlayer();
    void beginRecording();
    void finishRecording();
    void failAudio(const QString &text);

    AttachmentFolder attachmentFolder;
    std::unique_ptr<Media> mediaObjects;
    QTimer recordTimer;
    QTimer playTimer;
    QVariantMap draftMap;
    QString clipPath;
    QString receivedPath;
    QString audioErrorText;
    bool recordingFlag = false;
    bool audioReadyFlag = false;
    bool permissionPending = false;
    std::unique_ptr<MicrophonePermission> microphone = std::make_unique<MicrophonePermission>();
};
