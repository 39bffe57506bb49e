/*
 * Records, meters and plays voice clips through Qt Multimedia and passes what happens on to the
 * caller's handlers. The recorder, the player and their devices are built together on first use
 * and then kept, while the level meter is a separate capture, made and dropped with each start and
 * stop. findInput has to run before prepareRecorder and startLevelMeter, which read the device it
 * stored, and prepareRecorder before record. Backend signals reach the handlers through
 * connections to this object, which the destructor cuts before it frees the media.
 */
#include "services/voice/multimediavoiceaudio.h"
#include "services/voice/threadendguard.h"

#include <QAudioFormat>
#include <QAudioInput>
#include <QAudioOutput>
#include <QAudioSource>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>

#include <algorithm>

namespace {

// Any suffix but "ogg", an empty one included, gives AAC in MPEG-4.
QMediaFormat mediaFormat(const QString &suffix)
{
    if (suffix == QLatin1String("ogg")) {
        QMediaFormat format(QMediaFormat::Ogg);
        format.setAudioCodec(QMediaFormat::AudioCodec::Opus);
        return format;
    }
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    return format;
}

// A format without a counterpart becomes Unknown, for which peakLevel returns 0 instead of
// misreading the bytes.
zarn_voice::SampleFormat sampleFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return zarn_voice::SampleFormat::UInt8;
    case QAudioFormat::Int16:
        return zarn_voice::SampleFormat::Int16;
    case QAudioFormat::Int32:
        return zarn_voice::SampleFormat::Int32;
    case QAudioFormat::Float:
        return zarn_voice::SampleFormat::Float;
    default:
        return zarn_voice::SampleFormat::Unknown;
    }
}

} // namespace

// Members are destroyed in reverse order, so the player goes before its output, and the recorder
// and session before the input they use.
struct MultimediaVoiceAudio::Media
{
    QAudioInput input;
    QAudioOutput output;
    QMediaCaptureSession session;
    QMediaRecorder recorder;
    QMediaPlayer player;
};

MultimediaVoiceAudio::MultimediaVoiceAudio(Handlers handlers) : handlers(std::move(handlers))
{ }

MultimediaVoiceAudio::~MultimediaVoiceAudio()
{
    // The media objects go first, without reporting their last changes.
    if (levelSource) {
        if (levelInput)
            levelInput->disconnect(this);
        levelSource->stop();
        levelSource.reset();
    }
    if (mediaObjects) {
        mediaObjects->player.disconnect(this);
        mediaObjects->recorder.disconnect(this);
        mediaObjects.reset();
    }
}

MultimediaVoiceAudio::Media &MultimediaVoiceAudio::media()
{
    // Later calls return the same objects, so the signals below are connected once; connecting
    // again would run each handler twice per signal.
    if (mediaObjects)
        return *mediaObjects;
    // Goes in before the recorder exists, so that the filter is already watching when a
    // recording's thread asks for its deletion.
    ThreadEndGuard::install();
    mediaObjects = std::make_unique<Media>();
    QMediaPlayer &player = mediaObjects->player;
    QMediaRecorder &recorder = mediaObjects->recorder;
    mediaObjects->session.setAudioInput(&mediaObjects->input);
    mediaObjects->session.setRecorder(&recorder);
    player.setAudioOutput(&mediaObjects->output);

    connect(&player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        // A paused player is reported as not playing, just like a stopped one.
        handlers.playbackChanged(state == QMediaPlayer::PlayingState);
    });
    connect(
        &player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) { handlers.playerDuration(duration); });
    connect(
        &player, &QMediaPlayer::positionChanged, this, [this](qint64 position) { handlers.playerPosition(position); });
    connect(&player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &) {
        handlers.playerFailed();
    });
    connect(&recorder, &QMediaRecorder::durationChanged, this, [this](qint64 duration) {
        handlers.recorderDuration(duration);
    });
    connect(&recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
        if (state == QMediaRecorder::StoppedState)
            handlers.recorderStopped();
    });
    connect(&recorder, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString &) {
        handlers.recorderFailed();
    });
    return *mediaObjects;
}

bool MultimediaVoiceAudio::findInput()
{
    // Stored even when null, so a failed lookup also replaces the device found earlier.
    input = QMediaDevices::defaultAudioInput();
    return !input.isNull();
}

QString MultimediaVoiceAudio::recordingSuffix() const
{
    for (const QString &suffix : { QStringLiteral("ogg"), QStringLiteral("m4a") }) {
        if (mediaFormat(suffix).isSupported(QMediaFormat::Encode))
            return suffix;
    }
    // The caller has to stop at an empty result: prepareRecorder would take it for "m4a", which
    // the loop has just found unsupported.
    return {};
}

void MultimediaVoiceAudio::prepareRecorder(const QString &suffix)
{
    Media &objects = media();
    // The recorder gets its device here, so a later findInput does not reach it until the next
    // prepareRecorder.
    objects.input.setDevice(input);
    objects.recorder.setMediaFormat(mediaFormat(suffix));
    objects.recorder.setAudioChannelCount(1);
    objects.recorder.setAudioBitRate(48000);
}

void MultimediaVoiceAudio::record(const QString &path)
{
    QMediaRecorder &recorder = media().recorder;
    // Built as a local file URL, so that characters such as '#' or '%' in the path stay part of
    // the file name.
    recorder.setOutputLocation(QUrl::fromLocalFile(path));
    recorder.record();
}

void MultimediaVoiceAudio::stopRecorder()
{
    // Without media objects nothing was ever recorded, and a stop should not create them.
    if (mediaObjects)
        mediaObjects->recorder.stop();
}

qint64 MultimediaVoiceAudio::recordedDurationMs() const
{
    return mediaObjects ? mediaObjects->recorder.duration() : 0;
}

bool MultimediaVoiceAudio::recorderError() const
{
    return mediaObjects && mediaObjects->recorder.error() != QMediaRecorder::NoError;
}

// The recorder reports no level, so a second, small capture of the same
// microphone feeds the meter.
void MultimediaVoiceAudio::startLevelMeter()
{
    // A repeated start first ends the running meter, which also cuts its connection to the
    // handler.
    stopLevelMeter();
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // When the device refuses 16 kHz mono, its own format is used, so blocks may hold another
    // sample type and several channels.
    if (!input.isFormatSupported(format))
        format = input.preferredFormat();
    levelSource = std::make_unique<QAudioSource>(input, format);
    levelInput = levelSource->start();
    // A null device means the capture did not open. Dropping the source makes a later
    // stopLevelMeter do nothing.
    if (!levelInput) {
        levelSource.reset();
        return;
    }
    const zarn_voice::SampleFormat samples = sampleFormat(format.sampleFormat());
    // At least 1, because an invalid format has 0 bytes per frame and the handler below divides by
    // this.
    const qint64 frameBytes = std::max(1, format.bytesPerFrame());
    // Whole frames only: a frame split between two reads waits for its rest.
    connect(levelInput, &QIODevice::readyRead, this, [this, samples, frameBytes, partial = QByteArray()]() mutable {
        if (!levelInput)
            return;
        QByteArray block = partial + levelInput->readAll();
        // With 4-byte frames, 3 bytes kept and 8 read make 11: 8 go to the handler and 3 wait. The
        // remainder lives in the lambda, so each new meter starts without one.
        const qsizetype whole = block.size() / frameBytes * frameBytes;
        partial = block.mid(whole);
        block.truncate(whole);
        handlers.meterInput(block, samples);
    });
}

void MultimediaVoiceAudio::stopLevelMeter()
{
    if (!levelSource)
        return;
    if (levelInput)
        levelInput->disconnect(this);
    // The source owns this device, so the pointer is cleared before the source is freed and cannot
    // dangle.
    levelInput = nullptr;
    levelSource->stop();
    levelSource.reset();
}

void MultimediaVoiceAudio::play(const QString &path)
{
    QMediaPlayer &player = media().player;
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
}

void MultimediaVoiceAudio::stopPlayer()
{
    if (mediaObjects)
        mediaObjects->player.stop();
}

void MultimediaVoiceAudio::clearSource()
{
    if (!mediaObjects)
        return;
    mediaObjects->player.stop();
    // Stopping alone keeps the clip as the player's source; the empty URL makes it let go of the
    // file.
    mediaObjects->player.setSource(QUrl());
}

bool MultimediaVoiceAudio::playing() const
{
    return mediaObjects && mediaObjects->player.playbackState() == QMediaPlayer::PlayingState;
}

// The module's root object.
class VoiceAudioModule : public QObject, public VoiceAudio::Module
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZarnVoiceAudioModule_iid)
    Q_INTERFACES(VoiceAudio::Module)
public:
    // The new object has no QObject parent, so the caller has to delete it.
    VoiceAudio *create(VoiceAudio::Handlers handlers) override { return new MultimediaVoiceAudio(std::move(handlers)); }
};

#include "multimediavoiceaudio.moc"
