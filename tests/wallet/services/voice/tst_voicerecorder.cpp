/*
 * Exercises the voice Wallet where no sound server is needed: payment drafts, MP3 import, the life
 * of the attached clip, received clips, the level meter's peak and the microphone permission. A
 * test writes its bytes to a scratch file and imports it by URL; the wallet keeps its own copy in
 * a run folder, and voiceData reads that copy back through the media check. Tests make their own
 * Wallet, so they share just the two temporary folders. The runtime folder must be set before the
 * first Wallet exists, which initTestCase does.
 */
#include "services/voice/voicelevel.h"
#include "services/voice/voicemedia.h"
#include "services/voice/wallet.h"
#include "wallet/mp3frames.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One text covers a file that is too big, too long or no MP3 at all, so the import rows cannot
// tell these reasons apart by the message.
const QString mp3Refused = u"MP3 musí být platná nahrávka do 30 sekund a 512 kB."_s;

// A permission that waits for the test to answer.
class AskingPermission : public MicrophonePermission
{
public:
    explicit AskingPermission(Status status) : answerStatus(status) { }
    Status status() const override { return answerStatus; }
    // Nothing is answered here: the callback is kept, and the test calls it later to play the
    // user's reply, even after the wallet has cancelled its start.
    void request(QObject *, std::function<void(bool)> answer) override
    {
        ++requests;
        pending = std::move(answer);
    }
    // Answering a request does not change this, so the wallet keeps seeing the same status until
    // the test sets another.
    Status answerStatus;
    // Empty until the first request, and calling it then would throw. A new request replaces the
    // callback of the one before.
    std::function<void(bool)> pending;
    int requests = 0;
};

} // namespace

class TstVoiceRecorder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The recorder's attachment folders go into this test's own folder.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temporary.path())); }
    void prepare_data();
    void prepare();
    void failedPrepareKeepsDraft();
    void snapshot();
    void importMp3_data();
    void importMp3();
    void importReplacesAndClears();
    void importedClipNameAndLength();
    void peakLevel_data();
    void peakLevel();
    void clipChangedOnDisk();
    void receivedClip();
    void noMicrophone();
    void permission();

private:
    // Returns an empty path on failure. A file of the same name is overwritten, which lets the
    // rows of one test reuse a name, and it is closed on return, so the wallet finds all the bytes
    // on disk.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = scratch.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Source files for the imports, apart from the folder in which the wallets keep their own
    // copies.
    QTemporaryDir scratch;
    QTemporaryDir temporary;
};

void TstVoiceRecorder::prepare_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown"); // the draft's amount on success

    // One letter and 94 more make the 95 characters of a full address. The rule for a draft is
    // looser: 8 characters pass, while 7 and 161 do not.
    const QString address = u"Z"_s + QString(94, u'a');
    const QString decimals = u"Zadej částku s nejvýše osmi desetinnými místy."_s;
    const QString range = u"Částka překračuje rozsah peněženky."_s;
    const QString positive = u"Zadej kladnou částku."_s;
    const QString badRecipient = u"Zadej adresu příjemce pro koncept."_s;
    QTest::newRow("eight letters, spaces trimmed") << u" abcdefgh "_s << u"1"_s << QString() << QString() << u"1"_s;
    QTest::newRow("95-character address") << address << u"0,5"_s << QString() << QString() << u"0,5"_s;
    QTest::newRow("7 characters") << u"abcdefg"_s << u"1"_s << QString() << badRecipient << QString();
    QTest::newRow("161 characters") << QString(161, u'a') << u"1"_s << QString() << badRecipient << QString();
    QTest::newRow("hyphen") << u"abcd-efgh"_s << u"1"_s << QString() << badRecipient << QString();
    QTest::newRow("non-ASCII letter") << u"abcdéfgh"_s << u"1"_s << QString() << badRecipient << QString();
    QTest::newRow("note of 280") << address << u"1"_s << QString(280, u'n') << QString() << u"1"_s;
    QTest::newRow("note of 281") << address << u"1"_s << QString(281, u'n') << u"Poznámka může mít nejvýše 280 znaků."_s
                                 << QString();
    // The limit counts UTF-16 units, not visible signs: this emoji takes two, so 141 of them make
    // 282 and are refused.
    QTest::newRow("note of 140 emoji") << address << u"1"_s << QString(u"🎵"_s).repeated(141)
                                       << u"Poznámka může mít nejvýše 280 znaků."_s << QString();
    // The draft shows the amount in Czech form, with a leading zero and a decimal comma, whichever
    // separator was typed.
    QTest::newRow(".5") << address << u".5"_s << QString() << QString() << u"0,5"_s;
    QTest::newRow("grouped with a space") << address << u"1 234,5"_s << QString() << QString() << u"1 234,5"_s;
    // Points are never taken as thousands separators; a second separator makes the amount invalid.
    QTest::newRow("two points") << address << u"1.000.000"_s << QString() << decimals << QString();
    QTest::newRow("comma and point") << address << u"1,5.0"_s << QString() << decimals << QString();
    QTest::newRow("nine decimals") << address << u"0.123456789"_s << QString() << decimals << QString();
    QTest::newRow("zero") << address << u"0"_s << QString() << positive << QString();
    QTest::newRow("zero with decimals") << address << u"0,00"_s << QString() << positive << QString();
    // With eight decimals this is 18446744073709551615 units, the largest unsigned 64-bit number.
    // The next row is one unit higher and must give the range error instead of wrapping round to
    // zero.
    QTest::newRow("largest") << address << u"184467440737.09551615"_s << QString() << QString()
                             << u"184 467 440 737,095 516 15"_s;
    QTest::newRow("one unit more") << address << u"184467440737.09551616"_s << QString() << range << QString();
    // 40 spaces, 3 characters and 6 spaces make 49. Trimmed, this would be a valid 1.5, so the
    // refusal shows that the length is judged on the text as typed.
    QTest::newRow("49 characters") << address << (QString(40, u' ') + u"1.5"_s + QString(6, u' ')) << QString()
                                   << decimals << QString();
}

void TstVoiceRecorder::prepare()
{
    QFETCH(QString, recipient);
    QFETCH(QString, amount);
    QFETCH(QString, note);
    QFETCH(QString, error);
    QFETCH(QString, shown);

    Wallet wallet;
    // The spy has to exist before prepare, because the signal is counted from that call.
    QSignalSpy changed(&wallet, &Wallet::draftChanged);
    QCOMPARE(wallet.prepare(recipient, amount, note), error);
    // An empty error text means success, and just then is the draft replaced and announced,
    // exactly once.
    QCOMPARE(changed.count(), error.isEmpty() ? 1 : 0);
    if (!error.isEmpty()) {
        QVERIFY(wallet.draft().isEmpty());
        return;
    }
    const QVariantMap draft = wallet.draft();
    QCOMPARE(draft.size(), 3);
    QCOMPARE(draft.value(u"recipient"_s).toString(), recipient.trimmed());
    QCOMPARE(draft.value(u"amount"_s).toString(), shown);
    QCOMPARE(draft.value(u"note"_s).toString(), note);
}

// A refused prepare must not damage an earlier draft, and clearing the draft takes the attached
// clip with it.
void TstVoiceRecorder::failedPrepareKeepsDraft()
{
    Wallet wallet;
    QCOMPARE(wallet.prepare(u"abcdefgh"_s, u"2"_s, u" note "_s), QString());
    const QVariantMap first = wallet.draft();
    QVERIFY(!wallet.prepare(u"abcdefgh"_s, u"0"_s, QString()).isEmpty());
    QCOMPARE(wallet.draft(), first);

    const QString mp3 = writeFile(u"draft.mp3"_s, mp3frames::frames(10));
    wallet.importMp3(QUrl::fromLocalFile(mp3));
    QVERIFY(wallet.audioReady());
    // Created after the import, so that it counts just the signals that clearDraft causes.
    QSignalSpy audio(&wallet, &Wallet::audioChanged);
    wallet.clearDraft();
    QVERIFY(wallet.draft().isEmpty());
    QVERIFY(!wallet.audioReady());
    QVERIFY(audio.count() >= 1);
}

void TstVoiceRecorder::snapshot()
{
    Wallet wallet;
    const QVariantMap summary = wallet.snapshot();
    QCOMPARE(summary.value(u"height"_s).toInt(), 41);
    QCOMPARE(summary.value(u"rounds"_s).toInt(), 14);
    // Just the form of the hash is checked: 64 lowercase hex digits. \z is stricter than $, which
    // would also let a final newline pass.
    QVERIFY(QRegularExpression(u"\\A[0-9a-f]{64}\\z"_s).match(summary.value(u"sha256"_s).toString()).hasMatch());
}

void TstVoiceRecorder::importMp3_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the file does not exist
    QTest::addColumn<QString>("url"); // empty: the file's own
    QTest::addColumn<QString>("error");

    // 50 * 1044 + 440 * 1045 bytes make 512000, and the stray byte below takes the file one over
    // the limit. The sound lasts under 13 seconds, so length is not the cause.
    QByteArray over = mp3frames::frames(50, 3, 0, 14);
    for (int i = 0; i < 440; ++i)
        over += mp3frames::frame(3, 0, 14, true);
    over += 'x';
    QTest::newRow("valid") << mp3frames::frames(100) << QString() << QString();
    QTest::newRow("512001 bytes") << over << QString() << mp3Refused;
    // 1292 * 1152 / 48000 is 31.008 seconds, while at the lowest bitrate the file has only about
    // 124000 bytes, so here the length alone is refused.
    QTest::newRow("31 seconds") << mp3frames::frames(1292, 3, 1, 1) << QString() << mp3Refused;
    QTest::newRow("not an MP3") << QByteArray(4000, 'x') << QString() << mp3Refused;
    QTest::newRow("missing file") << QByteArray() << QString() << u"MP3 soubor nelze otevřít."_s;
    // The bytes are a valid MP3, but the URL column replaces the file's own address: anything but
    // a local file is refused by its URL.
    QTest::newRow("web address") << mp3frames::frames(3) << u"https://127.0.0.1/clip.mp3"_s
                                 << u"Vyber místní MP3 soubor."_s;
}

void TstVoiceRecorder::importMp3()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, url);
    QFETCH(QString, error);

    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".mp3"_s;
    // The row without bytes gets a path at which nothing was written, which makes it the missing
    // file.
    const QString path = bytes.isEmpty() ? scratch.filePath(name) : writeFile(name, bytes);
    Wallet wallet;
    // A clip that is ready before a refused import stays.
    const QString previous = writeFile(u"previous.mp3"_s, mp3frames::frames(5));
    wallet.importMp3(QUrl::fromLocalFile(previous));
    QVERIFY(wallet.audioReady());

    wallet.importMp3(url.isEmpty() ? QUrl::fromLocalFile(path) : QUrl(url));
    QCOMPARE(wallet.audioError(), error);
    QVERIFY(wallet.audioReady());
    QCOMPARE(wallet.voiceFormat(), u"mp3"_s);
    // On success the new bytes have replaced the earlier clip; after a refusal the five frames of
    // the earlier clip must come back unchanged.
    QCOMPARE(wallet.voiceData(), error.isEmpty() ? bytes : mp3frames::frames(5));
}

// The attached MP3 shows its own file name and length; a removal or a
// refused import leaves nothing of it behind.
void TstVoiceRecorder::importedClipNameAndLength()
{
    const QByteArray bytes = mp3frames::frames(100);
    qint64 length = 0;
    // The expected length comes from the same function that the media rule uses: 100 frames of
    // 26.12 ms give 2613 ms, rounded up.
    QVERIFY(zarn_voice::mp3Duration(bytes, &length));
    QVERIFY(length > 0);
    Wallet wallet;
    QCOMPARE(wallet.clipName(), QString());
    QCOMPARE(wallet.clipDurationMs(), 0);
    wallet.importMp3(QUrl::fromLocalFile(writeFile(u"Píseň k platbě.mp3"_s, bytes)));
    QCOMPARE(wallet.clipName(), u"Píseň k platbě.mp3"_s);
    QCOMPARE(wallet.clipDurationMs(), int(length));
    QCOMPARE(wallet.audioStatus(), QString());

    const QByteArray shorter = mp3frames::frames(10);
    qint64 shorterLength = 0;
    QVERIFY(zarn_voice::mp3Duration(shorter, &shorterLength));
    wallet.importMp3(QUrl::fromLocalFile(writeFile(u"druhá.mp3"_s, shorter)));
    QCOMPARE(wallet.clipName(), u"druhá.mp3"_s);
    QCOMPARE(wallet.clipDurationMs(), int(shorterLength));

    wallet.clearVoice();
    QCOMPARE(wallet.clipName(), QString());
    QCOMPARE(wallet.clipDurationMs(), 0);
}

void TstVoiceRecorder::peakLevel_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("level");

    // Copies the samples as they lie in memory, so the block has the byte order of the machine
    // that runs the test.
    const auto int16 = [](std::initializer_list<qint16> samples) {
        QByteArray bytes;
        for (qint16 sample : samples)
            bytes.append(reinterpret_cast<const char *>(&sample), sizeof sample);
        return bytes;
    };
    const auto floats = [](std::initializer_list<float> samples) {
        QByteArray bytes;
        for (float sample : samples)
            bytes.append(reinterpret_cast<const char *>(&sample), sizeof sample);
        return bytes;
    };
    // 2^29 of a full scale of 2^31 is a level of 0.25.
    const qint32 quarter = 1 << 29;
    QTest::newRow("silence") << int16({ 0, 0, 0 }) << int(zarn_voice::SampleFormat::Int16) << 0.0;
    // The level is the largest distance from zero over full scale: 16384 / 32768 = 0.5, although
    // the largest positive sample is just 8192.
    QTest::newRow("negative peak counts") << int16({ 100, -16384, 8192 }) << int(zarn_voice::SampleFormat::Int16) << 0.5;
    // -32768 has no positive counterpart in 16 bits, so its size must be taken in a wider type to
    // reach 1.0.
    QTest::newRow("full scale negative") << int16({ -32768 }) << int(zarn_voice::SampleFormat::Int16) << 1.0;
    // Three bytes hold one whole sample, 8192 / 32768 = 0.25; the odd byte at the end must neither
    // count nor be read as half of another sample.
    QTest::newRow("half sample ignored") << int16({ 8192 }) + QByteArray(1, '\x7f') << int(zarn_voice::SampleFormat::Int16) << 0.25;
    // Unsigned samples rest at 0x80, so 0xC0 lies 64 of 128 above silence.
    QTest::newRow("unsigned bytes") << QByteArray("\x80\xc0\x80", 3) << int(zarn_voice::SampleFormat::UInt8) << 0.5;
    QTest::newRow("int32") << QByteArray(reinterpret_cast<const char *>(&quarter), 4) << int(zarn_voice::SampleFormat::Int32) << 0.25;
    QTest::newRow("float clipped") << floats({ 0.1f, -1.5f }) << int(zarn_voice::SampleFormat::Float) << 1.0;
    // A NaN must be passed over without hiding the real sample that follows it.
    QTest::newRow("float not a number") << floats({ std::numeric_limits<float>::quiet_NaN(), 0.25f })
                                        << int(zarn_voice::SampleFormat::Float) << 0.25;
    QTest::newRow("unknown format") << int16({ 30000 }) << int(zarn_voice::SampleFormat::Unknown) << 0.0;
    QTest::newRow("empty") << QByteArray() << int(zarn_voice::SampleFormat::Int16) << 0.0;
}

void TstVoiceRecorder::peakLevel()
{
    QFETCH(QByteArray, block);
    QFETCH(int, format);
    QFETCH(double, level);
    QCOMPARE(zarn_voice::peakLevel(block, zarn_voice::SampleFormat(format)), level);
}

void TstVoiceRecorder::importReplacesAndClears()
{
    Wallet wallet;
    QCOMPARE(wallet.voiceFormat(), QString());
    QCOMPARE(wallet.voiceData(), QByteArray());
    wallet.importMp3(QUrl::fromLocalFile(writeFile(u"one.mp3"_s, mp3frames::frames(4))));
    wallet.importMp3(QUrl::fromLocalFile(writeFile(u"two.mp3"_s, mp3frames::frames(7))));
    // The two clips differ in their number of frames, so equal bytes prove that the second import
    // replaced the first and was not added to it.
    QCOMPARE(wallet.voiceData(), mp3frames::frames(7));
    wallet.clearVoice();
    QVERIFY(!wallet.audioReady());
    QCOMPARE(wallet.voiceFormat(), QString());
    QCOMPARE(wallet.voiceData(), QByteArray());
}

// The clip is checked again when the payment takes it.
void TstVoiceRecorder::clipChangedOnDisk()
{
    Wallet wallet;
    wallet.importMp3(QUrl::fromLocalFile(writeFile(u"disk.mp3"_s, mp3frames::frames(4))));
    QVERIFY(wallet.audioReady());
    QStringList clips;
    // The wallet's copy is searched for on disk, since the test knows its file name but not its
    // run folder. Finding exactly one also means that the wallets of earlier tests left no clip
    // behind.
    for (const QFileInfo &dir : QDir(AttachmentFolder::defaultBase()).entryInfoList({ u"run-*"_s }, QDir::Dirs)) {
        if (QFile::exists(dir.filePath() + u"/voice.mp3"_s))
            clips.append(dir.filePath() + u"/voice.mp3"_s);
    }
    QCOMPARE(clips.size(), 1);
    QFile clip(clips.first());
    QVERIFY(clip.open(QIODevice::Append));
    // Two stray bytes after the last frame break the MP3 rule, so voiceData must return nothing
    // rather than the altered clip.
    clip.write("xy");
    // Closing writes the buffered bytes out before the wallet reads the file again.
    clip.close();
    QCOMPARE(wallet.voiceData(), QByteArray());
}

// A received clip that fails the media rule plays nothing and says nothing.
void TstVoiceRecorder::receivedClip()
{
    Wallet wallet;
    QSignalSpy audio(&wallet, &Wallet::audioChanged);
    wallet.playReceivedVoice(QByteArray(400, 'x'), u"ogg"_s);
    // The frames are valid here; the format name fails, because it must match in lower case.
    wallet.playReceivedVoice(mp3frames::frames(3), u"MP3"_s);
    QCOMPARE(wallet.audioError(), QString());
    QCOMPARE(audio.count(), 0);
    QVERIFY(!wallet.playing());
}

// These machines have no sound server: the recorder finds no microphone.
void TstVoiceRecorder::noMicrophone()
{
    if (!QMediaDevices::defaultAudioInput().isNull())
        QSKIP("an audio input exists here");
    Wallet wallet;
    wallet.importMp3(QUrl::fromLocalFile(writeFile(u"kept.mp3"_s, mp3frames::frames(4))));
    wallet.startVoice();
    QCOMPARE(wallet.audioError(), u"Systém nenašel dostupný mikrofon."_s);
    QVERIFY(!wallet.recording());
    QVERIFY(wallet.audioReady()); // the ready clip stays
}

void TstVoiceRecorder::permission()
{
    Wallet wallet;
    auto asking = std::make_unique<AskingPermission>(MicrophonePermission::Status::Undetermined);
    // The wallet takes ownership below, so this plain pointer is the test's way to answer; it may
    // be used just as long as the wallet keeps the object.
    AskingPermission *seam = asking.get();
    wallet.setMicrophonePermission(std::move(asking));

    wallet.startVoice();
    wallet.startVoice(); // a second start while the question is open does nothing
    QCOMPARE(seam->requests, 1);
    wallet.stopVoice(); // cancels: a later grant starts nothing
    // The answer arrives after the cancel, and the wallet must drop it without recording and
    // without an error.
    seam->pending(true);
    QVERIFY(!wallet.recording());
    QCOMPARE(wallet.audioError(), QString());

    wallet.startVoice();
    // The cancelled question does not block a new one: this start asks again, and its callback
    // replaces the old one.
    QCOMPARE(seam->requests, 2);
    seam->pending(false);
    QCOMPARE(wallet.audioError(), u"Povol přístup k mikrofonu v nastavení systému."_s);

    seam->answerStatus = MicrophonePermission::Status::Denied;
    wallet.clearVoice();
    wallet.startVoice();
    // With the status already denied the wallet reports the error at once; the count staying at 2
    // shows that it did not ask again.
    QCOMPARE(seam->requests, 2);
    QCOMPARE(wallet.audioError(), u"Povol přístup k mikrofonu v nastavení systému."_s);
}

QTEST_MAIN(TstVoiceRecorder)
#include "tst_voicerecorder.moc"
