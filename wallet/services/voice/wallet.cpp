/*
 * Keeps one voice clip for the payment being written, plays it or a received one, and checks the
 * payment draft. Recording runs through callbacks: startVoice settles the permission,
 * beginRecording sets the recorder up, and its stop comes back through the recorderStopped handler
 * to finishRecording, which accepts or deletes the clip. The first recording waits for a throwaway
 * primer, so recordingFlag can be true before the clip is being written. clipPath with
 * audioReadyFlag describes the own clip and receivedPath the received one, and both share one
 * player. mediaObjects stays null until media() succeeds, so other methods check it or run only
 * after that.
 */
#include "services/voice/wallet.h"

#include "common/languagenotice.h"
#include "common/programmodule.h"
#include "services/voice/voiceaudio.h"
#include "services/voice/voicelevel.h"
#include "services/voice/voicemedia.h"
#include "tamramount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

// Bounds recording, acceptance and playback alike. With the margin below, a recording of the
// default length is stopped at 29500 ms.
constexpr int clipLimitMs = 30000;
// A stop takes effect a few frames late: the recording is stopped this much
// before its limit, so that the finished clip still fits under it.
constexpr int stopMarginMs = 500;
// Counted in UTF-16 units, so a character outside the basic plane, such as most emoji, takes two.
constexpr int noteLimit = 280;
constexpr int amountTextLimit = 48;
const QString summaryResource = QStringLiteral(":/qt/qml/ZarnWallet/assets/devnet-summary.json");

} // namespace

Wallet::Wallet(QObject *parent) : QObject(parent)
{
    // The error and status texts are translated when read, so a language change has to make the
    // views read them again.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &Wallet::audioChanged);
    recordTimer.setSingleShot(true);
    // A second trigger beside the recorder's own duration reports; it ends the recording even if
    // those do not come.
    recordTimer.setInterval(clipLimitMs - stopMarginMs);
    playTimer.setSingleShot(true);
    playTimer.setInterval(clipLimitMs);

    connect(&recordTimer, &QTimer::timeout, this, &Wallet::stopAtLimit);
    connect(&playTimer, &QTimer::timeout, this, &Wallet::stopPlayer);
}

// Members are destroyed in reverse order of declaration, so left to itself mediaObjects would
// outlive the timers and texts that its handlers use.
Wallet::~Wallet()
{
    // The media objects go first, without reporting their last changes to
    // the rest of this object.
    mediaObjects.reset();
}

VoiceAudio *Wallet::media()
{
    // Made once and then reused. A failure leaves the pointer null, so the next call tries again.
    if (mediaObjects)
        return mediaObjects.get();
    auto *module = zarn_module::interface<VoiceAudio::Module>(QStringLiteral("zarnvoiceaudio"));
    if (!module) {
        failAudio(trStatus("Zvuk nejde nahrát ani přehrát: vedle programu chybí jeho zvukový modul."));
        return nullptr;
    }
    VoiceAudio::Handlers handlers;
    handlers.playbackChanged = [this](bool playing) {
        // Ends playback after 30 s whatever length the player reports.
        if (playing)
            playTimer.start();
        else
            playTimer.stop();
        Q_EMIT audioChanged();
    };
    handlers.playerDuration = [this](qint64 duration) {
        // Exactly 30000 ms still plays; 30001 is stopped and reported.
        if (duration > clipLimitMs) {
            stopPlayer();
            failAudio(trStatus("Zvuk může trvat nejvýše 30 sekund."));
            return;
        }
        playLength = int(std::max<qint64>(duration, 0));
        Q_EMIT audioChanged();
    };
    handlers.playerPosition = [this](qint64 position) {
        playedTime = int(std::clamp<qint64>(position, 0, clipLimitMs));
        Q_EMIT meterChanged();
    };
    handlers.playerFailed = [this] { failAudio(trStatus("Nahrávku se nepodařilo přehrát.")); };
    handlers.recorderDuration = [this](qint64 duration) {
        // recordingFlag is already true while the primer runs, and the primer's time must not show
        // as the user's.
        if (!recordingFlag || priming)
            return;
        setMeter(int(std::min<qint64>(duration, clipLimitMs)), inputLevel);
        if (duration >= recordingLimit - stopMarginMs)
            stopAtLimit();
    };
    handlers.recorderStopped = [this] {
        // The primer has stopped. If the recording was cleared meanwhile, nothing follows; if it
        // is still wanted, the real one starts now. If the user has already asked to stop, control
        // falls through to finishRecording, which finds no clip file and reports the recording as
        // empty.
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
    };
    // inputPrimed is left as it was, so after a failed primer the next recording primes again.
    handlers.recorderFailed = [this] {
        priming = false;
        stopWhenPrimed = false;
        recordingFlag = false;
        limitReached = false;
        recordTimer.stop();
        stopLevelMeter();
        if (!clipPath.isEmpty())
            QFile::remove(clipPath);
        failAudio(trStatus("Nahrávku se nepodařilo uložit."));
    };
    handlers.meterInput = [this](const QByteArray &block, zarn_voice::SampleFormat format) {
        if (recordingFlag)
            setMeter(recordedTime, zarn_voice::peakLevel(block, format));
    };
    mediaObjects.reset(module->create(std::move(handlers)));
    return mediaObjects.get();
}

bool Wallet::playing() const
{
    return mediaObjects && mediaObjects->playing();
}

// Nothing plays before the first clip made the player.
void Wallet::stopPlayer()
{
    if (!mediaObjects)
        return;
    mediaObjects->stopPlayer();
}

void Wallet::setMicrophonePermission(std::unique_ptr<MicrophonePermission> permission)
{
    microphone = std::move(permission);
}

void Wallet::setRecordingLimit(int milliseconds)
{
    // The lower bound of 501 keeps the timer interval positive: 100 becomes 501 and gives 1 ms,
    // while 2000 gives 1500 ms.
    recordingLimit = std::clamp(milliseconds, stopMarginMs + 1, clipLimitMs);
    recordTimer.setInterval(recordingLimit - stopMarginMs);
}

// Reached from the timer and from the duration handler. limitReached lets finishRecording tell
// this stop from the user's own.
void Wallet::stopAtLimit()
{
    if (!recordingFlag)
        return;
    limitReached = true;
    stopVoice();
}

void Wallet::setMeter(int elapsedMs, double peak)
{
    // qFuzzyCompare does not work against zero, and silence is level 0, so both sides are shifted
    // by one. Unchanged values emit nothing.
    if (elapsedMs == recordedTime && qFuzzyCompare(peak + 1, inputLevel + 1))
        return;
    recordedTime = elapsedMs;
    inputLevel = peak;
    Q_EMIT meterChanged();
}

void Wallet::stopLevelMeter()
{
    if (mediaObjects)
        mediaObjects->stopLevelMeter();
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
        // Set before the request, so that an answer given at once is not taken for a cancelled
        // one.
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
    VoiceAudio *audio = media();
    if (!audio)
        return;
    if (!audio->findInput()) {
        failAudio(trStatus("Systém nenašel dostupný mikrofon."));
        return;
    }
    const QString suffix = audio->recordingSuffix();
    if (suffix.isEmpty()) {
        failAudio(trStatus("Systém nemá dostupný kodek Opus ani AAC."));
        return;
    }
    // The old clip goes only after module, microphone and codec are found, so a failure above
    // leaves it usable. This must come before the lines below: clearVoice deletes the file at
    // clipPath and resets recordingFlag.
    clearVoice();
    clipPath = attachmentFolder.filePath(QStringLiteral("voice.") + suffix);
    limitReached = false;
    audio->prepareRecorder(suffix);
    recordingFlag = true;
    stopWhenPrimed = false;
    setMeter(0, 0);
    audio->startLevelMeter();
    // If a recording was cleared and begun again while the primer still runs, neither branch
    // applies: the recorderStopped handler starts the new one.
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
    // Set before the recorder is touched, so that its stop is taken for the primer's and not for
    // the end of the clip.
    priming = true;
    primerPath = attachmentFolder.filePath(QStringLiteral("primer.") + QFileInfo(clipPath).suffix());
    mediaObjects->record(primerPath);
    mediaObjects->stopRecorder();
}

void Wallet::startRecorder()
{
    // The limit counts from here, so the time spent on the primer does not shorten the user's
    // recording.
    recordTimer.start();
    mediaObjects->record(clipPath);
}

void Wallet::stopVoice()
{
    // Withdraws an open permission question too: a late grant then starts nothing.
    permissionPending = false;
    if (priming) {
        // The recorder is already stopping for the primer, so the wish is only noted. It stays
        // false when the recording was cleared before.
        stopWhenPrimed = recordingFlag;
        return;
    }
    // Only asks for the stop; recordingFlag stays true until the recorderStopped handler runs
    // finishRecording.
    if (recordingFlag && mediaObjects)
        mediaObjects->stopRecorder();
}

void Wallet::finishRecording()
{
    recordTimer.stop();
    // Lowered before the meter is reset, so that a late input block cannot raise the level again.
    recordingFlag = false;
    stopLevelMeter();
    // Taken and reset in one step, so a refused clip does not pass its limit message on to the
    // next.
    const bool atLimit = std::exchange(limitReached, false);
    const QFileInfo clip(clipPath);
    const qint64 duration = mediaObjects->recordedDurationMs();
    // The length must be 1 to 30000 ms and the size within both bounds. A link is refused
    // separately because isFile follows it to its target.
    const bool accepted = !mediaObjects->recorderError() && duration > 0 && duration <= clipLimitMs && clip.isFile()
        && !clip.isSymLink() && clip.size() >= zarn_voice::minimumSize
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
        // Android hands out content URIs, which Qt opens by their text, so the encoding is kept.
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
    // One byte past the limit keeps the memory bounded: a still longer file leaves atEnd false,
    // and one exactly a byte over reaches mp3Duration at its full size.
    const QByteArray bytes = file.read(zarn_voice::maximumMp3Size + 1);
    qint64 duration = 0;
    if (!file.atEnd() || !zarn_voice::mp3Duration(bytes, &duration)) {
        failAudio(trStatus("MP3 musí být platná nahrávka do 30 sekund a 512 kB."));
        return;
    }
    // Dropped only once the new file has passed, so a bad choice keeps the previous clip.
    clearVoice();
    clipPath = attachmentFolder.filePath(QStringLiteral("voice.mp3"));
    // Writes the very bytes that were checked, so later changes to the source do not matter.
    // QSaveFile puts the file in place at commit, so a failed write leaves no partial clip.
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
    // Works as a toggle. A received clip counts as playing too, so the first call then only stops
    // it.
    if (playing()) {
        stopPlayer();
        return;
    }
    clearReceivedVoice();
    audioErrorText.clear();
    audioStatusText.clear();
    if (VoiceAudio *audio = media())
        audio->play(clipPath);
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
        // During priming the recorder has had its stop already; its handler removes the primer and
        // ends there because recordingFlag is false.
        if (mediaObjects && !priming)
            mediaObjects->stopRecorder();
    }
    // The player lets go of the file before it is deleted, since some systems refuse to remove an
    // open file.
    if (mediaObjects)
        mediaObjects->clearSource();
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
    // An empty result means no clip or one that failed the checks below. The file is read and
    // checked anew on each call, not trusted from the time it was made.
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
    // Checked before the module is loaded and before format becomes part of a file name. A refused
    // clip is dropped without a message.
    if (!zarn_voice::validMedia(data, format))
        return;
    VoiceAudio *audio = media();
    if (!audio)
        return;
    const QString path = attachmentFolder.filePath(QStringLiteral("received.") + format);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        file.close();
        QFile::remove(path);
        failAudio(trStatus("Nahrávku se nepodařilo uložit k přehrání."));
        return;
    }
    // Closing flushes the buffered data, which the player needs because it opens the file by its
    // path.
    file.close();
    // Set before play, so that receivedPlaying is already right when the player reports its start.
    receivedPath = path;
    audio->play(receivedPath);
}

void Wallet::stopPlayback()
{
    stopPlayer();
}

void Wallet::clearReceivedVoice()
{
    // Without a received clip the player may hold the own one, whose source must not be taken
    // away.
    if (receivedPath.isEmpty())
        return;
    if (mediaObjects)
        mediaObjects->clearSource();
    QFile::remove(receivedPath);
    receivedPath.clear();
}

// Returns an empty string on success and otherwise the message to show; a refusal leaves the
// previous draft as it was.
QString Wallet::prepare(const QString &recipient, const QString &amount, const QString &note)
{
    // Checks only the shape, 8 to 160 ASCII letters and digits, not whether such an address
    // exists.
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

    // Splits the amount into whole coins and eight decimal places: "12.05" gives 12 and
    // "05000000", read as 5000000.
    const qsizetype dot = normalized.indexOf(QLatin1Char('.'));
    const QString wholeText = dot < 0 ? normalized : normalized.left(dot);
    const QString fractionText = dot < 0 ? QString() : normalized.mid(dot + 1).leftJustified(8, QLatin1Char('0'));
    bool wholeOk = false;
    const quint64 whole = wholeText.toULongLong(&wholeOk);
    const quint64 fraction = fractionText.isEmpty() ? 0 : fractionText.toULongLong();
    constexpr quint64 maximum = ~quint64(0);
    // Dividing the limit avoids the overflow that multiplying whole could cause. With 184467440737
    // coins, a fraction of 9551615 still fits and 9551616 is refused.
    if (!wholeOk || whole > (maximum - fraction) / 100000000ULL)
        return tr("Částka překračuje rozsah peněženky.");
    if (whole == 0 && fraction == 0)
        return tr("Zadej kladnou částku.");

    // The amount is kept as display text, so "1234.5" is stored as "1 234,5".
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
    // The clip belongs to the same payment, so it goes with the draft.
    clearVoice();
}

QVariantMap Wallet::snapshot() const
{
    QFile file(summaryResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing resource or malformed JSON gives an empty map, not an error.
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}
