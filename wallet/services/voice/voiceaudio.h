#pragma once

#include "services/voice/voicelevel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>

// The microphone, the recorder and the player behind the voice clips
// (services/voice/wallet.h). It lives in the module zarnvoiceaudio beside
// the program (multimediavoiceaudio.cpp), which alone links the media
// backend: the program opens it for the first recording or clip played.
// Each call does what its Qt Multimedia counterpart does; the decisions stay
// with the caller.
class VoiceAudio
{
public:
    // Run on the GUI thread; none runs once the object is being destroyed.
    struct Handlers
    {
        std::function<void(bool playing)> playbackChanged;
        std::function<void(qint64 durationMs)> playerDuration;
        std::function<void(qint64 positionMs)> playerPosition;
        std::function<void()> playerFailed;
        std::function<void(qint64 durationMs)> recorderDuration;
        std::function<void()> recorderStopped;
        std::function<void()> recorderFailed;
        // Whole frames of the level meter's input.
        std::function<void(const QByteArray &block, zarn_voice::SampleFormat format)> meterInput;
    };

    virtual ~VoiceAudio() = default;

    // Looks up the system's default microphone anew and keeps it for the
    // next recording and level meter; false when there is none.
    virtual bool findInput() = 0;
    // The file type of a recording: "ogg" (Opus) when that encodes, else
    // "m4a" (AAC), else empty.
    virtual QString recordingSuffix() const = 0;
    // Sets the recorder to the found input, one channel at 48 kbit/s in
    // the format of `suffix`.
    virtual void prepareRecorder(const QString &suffix) = 0;
    // Records into the local file `path` / stops; the stop is reported by
    // recorderStopped.
    virtual void record(const QString &path) = 0;
    virtual void stopRecorder() = 0;
    virtual qint64 recordedDurationMs() const = 0;
    virtual bool recorderError() const = 0;
    // A second, small capture of the found input, for the level meter; it
    // runs unmetered when the input cannot open it.
    virtual void startLevelMeter() = 0;
    virtual void stopLevelMeter() = 0;
    // Plays the local file `path` / stops / stops and forgets the file.
    virtual void play(const QString &path) = 0;
    virtual void stopPlayer() = 0;
    virtual void clearSource() = 0;
    virtual bool playing() const = 0;

    // The module's root object.
    class Module
    {
    public:
        virtual ~Module() = default;
        // Makes nothing of the media backend before it is first used.
        virtual VoiceAudio *create(Handlers handlers) = 0;
    };
};

#define ZarnVoiceAudioModule_iid "coin.veradic.ZarnWallet.VoiceAudio.Module/1"
Q_DECLARE_INTERFACE(VoiceAudio::Module, ZarnVoiceAudioModule_iid)
