/*
 * Keeps the state of one voice audio backend: the chosen input, the lazily made media objects and
 * the level meter.
 */
#pragma once

#include "services/voice/voiceaudio.h"

#include <QAudioDevice>
#include <QObject>

#include <memory>

class QAudioSource;
class QIODevice;

// VoiceAudio on Qt Multimedia, in the module zarnvoiceaudio.
class MultimediaVoiceAudio : public QObject, public VoiceAudio
{
    Q_OBJECT
public:
    explicit MultimediaVoiceAudio(Handlers handlers);
    // Defined in the source file, where Media and QAudioSource are complete types that the
    // unique_ptr members can delete.
    ~MultimediaVoiceAudio() override;

    bool findInput() override;
    QString recordingSuffix() const override;
    void prepareRecorder(const QString &suffix) override;
    void record(const QString &path) override;
    void stopRecorder() override;
    qint64 recordedDurationMs() const override;
    bool recorderError() const override;
    void startLevelMeter() override;
    void stopLevelMeter() override;
    void play(const QString &path) override;
    void stopPlayer() override;
    void clearSource() override;
    bool playing() const override;

private:
    struct Media;

    // The recorder and the player with their devices, made when first used.
    Media &media();

    Handlers handlers;
    // Null until findInput finds a microphone.
    QAudioDevice input;
    // Null until media() runs; the query and stop methods test it, so they never create the
    // objects.
    std::unique_ptr<Media> mediaObjects;
    std::unique_ptr<QAudioSource> levelSource;
    // Owned by levelSource.
    QIODevice *levelInput = nullptr;
};
