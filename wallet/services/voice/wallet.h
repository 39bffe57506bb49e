#pragma once

#include "common/statustext.h"
#include "services/inbox/attachmentfolder.h"
#include "services/voice/microphonepermission.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class VoiceAudio;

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
    // What ended the last action when it ended by itself (the recording's
    // time limit); empty otherwise.
    Q_PROPERTY(QString audioStatus READ audioStatus NOTIFY audioChanged)
    // The clip made ready: the imported MP3's file name (empty for a
    // recording) and its length in milliseconds.
    Q_PROPERTY(QString clipName READ clipName NOTIFY audioChanged)
    Q_PROPERTY(int clipDurationMs READ clipDurationMs NOTIFY audioChanged)
    // While recording: the running time in milliseconds and the input's
    // loudest recent sample, 0 to 1. They change many times a second, hence
    // a signal of their own.
    Q_PROPERTY(int recordedMs READ recordedMs NOTIFY meterChanged)
    Q_PROPERTY(double level READ level NOTIFY meterChanged)
    // A received payment's clip is playing: its length and how far it has
    // played, in milliseconds (the length 0 until the player knows it).
    Q_PROPERTY(bool receivedPlaying READ receivedPlaying NOTIFY audioChanged)
    Q_PROPERTY(int playLengthMs READ playLengthMs NOTIFY audioChanged)
    Q_PROPERTY(int playedMs READ playedMs NOTIFY meterChanged)
public:
    explicit Wallet(QObject *parent = nullptr);
    ~Wallet() override;

    QVariantMap snapshot() const;
    QVariantMap draft() const { return draftMap; }
    bool recording() const { return recordingFlag; }
    bool audioReady() const { return audioReadyFlag; }
    bool playing() const;
    QString audioError() const { return audioErrorText.toString(); }
    QString audioStatus() const { return audioStatusText.toString(); }
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }
    QString clipName() const { return clipNameText; }
    int clipDurationMs() const { return clipDuration; }
    int recordedMs() const { return recordedTime; }
    double level() const { return inputLevel; }
    bool receivedPlaying() const { return !receivedPath.isEmpty() && playing(); }
    int playLengthMs() const { return playLength; }
    int playedMs() const { return playedTime; }

    Q_INVOKABLE QString prepare(const QString &recipient, const QString &amount, const QString &note);
    Q_INVOKABLE void clearDraft();
    Q_INVOKABLE void startVoice();
    Q_INVOKABLE void stopVoice();
    Q_INVOKABLE void playVoice();
    Q_INVOKABLE void importMp3(const QUrl &source);
    Q_INVOKABLE void clearVoice();
    // Stops whatever clip plays, the own or a received one.
    Q_INVOKABLE void stopPlayback();
    Q_INVOKABLE QByteArray voiceData() const;
    Q_INVOKABLE QString voiceFormat() const;

    void playReceivedVoice(const QByteArray &data, const QString &format);
    void clearReceivedVoice();

    // For a platform that asks for the microphone, and for tests.
    void setMicrophonePermission(std::unique_ptr<MicrophonePermission> permission);
    // The longest recording, 30 s unless a test shortens it.
    void setRecordingLimit(int milliseconds);

Q_SIGNALS:
    void draftChanged();
    void audioChanged();
    void meterChanged();

private:
    // The recorder and the player with their devices, from their module
    // opened for the first recording or clip played: the media backend and
    // the sound server connection cost the start of the program time and
    // memory, and most runs never play or record a voice clip. Null, with
    // the failure reported, while the module is missing.
    VoiceAudio *media();
    void stopPlayer();
    void beginRecording();
    void primeInput();
    void startRecorder();
    void finishRecording();
    void failAudio(const StatusText &text);
    void stopAtLimit();
    void stopLevelMeter();
    void setMeter(int elapsedMs, double peak);

    AttachmentFolder attachmentFolder;
    std::unique_ptr<VoiceAudio> mediaObjects;
    QTimer recordTimer;
    QTimer playTimer;
    QVariantMap draftMap;
    QString clipPath;
    QString primerPath;
    QString receivedPath;
    StatusText audioErrorText;
    StatusText audioStatusText;
    QString clipNameText;
    int recordingLimit = 30000;
    int clipDuration = 0;
    int recordedTime = 0;
    int playLength = 0;
    int playedTime = 0;
    double inputLevel = 0;
    bool limitReached = false;
    // Qt 6.4's FFmpeg recorder gives the microphone's samples to its encoder
    // in frames whose size the encoder's thread sets once it runs; samples
    // that come before make the input's thread loop for ever while holding
    // the sound server connection's lock, and every later sound call of the
    // program waits on it (seen on a busy machine). The size stays with the
    // input, so its first recording is one stopped at once, before the
    // input can open its stream; the user's recording starts after it.
    bool inputPrimed = false;
    bool priming = false;
    bool stopWhenPrimed = false;
    bool recordingFlag = false;
    bool audioReadyFlag = false;
    bool permissionPending = false;
    std::unique_ptr<MicrophonePermission> microphone = std::make_unique<MicrophonePermission>();
};
