/*
 * Drives MobileTools on the desktop build: notices for incoming payments, the sound played with
 * them, the stored choices, the password check and the events handed to receive(). Most tests
 * build a Rig, act on it through wallet properties and signals or by calling the tools, then read
 * the outcome from properties, signal spies and QSettings. The settings are shared by the whole
 * process, so init() empties them before each test and data row. initTestCase() has to set the
 * application names, the media backend and the sound server first, because later tests rely on all
 * three. Tests that need a special environment look for it and skip themselves.
 */
#include "mobiletools.h"
#include "nativewallet.h"
#include "paymentnotifier.h"
#include "services/voice/wallet.h"
#include "walletbooks.h"
#include "../wallet/localchild.h"
#include "soundserver.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QSettings>
#include <QThreadPool>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The expected texts are spelled out here instead of being taken from the program, so a changed
// wording in the program fails a test.
const QString newPayment = u"ZARN: nová příchozí platba"_s;
const QString testPayment = u"ZARN: zkušební oznámení platby"_s;
const QString refusedSound = u"Zvol podporovaný místní zvukový soubor do 20 MB."_s;
const QString unplayable = u"Vybraný zvuk oznámení se nepodařilo přehrát."_s;
const QString noSoundModule = u"Zvuk oznámení nejde přehrát: vedle programu chybí jeho zvukový modul."_s;
const QString noQrModule = u"QR kód nejde zobrazit ani přečíst: vedle programu chybí jeho modul QR kódů."_s;
const QString noVoiceModule = u"Zvuk nejde nahrát ani přehrát: vedle programu chybí jeho zvukový modul."_s;
const QString wrongPassword = u"Heslo peněženky nesouhlasí."_s;
const QUrl builtInSound(u"qrc:/zarn-sounds/zarn_payment.wav"_s);

// Two different strings are enough to stand for two wallets, since the notice memory is stored
// under a key made from the address.
const QString addressA = u"A"_s.repeated(95);
const QString addressB = u"B"_s.repeated(95);

// Pads the number in hexadecimal to 64 digits, the id length the notifier accepts: txid(10) is 63
// zeros followed by "a".
QString txid(int n)
{
    return u"%1"_s.arg(n, 64, 16, QLatin1Char('0'));
}

// The permission bits of a file in octal, as ls and chmod show them.
QString fileMode(const QString &path)
{
    // The mask drops the file type bits, so a regular file with mode 0600 gives "600" without a
    // leading zero. When stat() fails the result is a word that equals no mode, so a comparison
    // fails instead of passing by accident.
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? QString::number(status.st_mode & 0777, 8)
                                                                     : u"missing"_s;
}

// No amount is set here, and without one the notice uses its general text. A test that wants a sum
// in the notice inserts "amount" itself.
QVariantMap row(int n, qint64 timestamp, bool incoming = true, bool failed = false)
{
    return {
        { u"id"_s, txid(n) }, { u"timestamp"_s, timestamp }, { u"incoming"_s, incoming }, { u"failed"_s, failed }
    };
}

// The controller with a wallet core that starts a child only where a test
// opens it, off every operator service; most tests set its address and
// history rows and announce the load themselves.
struct Rig
{
    explicit Rig(const QString &book) : wallet(book), books(book, wallet), tools(wallet, books) { }

    // Both properties must be in place before the signal, because the notifier works on the
    // address and history of the load being announced. Waiting for the pool afterwards lets a test
    // read the settings or the file at once; without it the checks would race with the writing
    // thread.
    void load(const QString &address, const QVariantList &rows)
    {
        wallet.setProperty("address", address);
        wallet.setProperty("history", rows);
        Q_EMIT wallet.historyLoaded();
        // What the notifier remembers is written on a thread of its own.
        tools.findChild<QThreadPool *>(u"noticeStore"_s)->waitForDone();
    }

    // Goes through the property system, as the pages do, instead of a C++ getter.
    QString status() const { return tools.property("status").toString(); }
    // The player exists from the first sound on.
    QMediaPlayer *player() const { return tools.findChild<QMediaPlayer *>(); }
    // What the player was last given to play; empty while none exists.
    QUrl played() const { return player() ? player()->source() : QUrl(); }

    // The order of these three is the order of construction, and destruction runs the other way
    // round. The books are built from the wallet and the tools from both, so neither may move
    // below an object that uses it.
    zarn_test::OfflineWallet wallet;
    WalletBooks books;
    MobileTools tools;
};

// The prefix already ends in a slash, so a test appends the bare key name: "from", "watermark" or
// "ids".
QString group(const QString &address)
{
    return zarn_notice::receiptGroup(address, false);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each one and
// before each data row. A slot ending in _data only supplies the rows for the slot named like it.
class TstMobileTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void interfaceIsTheSameOnBothBuilds();
    void mobileServicesAnswerTheDesktopValues();
    void builtInSoundResource();

    void notifierAnnouncesEachNewPaymentOnce();
    void notifierKeepsEachWalletApart();
    void noticeMemoryIsOwnerOnly();
    void alertsOffRecordsWithoutNotice();
    void noticeSound_data();
    void noticeSound();
    void builtInSoundPlaysThrough();
    void playbackFailureIsReported();
    void noticeWithoutOutputDevice();
    void missingModules();
    void soundOffStopsPlayback();
    void closingTheWalletStopsAndClears();

    void setDesktopSound_data();
    void setDesktopSound();
    void useBuiltInSound();

    void passwordUnlockWithoutLock();
    void unlockWithTheWalletPassword();
    void receive_data();
    void receive();

private:
    // A PulseAudio server of this test alone, playing into a null sink.
    bool startSoundServer();
    QUrl file(const QString &name, qint64 size);
    std::unique_ptr<Rig> rig();

    // Holds the fixtures, the books and the sound server's runtime folder, and is removed with its
    // contents at the end. It is declared before soundServer so that it is destroyed after it.
    QTemporaryDir scratch;
    QProcess soundServer;
    // An output device exists: the sound server runs.
    bool audio = false;
    // Number of rigs built so far; it goes into the book's path, so no two rigs share a book.
    int rigs = 0;
};

void TstMobileTools::initTestCase()
{
    QVERIFY(scratch.isValid());
    // The two names select the file that every QSettings() here opens, so the clearing in init()
    // works on a file of the test's own.
    QCoreApplication::setOrganizationName(u"ZARN-Test"_s);
    QCoreApplication::setApplicationName(u"MobileTools"_s);
    // As the program does: Qt 6.4's GStreamer backend crashes without its
    // base plugins.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The run without a device sets this; every other run has one.
    if (qEnvironmentVariableIsEmpty("ZARN_TEST_NO_AUDIO"))
        QVERIFY(audio = startSoundServer());
}

void TstMobileTools::cleanupTestCase()
{
    // No server is running when the device was switched off for this run or the start failed.
    if (soundServer.state() == QProcess::NotRunning)
        return;
    // First a polite request, so the server can tidy up, then a kill if it is still there after
    // five seconds.
    soundServer.terminate();
    if (!soundServer.waitForFinished(5000))
        soundServer.kill();
    // A killed process still has to be collected before its QProcess is destroyed. If it had
    // already finished above, this returns at once.
    soundServer.waitForFinished(2000);
}

// Returns true only when the server is running at the end; a missing program, an unusable folder,
// an unwritable configuration or an early exit all give false, which fails initTestCase().
bool TstMobileTools::startSoundServer()
{
    const QString program = QStandardPaths::findExecutable(u"pulseaudio"_s);
    if (program.isEmpty())
        return false;
    // Qt finds the server through the runtime folder; a private one keeps the
    // test off any sound server of the desktop.
    const QString runtime = scratch.filePath(u"run"_s);
    // A runtime folder is meant to be open to its owner alone. mkpath() leaves the mode to the
    // umask, so it is set explicitly to 700.
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    // Set in this process and before the environment is copied for the server below, so that the
    // server and Qt's own audio client look in the same folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // The sink comes first, so it exists once the socket does.
    QFile config(scratch.filePath(u"pa.conf"_s));
    // The server runs these lines from top to bottom. A short configuration like this one loads
    // the null sink and the local socket and no hardware.
    if (!config.open(QIODevice::WriteOnly)
        || config.write("load-module module-null-sink sink_name=nullsink\n"
                        "set-default-sink nullsink\n"
                        "load-module module-native-protocol-unix\n")
            < 0)
        return false;
    // Closing flushes the buffered lines. The server opens the file by name, so it has to be
    // complete before the start.
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PulseAudio keeps its state and its cookie below the home folder; pointing that into the
    // scratch folder leaves the user's own files alone.
    environment.insert(u"HOME"_s, scratch.path());
    soundServer.setProcessEnvironment(environment);
    // Nothing here reads the server's output, so it is sent to the null device and does not pile
    // up in QProcess.
    soundServer.setStandardOutputFile(QProcess::nullDevice());
    soundServer.setStandardErrorFile(QProcess::nullDevice());
    soundServer.start(program, zarn_test::soundServerArguments(config.fileName()));
    const QString socket = runtime + u"/pulse/native"_s;
    // The wait ends early if the process dies, instead of using up the full 20 seconds. Since that
    // also satisfies the condition, the state is checked once more: a socket without a running
    // server does not count.
    return QTest::qWaitFor(
               [&] { return QFileInfo::exists(socket) || soundServer.state() == QProcess::NotRunning; }, 20000)
        && soundServer.state() == QProcess::Running;
}

// Runs before each test function and before each data row, so neither a stored choice nor a
// remembered payment carries over from one to the next.
void TstMobileTools::init()
{
    QSettings().clear();
}

// The first call uses book-1, the second book-2. Two rigs in one test thus have separate books but
// share the settings, which is how a restart of the program is imitated. The Rig lives on the heap
// because its QObject members can be neither copied nor moved.
std::unique_ptr<Rig> TstMobileTools::rig()
{
    return std::make_unique<Rig>(scratch.filePath(u"book-%1"_s.arg(++rigs)));
}

// Opening for writing empties a file of the same name, and resize() then fills it with zero bytes
// up to the size. The fixtures therefore have a name and a length but no audio in them. QVERIFY
// returns without a value and cannot be used in this function, hence qFatal(), which ends the
// whole run.
QUrl TstMobileTools::file(const QString &name, qint64 size)
{
    QFile out(scratch.filePath(name));
    if (!out.open(QIODevice::WriteOnly) || !out.resize(size))
        qFatal("cannot write a fixture");
    return QUrl::fromLocalFile(out.fileName());
}

void TstMobileTools::interfaceIsTheSameOnBothBuilds()
{
    // The pages call these on both builds; a member that only one build
    // declares breaks the other's pages.
    const QStringList methods { u"changed()"_s,
        u"scanned(QString)"_s,
        u"downloadFinished(bool,QString)"_s,
        u"paymentNotice(QString)"_s,
        u"chooseSound()"_s,
        u"useBuiltInSound(bool)"_s,
        u"testNotification()"_s,
        u"notificationSettings()"_s,
        u"openBioSettings()"_s,
        u"cancelBioSetup()"_s,
        u"qrImage(QString)"_s,
        u"showQr(QString)"_s,
        u"scan()"_s,
        u"scanFile(QUrl)"_s,
        u"setDesktopSound(QUrl)"_s,
        u"enableBio(QString)"_s,
        u"disableBio(QString)"_s,
        u"unlock()"_s,
        u"passwordUnlock(QString)"_s,
        u"writeCard(QString,QString)"_s,
        u"readCard(QString,QString)"_s };
    const QStringList properties { u"bool android"_s,
        u"bool alerts"_s,
        u"bool sound"_s,
        u"bool customSound"_s,
        u"bool bundledSound"_s,
        u"bool notificationsAllowed"_s,
        u"int biometricState"_s,
        u"bool enrolled"_s,
        u"bool nfc"_s,
        u"bool locked"_s,
        u"QString status"_s };

    // The offsets skip what QObject declares itself, so just the members of MobileTools are
    // compared. The comparison covers the order too: a member moved in the header has to be moved
    // in the lists above.
    const QMetaObject &meta = MobileTools::staticMetaObject;
    // Signatures come in Qt's normalised form, without parameter names and with a constant
    // reference shown as the plain type, so "const QString &" reads "QString".
    QStringList declared;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        declared.append(QString::fromLatin1(meta.method(i).methodSignature()));
    QCOMPARE(declared, methods);
    QStringList declaredProperties;
    QStringList writable;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        declaredProperties.append(QString::fromLatin1(property.typeName()) + u' ' + QLatin1String(property.name()));
        if (property.isWritable())
            writable.append(QLatin1String(property.name()));
        // A page binding is refreshed by the notify signal, so each property but android must name
        // changed().
        if (QLatin1String(property.name()) != QLatin1String("android"))
            QCOMPARE(property.notifySignal().methodSignature(), QByteArray("changed()"));
    }
    QCOMPARE(declaredProperties, properties);
    QCOMPARE(writable, QStringList({ u"alerts"_s, u"sound"_s, u"status"_s }));
    // A method signature leaves out the return type, so the comparison above would not notice if
    // qrImage() stopped returning a text.
    QCOMPARE(meta.method(meta.indexOfMethod("qrImage(QString)")).returnMetaType(), QMetaType::fromType<QString>());
}

// Reads the values the desktop gives for the phone's services, then calls the phone's methods and
// expects none of them to leave a trace.
void TstMobileTools::mobileServicesAnswerTheDesktopValues()
{
    const auto r = rig();
    MobileTools &tools = r->tools;
    QCOMPARE(tools.property("android").toBool(), false);
    QCOMPARE(tools.property("notificationsAllowed").toBool(), true);
    QCOMPARE(tools.property("biometricState").toInt(), 12);
    QCOMPARE(tools.property("enrolled").toBool(), false);
    QCOMPARE(tools.property("nfc").toBool(), false);
    QCOMPARE(tools.property("locked").toBool(), false);
    QCOMPARE(tools.property("alerts").toBool(), true);
    QCOMPARE(tools.property("sound").toBool(), true);
    QCOMPARE(tools.property("customSound").toBool(), false);
    QCOMPARE(tools.property("bundledSound").toBool(), true);

    // With the status filled beforehand, a call that clears it is noticed just as well as one that
    // writes to it.
    r->wallet.setProperty("address", addressA);
    tools.setProperty("status", u"earlier"_s);
    QSignalSpy changed(&tools, &MobileTools::changed);
    QSignalSpy scanned(&tools, &MobileTools::scanned);
    QSignalSpy notices(&tools, &MobileTools::paymentNotice);
    QSignalSpy downloads(&tools, &MobileTools::downloadFinished);

    // Called by name, as the pages do.
    const QString secret = u"password"_s;
    // invokeMethod() returns false when no invokable method has this name and these arguments.
    // Within one thread the call is direct, so its effects are complete when it returns and the
    // counts below need no wait.
    QVERIFY(QMetaObject::invokeMethod(&tools, "chooseSound"));
    QVERIFY(QMetaObject::invokeMethod(&tools, "notificationSettings"));
    QVERIFY(QMetaObject::invokeMethod(&tools, "openBioSettings"));
    QVERIFY(QMetaObject::invokeMethod(&tools, "cancelBioSetup"));
    QVERIFY(QMetaObject::invokeMethod(&tools, "showQr", Q_ARG(QString, addressA)));
    QVERIFY(QMetaObject::invokeMethod(&tools, "scan"));
    QVERIFY(QMetaObject::invokeMethod(&tools, "enableBio", Q_ARG(QString, secret)));
    QVERIFY(QMetaObject::invokeMethod(&tools, "disableBio", Q_ARG(QString, secret)));
    QVERIFY(QMetaObject::invokeMethod(&tools, "unlock"));
    QVERIFY(QMetaObject::invokeMethod(&tools, "writeCard", Q_ARG(QString, secret), Q_ARG(QString, u"words"_s)));
    QVERIFY(QMetaObject::invokeMethod(&tools, "readCard", Q_ARG(QString, secret), Q_ARG(QString, u"words"_s)));

    QCOMPARE(r->status(), u"earlier"_s);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(scanned.count(), 0);
    QCOMPARE(notices.count(), 0);
    QCOMPARE(downloads.count(), 0);
    QCOMPARE(tools.property("locked").toBool(), false);
    // init() left the settings empty, so a single key here would mean that reading a default or
    // calling one of these methods had stored something.
    QVERIFY(QSettings().allKeys().isEmpty());
}

void TstMobileTools::builtInSoundResource()
{
    // The same resource as builtInSound above: QFile takes the ":/" form, the player the "qrc:"
    // URL.
    QFile wav(u":/zarn-sounds/zarn_payment.wav"_s);
    QVERIFY(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    // 44 bytes are the header checked below: 12 for RIFF and WAVE, 24 for the format chunk, 8 for
    // the head of the data chunk. The test must come before the fixed offsets are read.
    QVERIFY(bytes.size() > 44);
    // WAV numbers are little-endian, so they are put together byte by byte, whatever the host's
    // order. The rate 22050 is 0x5622 and is stored as 22 56. The cast to quint8 keeps bytes above
    // 0x7f from turning negative.
    const auto u16 = [&bytes](int at) { return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
    const auto u32 = [&u16](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out its own eight bytes, the tag and the size field.
    QCOMPARE(u32(4), quint32(bytes.size() - 8));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u16(20), quint16(1)); // PCM
    QCOMPARE(u16(22), quint16(1)); // mono
    QCOMPARE(u32(24), quint32(22050));
    QCOMPARE(u16(34), quint16(16));
    QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
    // The data chunk is the last one and runs to the end of the file. At two bytes a sample, 0.75
    // s at 22050 Hz are 16537.5 samples, which is why the next check allows one sample either side
    // of 16538.
    QCOMPARE(u32(40), quint32(bytes.size() - 44));
    // 0.75 s, to the sample.
    QVERIFY(qAbs(qint64(u32(40) / 2) - 16538) <= 1);

    // Nothing of the sound is made before the first notice: the media backend
    // would cost every start of the program.
    const auto r = rig();
    // Asked through findChild(), since a getter could itself create what it returns.
    QVERIFY(!r->player());
    QVERIFY(!r->tools.findChild<QAudioOutput *>());
    // Stopping what does not exist makes nothing either.
    Q_EMIT r->wallet.closed();
    r->tools.setProperty("sound", false);
    r->tools.setProperty("sound", true);
    QVERIFY(!r->player());
    r->tools.testNotification();
    QVERIFY(r->player());
    QVERIFY(r->player()->audioOutput());
    QCOMPARE(r->player()->audioOutput()->volume(), 0.65f);
    QCOMPARE(r->tools.findChildren<QMediaPlayer *>().size(), 1);
    // A second notice uses the same player again instead of adding one to the tools.
    r->tools.testNotification();
    QCOMPARE(r->tools.findChildren<QMediaPlayer *>().size(), 1);
}

void TstMobileTools::notifierAnnouncesEachNewPaymentOnce()
{
    const auto r = rig();
    QSignalSpy notices(&r->tools, &MobileTools::paymentNotice);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Newest first, as the later prepends keep it.
    QVariantList rows { row(3, now - 100), row(2, now - 200), row(1, now - 300) };

    // The notifier reads the clock itself during the load, so the stored time can only be
    // bracketed by a reading before and one after.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    r->load(addressA, rows);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(notices.count(), 0);
    // QSettings objects for the same file share their values within a process, so this one sees
    // what the notifier stores during later loads.
    QSettings settings;
    const qint64 from = settings.value(group(addressA) + u"from"_s).toLongLong();
    QVERIFY(from >= before && from <= after);
    QCOMPARE(settings.value(group(addressA) + u"watermark"_s).toLongLong(), from);
    // The first load records the payments it finds, in row order, without announcing them.
    QCOMPARE(settings.value(group(addressA) + u"ids"_s).toStringList(), QStringList({ txid(3), txid(2), txid(1) }));
    // In the file already, though the window's event loop has not run.
    QFile file(settings.fileName());
    // Read as a plain file because QSettings would also show a value that is still in memory only.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(txid(3).toLatin1()));

    // The stamp lies after the watermark, which the first load set to its own time, so the payment
    // counts as new and moves the watermark up to now + 100.
    rows.prepend(row(4, now + 100));
    r->load(addressA, rows);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), newPayment);
    QCOMPARE(settings.value(group(addressA) + u"watermark"_s).toLongLong(), now + 100);

    // The same rows again: payment 4 is still stamped at the watermark, but its id is recorded, so
    // it stays quiet.
    r->load(addressA, rows);
    QCOMPARE(notices.count(), 1);

    // Two at once make one notice; outgoing and failed rows none.
    rows.prepend(row(5, now + 200));
    rows.prepend(row(6, now + 200));
    r->load(addressA, rows);
    QCOMPARE(notices.count(), 2);
    rows.prepend(row(7, now + 300, false));
    rows.prepend(row(8, now + 300, true, true));
    r->load(addressA, rows);
    QCOMPARE(notices.count(), 2);

    // The notice says how much came, as the history shows it.
    QVariantMap paid = row(9, now + 400);
    paid.insert(u"amount"_s, u"1,5"_s);
    rows.prepend(paid);
    r->load(addressA, rows);
    QCOMPARE(notices.count(), 3);
    // With one payment the row's text is taken over as it is, "1,5" and not "1,500".
    QCOMPARE(notices.at(2).at(0).toString(), u"ZARN: příchozí platba 1,5 ZARN"_s);
    QVariantMap second = row(10, now + 500);
    second.insert(u"amount"_s, u"2"_s);
    paid = row(11, now + 500);
    paid.insert(u"amount"_s, u"0,25"_s);
    rows.prepend(second);
    rows.prepend(paid);
    r->load(addressA, rows);
    QCOMPARE(notices.count(), 4);
    // With several payments the amounts are read as numbers and added: 2 and 0,25 give 2,250,
    // printed with a decimal comma and three decimals.
    QCOMPARE(notices.at(3).at(0).toString(), u"ZARN: příchozí platby (2) · celkem 2,250 ZARN"_s);
}

void TstMobileTools::notifierKeepsEachWalletApart()
{
    const auto r = rig();
    QSignalSpy notices(&r->tools, &MobileTools::paymentNotice);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The first load for A, which records payment 1 and sets A's starting point.
    r->load(addressA, { row(1, now - 100) });

    // Another book's first load only takes stock, whatever A has seen.
    const QVariantList rowsB { row(2, now + 100), row(1, now - 100) };
    r->load(addressB, rowsB);
    QCOMPARE(notices.count(), 0);
    // Both ids are recorded for B, although payment 1 is in A's memory already.
    QCOMPARE(QSettings().value(group(addressB) + u"ids"_s).toStringList(), QStringList({ txid(2), txid(1) }));

    // Without an open wallet nothing is read or written.
    const QStringList keys = QSettings().allKeys();
    // The payment would be new to any wallet, so unchanged keys and no notice can only come from
    // the empty address.
    r->load(QString(), { row(9, now + 500) });
    QCOMPARE(QSettings().allKeys(), keys);
    QCOMPARE(notices.count(), 0);

    // A's memory survived the switch.
    r->load(addressA, { row(2, now + 100), row(1, now - 100) });
    // Payment 2 is announced although B has it recorded, because A has not seen it yet. A single
    // list shared by all wallets would have swallowed it.
    QCOMPARE(notices.count(), 1);

    // And survives a restart of the program.
    const auto again = rig();
    QSignalSpy later(&again->tools, &MobileTools::paymentNotice);
    // The new rig has nothing in memory and knows payments 1 and 2 from the settings alone.
    again->load(addressA, { row(2, now + 100), row(1, now - 100) });
    QCOMPARE(later.count(), 0);
}

void TstMobileTools::noticeMemoryIsOwnerOnly()
{
    // The settings file as an earlier release left it: readable by everyone.
    const QString path = QSettings().fileName();
    // The temporary object writes its change when it is destroyed, so the file exists before its
    // mode is set to 644 below.
    QSettings().setValue(u"desktop/alerts"_s, true);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    const auto r = rig();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    r->load(addressA, { row(1, now - 100) });
    QCOMPARE(QSettings().value(group(addressA) + u"ids"_s).toStringList(), QStringList({ txid(1) }));
    // load() has waited for the writing thread, so the mode is final here. The ids being present
    // above shows that the file was really written and not just narrowed.
    QCOMPARE(fileMode(path), u"600"_s);
}

void TstMobileTools::alertsOffRecordsWithoutNotice()
{
    const auto r = rig();
    QSignalSpy notices(&r->tools, &MobileTools::paymentNotice);
    QSignalSpy changed(&r->tools, &MobileTools::changed);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    r->load(addressA, { row(1, now - 100) });

    r->tools.setProperty("alerts", false);
    // One change of the property gives one signal, not one for the value and another for storing
    // it.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QSettings().value(u"desktop/alerts"_s).toBool(), false);
    const QVariantList rows { row(2, now + 100), row(1, now - 100) };
    // Payment 2 arrives while alerts are off; it has to be recorded now, or it would be announced
    // late once they are on again.
    r->load(addressA, rows);
    // The test notice obeys the same switch, and without a notice no player is made either, so
    // played() stays empty.
    r->tools.testNotification();
    QCOMPARE(notices.count(), 0);
    QVERIFY(r->played().isEmpty());

    r->tools.setProperty("alerts", true);
    // The same rows with alerts on: payment 2 is already recorded and is not made up for.
    r->load(addressA, rows);
    QCOMPARE(notices.count(), 0);
    r->tools.testNotification();
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), testPayment);
}

void TstMobileTools::noticeSound_data()
{
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QUrl>("chosen"); // empty: none stored
    QTest::addColumn<QUrl>("played"); // empty: nothing played

    // These are 64 zero bytes and not playable. That is enough, because the test compares the
    // source given to the player and does not wait for sound.
    const QUrl custom = file(u"chime.ogg"_s, 64);
    const QUrl vanished = QUrl::fromLocalFile(scratch.filePath(u"gone.wav"_s));
    QTest::newRow("built-in") << true << QUrl() << builtInSound;
    QTest::newRow("chosen file") << true << custom << custom;
    // A stored choice that cannot be used, here a file that was never created, must not make the
    // notice silent; the built-in sound takes its place.
    QTest::newRow("chosen file has gone") << true << vanished << builtInSound;
    QTest::newRow("chosen folder") << true << QUrl::fromLocalFile(scratch.path()) << builtInSound;
    QTest::newRow("remote URL stored") << true << QUrl(u"http://127.0.0.1:9/chime.wav"_s) << builtInSound;
    QTest::newRow("sound off") << false << custom << QUrl();
}

void TstMobileTools::noticeSound()
{
    QFETCH(bool, sound);
    QFETCH(QUrl, chosen);
    QFETCH(QUrl, played);

    const auto r = rig();
    // Set before the choice is stored and before the first notice, so the player has not been made
    // yet when the sound is off.
    r->tools.setProperty("sound", sound);
    // Written straight to the settings, because setDesktopSound() would refuse the missing file,
    // the folder and the remote URL.
    if (!chosen.isEmpty())
        QSettings().setValue(u"desktop/soundFile"_s, chosen);
    // The two properties tell whether a choice is stored, not whether it can be played: for the
    // vanished file customSound is true although the built-in sound is what plays.
    QCOMPARE(r->tools.property("customSound").toBool(), !chosen.isEmpty());
    QCOMPARE(r->tools.property("bundledSound").toBool(), chosen.isEmpty());
    QSignalSpy notices(&r->tools, &MobileTools::paymentNotice);

    r->tools.testNotification();
    QCOMPARE(notices.count(), 1);
    // The source is set before testNotification() returns, so no wait is needed. With the sound
    // off no player exists and played() gives the empty URL the row expects.
    QCOMPARE(r->played(), played);
}

void TstMobileTools::builtInSoundPlaysThrough()
{
    const auto r = rig();
    r->tools.testNotification();
    QCOMPARE(r->played(), builtInSound);
    // Waits in the event loop for the end of a sound that lasts 0.75 s. The long limit only leaves
    // room for a slow start of the media backend.
    QTRY_COMPARE_WITH_TIMEOUT(r->player()->mediaStatus(), QMediaPlayer::EndOfMedia, 20000);
    // A failed playback would have left its text here.
    QCOMPARE(r->status(), QString());
    QCOMPARE(r->player()->error(), QMediaPlayer::NoError);
}

void TstMobileTools::playbackFailureIsReported()
{
    const auto r = rig();
    QFile noise(scratch.filePath(u"noise.wav"_s));
    QVERIFY(noise.open(QIODevice::WriteOnly));
    // The name and size pass the check in setDesktopSound(), which does not look inside, so the
    // choice is accepted and the fault appears only when the file is played.
    noise.write(QByteArray(4096, 'x'));
    noise.close();
    r->tools.setDesktopSound(QUrl::fromLocalFile(noise.fileName()));
    QCOMPARE(r->status(), QString());

    r->tools.testNotification();
    // The player reports the error later through the event loop, so the status is polled.
    QTRY_COMPARE(r->status(), unplayable);
}

// Without any output device the notice still shows, and the missing sound
// is reported instead of played.
void TstMobileTools::noticeWithoutOutputDevice()
{
    // audio stays false only when the run was started with ZARN_TEST_NO_AUDIO, as initTestCase()
    // fails if the server does not start.
    if (audio)
        QSKIP("runs as its own test without a sound server");
    const auto r = rig();
    QSignalSpy notices(&r->tools, &MobileTools::paymentNotice);
    r->tools.testNotification();
    QCOMPARE(notices.count(), 1);
    // The missing device is noticed during the call itself, so the text is there without waiting,
    // and no source reaches a player.
    QCOMPARE(r->status(), unplayable);
    QVERIFY(r->played().isEmpty());
}

// Each feature whose module is not beside the program says so, and the
// rest of the notice still shows.
void TstMobileTools::missingModules()
{
    // The sound module beside the test program is taken as the sign that the modules are
    // installed; then none of the messages below would appear.
    if (QFileInfo::exists(QCoreApplication::applicationDirPath() + u"/zarnnoticesound.so"_s))
        QSKIP("runs as its own test, from a folder without the modules");
    const auto r = rig();
    QSignalSpy notices(&r->tools, &MobileTools::paymentNotice);
    r->tools.testNotification();
    QCOMPARE(notices.count(), 1);
    QCOMPARE(r->status(), noSoundModule);
    QVERIFY(!r->player());

    r->tools.useBuiltInSound(true);
    // An empty text is the return value for a QR code that cannot be made; the reason goes to the
    // status.
    QCOMPARE(r->tools.qrImage(addressA), QString());
    QCOMPARE(r->status(), noQrModule);

    Wallet voice;
    voice.startVoice();
    // The voice part keeps its own error text, separate from the status of the tools, and it is
    // polled because it may be set after the call.
    QTRY_COMPARE(voice.audioError(), noVoiceModule);
    QVERIFY(!voice.recording());
}

void TstMobileTools::soundOffStopsPlayback()
{
    const auto r = rig();
    r->tools.testNotification();
    QCOMPARE(r->played(), builtInSound);
    // Playback has to be under way first; a player that has not started yet is stopped anyway and
    // would prove nothing.
    QTRY_COMPARE(r->player()->playbackState(), QMediaPlayer::PlayingState);

    QSignalSpy changed(&r->tools, &MobileTools::changed);
    r->tools.setProperty("sound", false);
    // Checked without a wait: the switch stops the player before the property write returns.
    QCOMPARE(r->player()->playbackState(), QMediaPlayer::StoppedState);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QSettings().value(u"desktop/sound"_s).toBool(), false);
}

void TstMobileTools::closingTheWalletStopsAndClears()
{
    const auto r = rig();
    r->tools.testNotification();
    QTRY_COMPARE(r->player()->playbackState(), QMediaPlayer::PlayingState);
    r->tools.setProperty("status", u"earlier"_s);
    // Created after the status is set, so it counts only what closing the wallet emits.
    QSignalSpy changed(&r->tools, &MobileTools::changed);

    Q_EMIT r->wallet.closed();
    QCOMPARE(r->player()->playbackState(), QMediaPlayer::StoppedState);
    QCOMPARE(r->status(), QString());
    // Stopping the sound and clearing the status are announced together, once.
    QCOMPARE(changed.count(), 1);
}

void TstMobileTools::setDesktopSound_data()
{
    QTest::addColumn<QUrl>("chosen");
    QTest::addColumn<bool>("stored");

    QTest::newRow("wav") << file(u"a.wav"_s, 100) << true;
    // The suffix is compared without regard to case.
    QTest::newRow("upper-case suffix") << file(u"B.WAV"_s, 100) << true;
    // One byte is enough: only the suffix and the size are judged, not the content.
    QTest::newRow("mp3") << file(u"c.mp3"_s, 1) << true;
    QTest::newRow("flac") << file(u"d.flac"_s, 100) << true;
    QTest::newRow("m4a") << file(u"e.m4a"_s, 100) << true;
    // 20 × 1024 × 1024 is 20971520, and the limit itself is still accepted; the next row adds one
    // byte and is refused.
    QTest::newRow("exactly 20 MiB") << file(u"f.ogg"_s, 20971520) << true;
    QTest::newRow("one byte over 20 MiB") << file(u"g.ogg"_s, 20971521) << false;
    QTest::newRow("empty file") << file(u"h.wav"_s, 0) << false;
    QTest::newRow("other suffix") << file(u"i.txt"_s, 100) << false;
    // The whole name is "wav", without a dot, so the file has no suffix.
    QTest::newRow("no suffix") << file(u"wav"_s, 100) << false;
    QTest::newRow("missing file") << QUrl::fromLocalFile(scratch.filePath(u"missing.wav"_s)) << false;
    // The name ends like a sound file, so the row is refused only because it is a folder. The
    // lambda creates it while the row is being built.
    QTest::newRow("folder") << [this] {
        QDir(scratch.path()).mkpath(u"folder.wav"_s);
        return QUrl::fromLocalFile(scratch.filePath(u"folder.wav"_s));
    }() << false;
    QTest::newRow("remote URL") << QUrl(u"http://127.0.0.1:9/a.wav"_s) << false;
    QTest::newRow("empty URL") << QUrl() << false;
}

void TstMobileTools::setDesktopSound()
{
    QFETCH(QUrl, chosen);
    QFETCH(bool, stored);

    const auto r = rig();
    // With a choice already stored, a refusal can be told from a reset: the earlier file must
    // still be there afterwards.
    const QUrl earlier = file(u"earlier.wav"_s, 10);
    QSettings().setValue(u"desktop/soundFile"_s, earlier);
    r->tools.setProperty("status", u"before"_s);
    QSignalSpy changed(&r->tools, &MobileTools::changed);

    r->tools.setDesktopSound(chosen);
    // Accepted or refused, the pages hear of it exactly once.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(r->status(), stored ? QString() : refusedSound);
    QCOMPARE(QSettings().value(u"desktop/soundFile"_s).toUrl(), stored ? chosen : earlier);
    // True for each row, because either the new file or the earlier one is stored.
    QCOMPARE(r->tools.property("customSound").toBool(), true);
}

void TstMobileTools::useBuiltInSound()
{
    const auto r = rig();
    r->tools.setDesktopSound(file(u"a.wav"_s, 100));
    QCOMPARE(r->tools.property("customSound").toBool(), true);
    r->tools.setProperty("status", u"before"_s);
    QSignalSpy changed(&r->tools, &MobileTools::changed);

    QVERIFY(QMetaObject::invokeMethod(&r->tools, "useBuiltInSound", Q_ARG(bool, false)));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(r->status(), QString());
    // The key is removed and not set to an empty value, since its presence is what makes a choice.
    QVERIFY(!QSettings().contains(u"desktop/soundFile"_s));
    QCOMPARE(r->tools.property("bundledSound").toBool(), true);
}

void TstMobileTools::passwordUnlockWithoutLock()
{
    const auto r = rig();
    QSignalSpy changed(&r->tools, &MobileTools::changed);
    // No wallet is open and nothing is locked, so there is no password that could match; the empty
    // one below is refused in the same way.
    r->tools.passwordUnlock(u"wrong password"_s);
    QCOMPARE(r->status(), wrongPassword);
    // The same text again is still reported, so the popup can show it anew.
    r->tools.passwordUnlock(QString());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(r->status(), wrongPassword);
    QCOMPARE(r->tools.property("locked").toBool(), false);
}

// With a real wallet: the right password does not lift a lock that the
// desktop never sets, and the platform's unlock event opens a closed wallet.
void TstMobileTools::unlockWithTheWalletPassword()
{
    // The variable holds the path of the program to run. If it is unset the path is empty, which
    // is not executable, and the test is skipped.
    if (!QFileInfo(qEnvironmentVariable("ZARN_WALLET_RPC")).isExecutable())
        QSKIP("the localnet wallet RPC stand-in is not built");
    const QString password = u"12345678"_s;
    const auto r = rig();
    // access() returns before the wallet is open; it is usable once it is open and no longer busy.
    r->wallet.access(password);
    QTRY_VERIFY_WITH_TIMEOUT(r->wallet.isOpen() && !r->wallet.isBusy(), 30000);
    // Makes sure the password is the right one, so the refusal further down comes from the missing
    // lock and not from a typing mistake.
    QVERIFY(r->wallet.matchesPassword(password));

    r->tools.passwordUnlock(u"wrong password"_s);
    QCOMPARE(r->status(), wrongPassword);
    // Cleared so that the same text below must have been written by the second attempt.
    r->tools.setProperty("status", QString());
    r->tools.passwordUnlock(password);
    QCOMPARE(r->status(), wrongPassword);
    QCOMPARE(r->tools.property("locked").toBool(), false);

    r->wallet.lock();
    QVERIFY(!r->wallet.isOpen());
    // An event carries the name of the book it belongs to. "another" is not the active one, so
    // nothing may start, even with the right password.
    r->tools.receive(u"unlock"_s, u"another"_s, password);
    QVERIFY(!r->wallet.isBusy());
    // "original" is the active book of a new rig. Opening begins within the call, which is why the
    // wallet is busy right after it.
    r->tools.receive(u"unlock"_s, u"original"_s, password);
    QVERIFY(r->wallet.isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(r->wallet.isOpen() && !r->wallet.isBusy(), 30000);
}

void TstMobileTools::receive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("status"); // "before": unchanged
    QTest::addColumn<QString>("scannedAddress"); // empty: not emitted
    QTest::addColumn<int>("download"); // -1 none, 0 failed, 1 ready

    // The text the status is given before the event, so a row can tell "left alone" from
    // "cleared", which is the empty text.
    const QString unchanged = u"before"_s;
    QTest::newRow("settings") << u"settings"_s << QString() << QString() << QString() << QString() << -1;
    QTest::newRow("bio enabled") << u"bioEnabled"_s << QString() << QString() << u"Biometrické odemykání je zapnuté."_s
                                 << QString() << -1;
    // An empty book name belongs to no particular book and is accepted; the next two rows name the
    // active book, which is accepted, and another one, which is dropped.
    QTest::newRow("scan") << u"scan"_s << QString() << addressA << unchanged << addressA << -1;
    QTest::newRow("scan for the active book") << u"scan"_s << u"original"_s << addressA << unchanged << addressA << -1;
    QTest::newRow("scan for another book") << u"scan"_s << u"other"_s << addressA << unchanged << QString() << -1;
    QTest::newRow("status for another book") << u"status"_s << u"other"_s << u"text"_s << unchanged << QString() << -1;
    QTest::newRow("written") << u"written"_s << QString() << QString()
                             << u"Zálohu jsem z karty znovu načetla a ověřila."_s << QString() << -1;
    // The value is passed on with the signal together with the result, for a failed update as
    // well.
    QTest::newRow("update ready") << u"updateReady"_s << QString() << u"1.0.24"_s << unchanged << QString() << 1;
    QTest::newRow("update failed") << u"updateFailed"_s << QString() << u"1.0.24"_s << unchanged << QString() << 0;
    QTest::newRow("status") << u"status"_s << QString() << u"text"_s << u"text"_s << QString() << -1;
    // Without a held password nothing is restored; the books' own status is
    // shown.
    QTest::newRow("restore without password")
        << u"restore"_s << QString() << u"words"_s << QString() << QString() << -1;
    QTest::newRow("end") << u"end"_s << QString() << QString() << unchanged << QString() << -1;
    QTest::newRow("unlock without a wallet") << u"unlock"_s << QString() << u"secret"_s << unchanged << QString() << -1;
    // Kinds are compared with regard to case, so this is an unknown kind and is ignored like the
    // next one.
    QTest::newRow("kind in another case") << u"Status"_s << QString() << u"text"_s << unchanged << QString() << -1;
    QTest::newRow("unknown kind") << u"camera"_s << QString() << u"text"_s << unchanged << QString() << -1;
}

void TstMobileTools::receive()
{
    QFETCH(QString, kind);
    QFETCH(QString, book);
    QFETCH(QString, value);
    QFETCH(QString, status);
    QFETCH(QString, scannedAddress);
    QFETCH(int, download);

    const auto r = rig();
    r->tools.setProperty("status", u"before"_s);
    QSignalSpy scanned(&r->tools, &MobileTools::scanned);
    QSignalSpy downloads(&r->tools, &MobileTools::downloadFinished);

    r->tools.receive(kind, book, value);
    QCOMPARE(r->status(), status);
    // The count is checked first, because reading the first entry of an empty spy below would be
    // out of range.
    QCOMPARE(scanned.count(), scannedAddress.isEmpty() ? 0 : 1);
    if (!scannedAddress.isEmpty())
        QCOMPARE(scanned.at(0).at(0).toString(), scannedAddress);
    QCOMPARE(downloads.count(), download < 0 ? 0 : 1);
    // Compares both arguments at once, the result as a bool and the value as text: { true,
    // "1.0.24" } for a finished update.
    if (download >= 0)
        QCOMPARE(downloads.at(0), QVariantList({ download == 1, value }));
    // No row may start opening a wallet, not even those for unlock and restore, which lack an open
    // book or a held password.
    QVERIFY(!r->wallet.isBusy());
}

// Supplies an event loop, which the polling checks and the processes need, but no window system.
// The moc include follows because the class is declared in this source file.
QTEST_GUILESS_MAIN(TstMobileTools)
#include "tst_mobiletools.moc"
