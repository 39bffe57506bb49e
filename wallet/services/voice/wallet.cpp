#include "services/voice/wallet.h"

#include "common/languagenotice.h"
#include "services/voice/voicelevel.h"
#include "services/voice/voicemedia.h"
#include "tamramount.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioInput>
#include <QAudioOutput>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

constexpr int clipLimitMs = 30000;
// A stop takes effect a few frames late: the recording is stopped this much
// before its limit, so that the finished clip still fits under it.
constexpr int stopMarginMs = 500;
constexpr int noteLimit = 280;
constexpr int amountTextLimit = 48;
const QString summaryResource = QStringLiteral(":/qt/qml/ZarnWallet/assets/devnet-summary.json");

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

struct Wallet::Media
{
    QAudioInput input;
    QAudioOutput output;
    QMediaCaptureSession session;
    QMediaRecorder recorder;
    QMediaPlayer player;
};

Wallet::Wallet(QObject *parent) : QObject(parent)
{
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &Wallet::audioChanged);
    recordTimer.setSingleShot(true);
    recordTimer.setInterval(clipLimitMs - stopMarginMs);
    playTimer.setSingleShot(true);
    playTimer.setInterval(clipLimitMs);

    connect(&recordTimer, &QTimer::timeout, this, &Wallet::stopAtLimit);
    connect(&playTimer, &QTimer::timeout, this, &Wallet::stopPlayer);
}

Wallet::~Wallet()
{
    // The media objects go first, without reporting their last changes to
    // the rest of this object.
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

Wallet::Media &Wallet::media()
{
    if (mediaObjects)
        return *mediaObjects;
    mediaObjects = std::make_unique<Media>();
    QMediaPlayer &player = mediaObjects->player;
    QMediaRecorder &recorder = mediaObjects->recorder;
    mediaObjects->session.setAudioInput(&mediaObjects->input);
    mediaObjects->session.setRecorder(&recorder);
    player.setAudioOutput(&mediaObjects->output);

    connect(&player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            playTimer.start();
        else
            playTimer.stop();
    });
    connect(&player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        if (duration > clipLimitMs) {
            stopPlayer();
            failAudio(trStatus("Zvuk může trvat nejvýše 30 sekund."));
            return;
        }
        playLength = int(std::max<qint64>(duration, 0));
        Q_EMIT audioChanged();
    });
    connect(&player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        playedTime = int(std::clamp<qint64>(position, 0, clipLimitMs));
        Q_EMIT meterChanged();
    });
    connect(&recorder, &QMediaRecorder::durationChanged, this, [this](qint64 duration) {
        if (!recordingFlag || priming)
            return;
        setMeter(int(std::min<qint64>(duration, clipLimitMs)), inputLevel);
        if (duration >= recordingLimit - stopMarginMs)
            stopAtLimit();
    });
    connect(&recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
        if (state != QMediaRecorder::StoppedState)
            return;
        if (priming) {
            priming = false;
            inputPrimed = true;
            QFile::remove(primerPath);
            if (!recordingFlag)
                return;
            if (!std::exchange(stopWhenPrimed, false)) {
                startRecorder();
                return;
            }
        }
        if (recordingFlag)
            finishRecording();
    });
    connect(&recorder, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString &) {
        priming = false;
        stopWhenPrimed = false;
        recordingFlag = false;
        limitReached = false;
        recordTimer.stop();
        stopLevelMeter();
        if (!clipPath.isEmpty())
            QFile::remove(clipPath);
        failAudio(trStatus("Nahrávku se nepodařilo uložit."));
    });
    connect(&player, &QMediaPlayer::playbackStateChanged, this, &Wallet::audioChanged);
    connect(&player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &) {
        failAudio(trStatus("Nahrávku se nepodařilo přehrát."));
    });
    return *mediaObjects;
}

bool Wallet::playing() const
{
    return mediaObjects && mediaObjects->player.playbackState() == QMediaPlayer::PlayingState;
}

// Nothing plays before the first clip made the player.
void Wallet::stopPlayer()
{
    if (!mediaObjects)
        return;
    mediaObjects->player.stop();
}

void Wallet::setMicrophonePermission(std::unique_ptr<MicrophonePermission> permission)
{
    microphone = std::move(permission);
}

void Wallet::setRecordingLimit(int milliseconds)
{
    recordingLimit = std::clamp(milliseconds, stopMarginMs + 1, clipLimitMs);
    recordTimer.setInterval(recordingLimit - stopMarginMs);
}

void Wallet::stopAtLimit()
{
    if (!recordingFlag)
        return;
    limitReached = true;
    stopVoice();
}

void Wallet::setMeter(int elapsedMs, double peak)
{
    if (elapsedMs == recordedTime && qFuzzyCompare(peak + 1, inputLevel + 1))
        return;
    recordedTime = elapsedMs;
    inputLevel = peak;
    Q_EMIT meterChanged();
}

// The recorder reports no level, so a second, small capture of the same
// microphone feeds the meter; without it the recording goes on unmetered.
void Wallet::startLevelMeter(const QAudioDevice &device)
{
    stopLevelMeter();
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    levelSource = std::make_unique<QAudioSource>(device, format);
    levelInput = levelSource->start();
    if (!levelInput) {
        levelSource.reset();
        return;
    }
    const zarn_voice::SampleFormat samples = sampleFormat(format.sampleFormat());
    const qint64 frameBytes = std::max(1, format.bytesPerFrame());
    // Whole frames only: a frame split between two reads waits for its rest.
    connect(levelInput, &QIODevice::readyRead, this, [this, samples, frameBytes, partial = QByteArray()]() mutable {
        if (!levelInput)
            return;
        QByteArray block = partial + levelInput->readAll();
        const qsizetype whole = block.size() / frameBytes * frameBytes;
        partial = block.mid(whole);
        block.truncate(whole);
        if (recordingFlag)
            setMeter(recordedTime, zarn_voice::peakLevel(block, samples));
    });
}

void Wallet::stopLevelMeter()
{
    if (levelSource) {
        if (levelInput)
            levelInput->disconnect(this);
        levelInput = nullptr;
        levelSource->stop();
        levelSource.reset();
    }
    setMeter(recordedTime, 0);
}

void Wallet::failAudio(const StatusText &text)
{
    audioErrorText = text;
    Q_EMIT audioChanged();
}

void Wallet::startVoice()
{
    if (recordingFlag || permissionPending)
        return;
    if (!attachmentFolder.isValid()) {
        failAudio(trStatus("Nepodařilo se vytvořit dočasný adresář pro zvuk."));
        return;
    }
    switch (microphone->status()) {
    case MicrophonePermission::Status::Granted:
        beginRecording();
        return;
    case MicrophonePermission::Status::Denied:
        failAudio(trStatus("Povol přístup k mikrofonu v nastavení systému."));
        return;
    case MicrophonePermission::Status::Undetermined:
        permissionPending = true;
        microphone->request(this, [this](bool granted) {
            if (!permissionPending)
                return; // cancelled by stopVoice or clearVoice meanwhile
            permissionPending = false;
            if (granted)
                beginRecording();
            else
                failAudio(trStatus("Povol přístup k mikrofonu v nastavení systému."));
        });
        return;
    }
}

void Wallet::beginRecording()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        failAudio(trStatus("Systém nenašel dostupný mikrofon."));
        return;
    }
    QMediaFormat format(QMediaFormat::Ogg);
    format.setAudioCodec(QMediaFormat::AudioCodec::Opus);
    QString name = QStringLiteral("voice.ogg");
    if (!format.isSupported(QMediaFormat::Encode)) {
        format = QMediaFormat(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        name = QStringLiteral("voice.m4a");
        if (!format.isSupported(QMediaFormat::Encode)) {
            failAudio(trStatus("Systém nemá dostupný kodek Opus ani AAC."));
            return;
        }
    }
    clearVoice();
    clipPath = attachmentFolder.filePath(name);
    limitReached = false;
    Media &objects = media();
    objects.input.setDevice(device);
    objects.recorder.setMediaFormat(format);
    objects.recorder.setAudioChannelCount(1);
    objects.recorder.setAudioBitRate(48000);
    recordingFlag = true;
    stopWhenPrimed = false;
    setMeter(0, 0);
    startLevelMeter(device);
    if (inputPrimed)
        startRecorder();
    else if (!priming)
        primeInput();
    Q_EMIT audioChanged();
}

// Stopped in the same turn as started: the input's thread gets the stop
// before it opens its stream, so no sample comes before the encoder's
// thread has set the frame size.
void Wallet::primeInput()
{
    priming = true;
    primerPath = attachmentFolder.filePath(QStringLiteral("primer.") + QFileInfo(clipPath).suffix());
    QMediaRecorder &recorder = media().recorder;
    recorder.setOutputLocation(QUrl::fromLocalFile(primerPath));
    recorder.record();
    recorder.stop();
}

void Wallet::startRecorder()
{
    QMediaRecorder &recorder = media().recorder;
    recorder.setOutputLocation(QUrl::fromLocalFile(clipPath));
    recordTimer.start();
    recorder.record();
}

void Wallet::stopVoice()
{
    permissionPending = false;
    if (priming) {
        stopWhenPrimed = recordingFlag;
        return;
    }
    if (recordingFlag && mediaObjects)
        mediaObjects->recorder.stop();
}

void Wallet::finishRecording()
{
    recordTimer.stop();
    recordingFlag = false;
    stopLevelMeter();
    const bool atLimit = std::exchange(limitReached, false);
    const QFileInfo clip(clipPath);
    const QMediaRecorder &recorder = media().recorder;
    const qint64 duration = recorder.duration();
    const bool accepted = recorder.error() == QMediaRecorder::NoError && duration > 0 && duration <= clipLimitMs
        && clip.isFile() && !clip.isSymLink() && clip.size() >= zarn_voice::minimumSize
        && clip.size() <= zarn_voice::maximumRecordingSize;
    if (accepted) {
        audioReadyFlag = true;
        clipDuration = int(duration);
        clipNameText.clear();
        if (atLimit)
            audioStatusText = trStatus("Nahrávání se zastavilo: nahrávka dosáhla nejvyšší délky 30 sekund.");
        Q_EMIT audioChanged();
        return;
    }
    audioReadyFlag = false;
    QFile::remove(clipPath);
    failAudio(trStatus("Nahrávka je prázdná nebo překročila velikostní limit."));
}

void Wallet::importMp3(const QUrl &source)
{
    if (recordingFlag || permissionPending || !attachmentFolder.isValid())
        return;
    QString path;
    if (source.isLocalFile()) {
        path = source.toLocalFile();
    } else if (source.scheme() == QLatin1String("content")) {
        path = source.toString(QUrl::FullyEncoded);
    } else {
        failAudio(trStatus("Vyber místní MP3 soubor."));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failAudio(trStatus("MP3 soubor nelze otevřít."));
        return;
    }
    const QByteArray bytes = file.read(zarn_voice::maximumMp3Size + 1);
    qint64 duration = 0;
    if (!file.atEnd() || !zarn_voice::mp3Duration(bytes, &duration)) {
        failAudio(trStatus("MP3 musí být platná nahrávka do 30 sekund a 512 kB."));
        return;
    }
    clearVoice();
    clipPath = attachmentFolder.filePath(QStringLiteral("voice.mp3"));
    QSaveFile copy(clipPath);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
        failAudio(trStatus("MP3 soubor se nepodařilo přiložit."));
        return;
    }
    audioReadyFlag = true;
    clipDuration = int(duration);
    clipNameText = source.fileName();
    Q_EMIT audioChanged();
}

void Wallet::playVoice()
{
    if (!audioReadyFlag || recordingFlag)
        return;
    if (playing()) {
        stopPlayer();
        return;
    }
    clearReceivedVoice();
    audioErrorText.clear();
    audioStatusText.clear();
    QMediaPlayer &player = media().player;
    player.setSource(QUrl::fromLocalFile(clipPath));
    player.play();
    Q_EMIT audioChanged();
}

void Wallet::clearVoice()
{
    clearReceivedVoice();
    permissionPending = false;
    recordTimer.stop();
    limitReached = false;
    stopLevelMeter();
    setMeter(0, 0);
    stopWhenPrimed = false;
    if (recordingFlag) {
        // Cleared first, so the recorder's stop does not finish the clip.
        recordingFlag = false;
        if (mediaObjects && !priming)
            mediaObjects->recorder.stop();
    }
    if (mediaObjects) {
        mediaObjects->player.stop();
        mediaObjects->player.setSource(QUrl());
    }
    if (!clipPath.isEmpty())
        QFile::remove(clipPath);
    audioReadyFlag = false;
    clipDuration = 0;
    clipNameText.clear();
    audioErrorText.clear();
    audioStatusText.clear();
    Q_EMIT audioChanged();
}

QString Wallet::voiceFormat() const
{
    return audioReadyFlag ? QFileInfo(clipPath).suffix() : QString();
}

QByteArray Wallet::voiceData() const
{
    if (!audioReadyFlag)
        return {};
    const QString format = voiceFormat();
    const qint64 limit = format == QLatin1String("mp3") ? zarn_voice::maximumMp3Size : zarn_voice::maximumRecordingSize;
    QFile file(clipPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    const QByteArray bytes = file.read(limit + 1);
    if (!file.atEnd() || !zarn_voice::validMedia(bytes, format))
        return {};
    return bytes;
}

void Wallet::playReceivedVoice(const QByteArray &data, const QString &format)
{
    clearReceivedVoice();
    if (!attachmentFolder.isValid() || recordingFlag)
        return;
    if (!zarn_voice::validMedia(data, format))
        return;
    const QString path = attachmentFolder.filePath(QStringLiteral("received.") + format);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        file.close();
        QFile::remove(path);
        failAudio(trStatus("Nahrávku se nepodařilo uložit k přehrání."));
        return;
    }
    file.close();
    receivedPath = path;
    QMediaPlayer &player = media().player;
    player.setSource(QUrl::fromLocalFile(receivedPath));
    player.play();
}

void Wallet::stopPlayback()
{
    stopPlayer();
}

void Wallet::clearReceivedVoice()
{
    if (receivedPath.isEmpty())
        return;
    if (mediaObjects) {
        mediaObjects->player.stop();
        mediaObjects->player.setSource(QUrl());
    }
    QFile::remove(receivedPath);
    receivedPath.clear();
}

QString Wallet::prepare(const QString &recipient, const QString &amount, const QString &note)
{
    static const QRegularExpression recipientPattern(QStringLiteral("\\A[A-Za-z0-9]{8,160}\\z"));
    const QString trimmedRecipient = recipient.trimmed();
    if (!recipientPattern.match(trimmedRecipient).hasMatch())
        return tr("Zadej adresu příjemce pro koncept.");
    if (note.size() > noteLimit)
        return tr("Poznámka může mít nejvýše 280 znaků.");
    bool ok = false;
    const QString normalized = TamrAmount::normalizeInput(amount, &ok);
    if (!ok || normalized.isEmpty() || amount.size() > amountTextLimit)
        return tr("Zadej částku s nejvýše osmi desetinnými místy.");

    const qsizetype dot = normalized.indexOf(QLatin1Char('.'));
    const QString wholeText = dot < 0 ? normalized : normalized.left(dot);
    const QString fractionText = dot < 0 ? QString() : normalized.mid(dot + 1).leftJustified(8, QLatin1Char('0'));
    bool wholeOk = false;
    const quint64 whole = wholeText.toULongLong(&wholeOk);
    const quint64 fraction = fractionText.isEmpty() ? 0 : fractionText.toULongLong();
    constexpr quint64 maximum = ~quint64(0);
    if (!wholeOk || whole > (maximum - fraction) / 100000000ULL)
        return tr("Částka překračuje rozsah peněženky.");
    if (whole == 0 && fraction == 0)
        return tr("Zadej kladnou částku.");

    draftMap = {
        { QStringLiteral("recipient"), trimmedRecipient },
        { QStringLiteral("amount"), TamrAmount::formatCanonical(normalized, true) },
        { QStringLiteral("note"), note },
    };
    Q_EMIT draftChanged();
    return {};
}

void Wallet::clearDraft()
{
    draftMap.clear();
    Q_EMIT draftChanged();
    clearVoice();
}

QVariantMap Wallet::snapshot() const
{
    QFile file(summaryResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}
