// The node host against a test release host and the localnet node stand-in:
// manifest refusals, download faults, hostile archives unpacked with the real
// tar, the launch line, the identity check, crash restarts and the rollback.
#include "common/languagenotice.h"
#include "common/lockowner.h"
#include "common/zarnmainnet.h"
#include "nodeleftovers.h"
#include "noderules.h"
#include "releaseserver.h"
#include "shard.h"
#include "zarnnodehost.h"
#include "zarnnodehost_p.h"
#include "zarnpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

#include <csignal>
#include <optional>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Reaches into the host's private part for the tests that would otherwise wait out long delays.
// The timer is handed out by reference, so it must not be used after its host is destroyed.
struct ZarnNodeHostProbe
{
    // Armed while a restart after a crash is due; its interval is the
    // product's own back-off, and a test fires it early instead of waiting.
    static QTimer &restartTimer(ZarnNodeHost &host) { return host.d->restartTimer; }
    // The downloads' transfer time-out, shortened from the program's 30 s.
    static void setDownloadTimeout(ZarnNodeHost &host, int ms) { host.d->downloadTimeoutMs = ms; }
};

namespace {

const QString manifestPath = u"/node-updates/zarn-node-updates-v1.json"_s;
const QString listingText = u"Archiv uzlu obsahuje nepovolené cesty nebo odkazy."_s;
const QString downloadText = u"Stažení uzlu není úplné nebo nesouhlasí podepsaný kontrolní součet."_s;
// The leading space is part of the text: the host puts this sentence straight after the reason for
// a failure, and the rollback test joins the two the same way.
const QString keptText = u" Předchozí ověřená verze zůstává zachována."_s;
const int installWait = 60000;

// What a manifest has to state about one release. Tests work on copies and may change a field,
// such as the daemon's checksum, to sign something that the archive does not hold.
struct Release
{
    QString version;
    QByteArray archive;
    QString sha256;
    QString binarySha256;
};

// The localnet build's release key: the seed made at configure time.
QByteArray releaseSeed()
{
    // The file holds the seed as hex text. If it cannot be read the result is empty, which
    // initTestCase() notices by the length and skips the whole test.
    QFile file(QStringLiteral(ZARN_NODE_KEY_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::fromHex(file.readAll().trimmed());
}

// Signs with the Ed25519 key derived from the seed. libsodium gets a bare pointer and reads 32
// bytes from it, so the seed must have that length; initTestCase() checks it for the release key,
// and the one other seed in use is made with 32 bytes.
QByteArray sign(const QByteArray &seed, const QByteArray &message)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char *>(seed.constData()));
    QByteArray signature(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()),
        nullptr,
        reinterpret_cast<const unsigned char *>(message.constData()),
        quint64(message.size()),
        secretKey);
    return signature;
}

const QFile::Permissions ownerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QFile::Permissions ownerFile = QFile::ReadOwner | QFile::WriteOwner;

// Everyone's bits of a file, without the ones Qt reports for this user.
QFile::Permissions modeOf(const QString &path)
{
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Returns 0 when the file cannot be looked up, so a caller has to rule out 0 before comparing. Two
// equal numbers mean that the same file is still there and was not written anew under its name.
ino_t inodeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A missing file and one without a number both give 0, so a test can poll this while a daemon is
// still starting up.
qint64 pidIn(const QString &dataDirectory)
{
    QFile file(dataDirectory + u"/ridor.pid"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// Ends a daemon that a test left behind, whatever the test's outcome.
struct PidGuard
{
    qint64 pid = 0;
    ~PidGuard()
    {
        // The check for a positive number matters: kill() with 0 signals the caller's whole
        // process group and with -1 every process it may signal. A daemon that has already ended
        // is left out, so that the usual case sends no signal.
        if (pid > 0 && zarn_node::processRunning(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
};

// Caps the size of any file this process (and its children) writes.
struct FileSizeCap
{
    rlimit before {};
    explicit FileSizeCap(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit capped = before;
        // Only the soft limit is lowered. A process may raise that again up to its hard limit
        // without privileges, which is what lets the destructor put the old value back.
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() { ::setrlimit(RLIMIT_FSIZE, &before); }
};

ReleaseRoute route(const QByteArray &body)
{
    ReleaseRoute made;
    made.body = body;
    return made;
}

} // namespace

// Drives a real host through installs, starts, crashes and refusals, with releases signed by the
// build's own key. The seed, the work folder and the made archives last for the whole run; the
// base folder and the release server are new for each row. A usual test offers a release, makes a
// host, spies on its RPC endpoint, starts it and waits for the verified endpoint.
class TstZarnNodeHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void manifestRefusals_data();
    void manifestRefusals();
    void downloadFaults_data();
    void downloadFaults();
    void downloadTimeout();
    void tricklingManifestIsGivenUp();
    void hostileArchives_data();
    void hostileArchives();
    void installVerifyAndStop();
    void reuseAndRepair();
    void identityFailures_data();
    void identityFailures();
    void dataDirectoryOfAnotherNetwork();
    void crashRestartsWithBackoff();
    void incompatibleDaemonIsNotRestarted();
    void rollbackToPreviousRelease();
    void peerSettings();
    void textsFollowTheLanguage();
    void secondHostIsRefused();
    void staleLocksAreTakenOver_data();
    void staleLocksAreTakenOver();
    void leftoverDownloadsAreRemoved_data();
    void leftoverDownloadsAreRemoved();
    void leftoverDaemonIsEnded();
    void daemonEndsWithItsProgram();

private:
    Release makeRelease(const QString &version, const QString &hostile = QString());
    QByteArray envelope(const Release &release,
        qint64 serial,
        const QJsonObject &overrides = {},
        const QByteArray &seed = QByteArray());
    void offer(const Release &release, qint64 serial = 2);
    std::unique_ptr<ZarnNodeHost> makeHost();
    void scenario(const QJsonObject &ridor);
    bool waitIdle(ZarnNodeHost &host, int timeout = installWait);
    bool waitVerified(ZarnNodeHost &host, QSignalSpy &rpc, int timeout = installWait);
    QString installAndStop(const Release &release);

    // The release key's seed, read once in initTestCase(); envelope() signs with it unless it is
    // given another.
    QByteArray seed;
    // Holds what outlives a single test: the archives, the scenario file and the request log.
    QTemporaryDir work;
    // The folder given to each host of the current test. Hosts made one after another share it,
    // which is how a test plays a program being started again.
    std::unique_ptr<QTemporaryDir> base;
    std::unique_ptr<ReleaseServer> server;
    // Made archives by version and kind, for example "1.0.0/bomb". Each one costs a run of the
    // Python tool, so rows and tests reuse them.
    QHash<QString, Release> releases;
};

void TstZarnNodeHost::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
    seed = releaseSeed();
    // Without a usable seed no manifest could be signed in a way the host accepts. A skip here,
    // before the first test, skips all of them.
    if (seed.size() != 32 || zarn_mainnet::nodeSigningKey.count(u'0') == 64)
        QSKIP("needs the localnet profile's own release key");
    // QSettings without arguments finds its store by these two names. They have to be set before
    // init() clears the settings, so that the clearing hits the store of this test and not that of
    // another program.
    QCoreApplication::setOrganizationName(u"ZARN test"_s);
    QCoreApplication::setApplicationName(u"node host"_s);
    // Daemons started later inherit the environment and find their scenario and log through it.
    // The path stays the same for the whole run; scenario() only replaces the file's content.
    qputenv("ZARN_LOCALNET_SCENARIO", work.filePath(u"scenario.json"_s).toUtf8());
    qputenv("ZARN_LOCALNET_LOG", work.filePath(u"requests.log"_s).toUtf8());
    qunsetenv("ZARN_RIDOR_VERSION");
    qunsetenv("ZARN_RIDOR_SEED");
}

void TstZarnNodeHost::init()
{
    // Runs before every data row. Leaving here first keeps a skipped row from making folders or a
    // server; cleanup() then resets empty pointers, which does nothing.
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    base = std::make_unique<QTemporaryDir>();
    server = std::make_unique<ReleaseServer>();
    // The scenario file and the settings outlive a test, so both are emptied here; a fault staged
    // by one test or a port saved by another would otherwise carry over to the next.
    scenario({});
    QSettings().clear();
}

void TstZarnNodeHost::cleanup()
{
    server.reset();
    base.reset();
}

// Returns the release from the cache or has the Python tool build it. A hostile kind is passed on
// as the tool's last argument and becomes part of the file name, so the good and the bad archives
// of one version do not overwrite each other.
Release TstZarnNodeHost::makeRelease(const QString &version, const QString &hostile)
{
    const QString key = version + u'/' + hostile;
    if (releases.contains(key))
        return releases.value(key);
    const QString file
        = work.filePath(u"ZARN-Node-%1-%2.tar.gz"_s.arg(version, hostile.isEmpty() ? u"good"_s : hostile));
    QStringList arguments {
        QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-node-release"), u"archive"_s, file, version
    };
    if (!hostile.isEmpty())
        arguments.append(hostile);
    QProcess maker;
    maker.start(QStringLiteral(ZARN_LOCALNET_PYTHON), arguments);
    maker.waitForFinished(60000);
    // The tool prints both checksums as JSON on its standard output. The archive's bytes are read
    // back from the file, because the release server serves them from memory.
    const QJsonObject made = QJsonDocument::fromJson(maker.readAllStandardOutput()).object();
    QFile archive(file);
    archive.open(QIODevice::ReadOnly);
    Release release {
        version, archive.readAll(), made.value(u"sha256"_s).toString(), made.value(u"binary_sha256"_s).toString()
    };
    // QVERIFY cannot be used in a function that returns a value. Without the archive the rows
    // could only fail in misleading ways, so the program ends here with the tool's own error
    // output.
    if (release.archive.isEmpty() || release.sha256.size() != 64)
        qFatal("the release archive was not made: %s", maker.readAllStandardError().constData());
    releases.insert(key, release);
    return release;
}

// Builds the signed manifest: an inner JSON document, wrapped as Base64 in an outer one next to
// its signature. By default it is fresh (published a minute ago, valid for a day) and matches the
// release.
QByteArray TstZarnNodeHost::envelope(
    const Release &release, qint64 serial, const QJsonObject &overrides, const QByteArray &signingSeed)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject inner {
        { u"schema"_s, u"zarn-node-updates-v1"_s },
        { u"serial"_s, serial },
        { u"published"_s, now - 60 },
        { u"expires"_s, now + 86400 },
        { u"genesis"_s, zarn_mainnet::genesis },
        { u"compatible_with_existing_data"_s, true },
        { u"assets"_s,
            QJsonObject { { u"linux-x86_64"_s,
                QJsonObject {
                    { u"version"_s, release.version },
                    { u"filename"_s, u"ZARN-Node-%1-linux-x86_64.tar.gz"_s.arg(release.version) },
                    { u"bytes"_s, release.archive.size() },
                    { u"sha256"_s, release.sha256 },
                    { u"binary_sha256"_s, release.binarySha256 },
                } } } },
    };
    // An override replaces a whole top-level value and goes in before signing. The signature stays
    // valid, so a refusal is due to the value itself and not to a broken signature.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        inner.insert(it.key(), it.value());
    // The signature covers exactly these bytes, and the same bytes are sent. Serialising the
    // object a second time for the envelope would rely on both texts being equal.
    const QByteArray bytes = QJsonDocument(inner).toJson(QJsonDocument::Compact);
    return QJsonDocument(
        QJsonObject {
            { u"manifest"_s, QString::fromLatin1(bytes.toBase64()) },
            { u"signature"_s, QString::fromLatin1(sign(signingSeed.isEmpty() ? seed : signingSeed, bytes).toBase64()) },
        })
        .toJson(QJsonDocument::Compact);
}

// Publishes the manifest and the archive it names, replacing an earlier offer at the same paths.
// The version fills both places of the archive's path, for example
// /download/zarn-node-v1.0.0/ZARN-Node-1.0.0-linux-x86_64.tar.gz.
void TstZarnNodeHost::offer(const Release &release, qint64 serial)
{
    server->routes.insert(manifestPath, route(envelope(release, serial)));
    server->routes.insert(
        u"/download/zarn-node-v%1/ZARN-Node-%1-linux-x86_64.tar.gz"_s.arg(release.version), route(release.archive));
}

// Makes a host on the current base folder that asks the test's server for releases. The %1 in the
// download address stays unfilled, since the host puts in the version from the manifest. A second
// call within a test gives a host that finds what the first one installed.
std::unique_ptr<ZarnNodeHost> TstZarnNodeHost::makeHost()
{
    auto host = std::make_unique<ZarnNodeHost>(nullptr, base->path());
    host->setReleaseLocation(QUrl(server->url(manifestPath)), server->url(u"/download/zarn-node-v%1/"_s));
    return host;
}

void TstZarnNodeHost::scenario(const QJsonObject &ridor)
{
    QFile file(work.filePath(u"scenario.json"_s));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(QJsonObject { { u"ridor"_s, ridor } }).toJson());
}

bool TstZarnNodeHost::waitIdle(ZarnNodeHost &host, int timeout)
{
    // The event loop runs for a moment first, so that work the call before has only queued can
    // begin. Otherwise a host that is about to become busy could pass for one that has finished.
    QTest::qWait(50);
    return QTest::qWaitFor([&host] { return !host.busy(); }, timeout);
}

bool TstZarnNodeHost::waitVerified(ZarnNodeHost &, QSignalSpy &rpc, int timeout)
{
    // Looks at the last signal only: an endpoint counts as verified while no later signal has
    // withdrawn it with an empty text, as stop() does. Tests that start a host again mostly clear
    // the spy first, so that an older signal cannot answer for the new start.
    return QTest::qWaitFor([&rpc] { return !rpc.isEmpty() && !rpc.last().value(0).toString().isEmpty(); }, timeout);
}

// Installs the release in the base folder, verifies its daemon and stops it;
// returns the data folder.
QString TstZarnNodeHost::installAndStop(const Release &release)
{
    // The spy is connected before the start, so the endpoint cannot be missed. An empty result
    // means that a step failed, and callers must check it. The host is destroyed on return, which
    // leaves the base folder as a closed program would.
    offer(release);
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->installAndStart();
    if (!waitVerified(*host, rpc))
        return {};
    host->stop();
    if (!QTest::qWaitFor([&host] { return !host->running(); }, 20000))
        return {};
    return host->dataDirectory();
}

void TstZarnNodeHost::manifestRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    const QString unreachable = u"Seznam uzlů z GitHubu se nepodařilo načíst. Stávající uzel zůstává zachován."_s;
    const QString incompatible = u"Vydání uzlu není kompatibilní s touto ZARN sítí nebo by snížilo verzi."_s;
    // A manifest by another key and a body that is not JSON give the same text: neither carries a
    // signature that checks out. Serial 1 and a foreign genesis are signed correctly and fail on
    // their content instead.
    QTest::newRow("other key") << u"other key"_s << u"Podpis vydavatele ZARN uzlu není platný."_s;
    QTest::newRow("serial 1") << u"serial 1"_s << incompatible;
    QTest::newRow("other genesis") << u"other genesis"_s << incompatible;
    QTest::newRow("expired") << u"expired"_s
                             << u"Platnost podepsaného seznamu uzlů vypršela. Nainstalovaný uzel zůstává zachován."_s;
    QTest::newRow("not JSON") << u"not JSON"_s << u"Podpis vydavatele ZARN uzlu není platný."_s;
    QTest::newRow("missing") << u"missing"_s << unreachable;
    QTest::newRow("too large") << u"too large"_s << unreachable;
}

void TstZarnNodeHost::manifestRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const Release release = makeRelease(u"1.0.0"_s);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Each kind breaks one thing. "other key" signs with a different seed of 32 bytes, so the
    // signature is well formed but not the publisher's. "too large" puts 70,000 spaces before a
    // valid manifest; JSON allows leading blanks, so the size alone can be the reason for the
    // refusal.
    QByteArray body;
    if (kind == u"other key")
        body = envelope(release, 2, {}, QByteArray(32, 'k'));
    else if (kind == u"serial 1")
        body = envelope(release, 1);
    else if (kind == u"other genesis")
        body = envelope(release, 2, { { u"genesis"_s, QString(64, u'0') } });
    else if (kind == u"expired")
        body = envelope(release, 2, { { u"published"_s, now - 7200 }, { u"expires"_s, now - 3600 } });
    else if (kind == u"not JSON")
        body = "<html>moved</html>";
    else if (kind == u"too large")
        body = QByteArray(70000, ' ') + envelope(release, 2);
    // Without a route the server has nothing to give at the manifest's address, which is the
    // "missing" row.
    if (kind != u"missing")
        server->routes.insert(manifestPath, route(body));
    auto host = makeHost();
    host->installAndStart();
    // The host must be busy as soon as the call returns, before any reply can have arrived; a page
    // can then block a second click.
    QVERIFY(host->busy());
    QVERIFY(waitIdle(*host));
    QCOMPARE(host->error(), error);
    QCOMPARE(host->status(), error);
    QVERIFY(!host->installed());
    QVERIFY(!host->autoStart()); // only a verified installation turns it on
    // The manifest is judged before anything else is fetched, so a refused one must not lead to a
    // request for an archive.
    QVERIFY(!server->requested.join(u' ').contains(u"/download/"_s));
    QVERIFY(QFile::exists(base->filePath(u"verified-node/packages"_s)));
}

void TstZarnNodeHost::downloadFaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("installs");
    // The manifest stays correct in all these rows; only the delivery of the archive is disturbed.
    // All the failing rows must end in the same text, and the last row shows that a redirect alone
    // is no fault.
    QTest::newRow("longer than signed") << u"longer"_s << false;
    QTest::newRow("shorter than signed") << u"shorter"_s << false;
    QTest::newRow("cut short") << u"cut"_s << false;
    QTest::newRow("other bytes") << u"other bytes"_s << false;
    QTest::newRow("not found") << u"missing"_s << false;
    QTest::newRow("redirect loop") << u"loop"_s << false;
    QTest::newRow("redirect on the same scheme") << u"redirect"_s << true;
}

void TstZarnNodeHost::downloadFaults()
{
    QFETCH(QString, kind);
    QFETCH(bool, installs);
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    const QString path = u"/download/zarn-node-v1.0.0/ZARN-Node-1.0.0-linux-x86_64.tar.gz"_s;
    ReleaseRoute &route = server->routes[path];
    if (kind == u"longer") {
        // The manifest still states the original size, so the archive turns out 300,000 bytes
        // longer than what was signed.
        route.body += QByteArray(300000, 'x');
    } else if (kind == u"shorter") {
        route.body.chop(100);
    } else if (kind == u"cut") {
        // Here the reply announces the full length and then sends 100 bytes fewer, so the transfer
        // itself breaks off. In the "shorter" row no such length is set and the size differs only
        // from the signed one.
        route.declaredLength = route.body.size();
        route.body.chop(100);
    } else if (kind == u"other bytes") {
        // Flips one bit in the middle. The length stays right, so only the checksum can tell.
        route.body[route.body.size() / 2] = char(route.body[route.body.size() / 2] ^ 1);
    } else if (kind == u"missing") {
        server->routes.remove(path);
    } else if (kind == u"loop") {
        // The address redirects to itself, so the download can end only when the number of
        // redirects runs out.
        route.location = server->url(path).toLatin1();
    } else if (kind == u"redirect") {
        server->routes.insert(u"/elsewhere.tar.gz"_s, route);
        route.location = server->url(u"/elsewhere.tar.gz"_s).toLatin1();
    }
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->installAndStart();
    if (installs) {
        QVERIFY(waitVerified(*host, rpc));
        QCOMPARE(host->version(), u"1.0.0"_s);
        host->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
        return;
    }
    QVERIFY(waitIdle(*host));
    QCOMPARE(host->error(), downloadText);
    QVERIFY(!host->installed());
    // A package folder is named by the archive's checksum. It must not exist after a failure, or a
    // later install could take it for a finished download.
    QVERIFY(!QFile::exists(base->filePath(u"verified-node/packages/"_s + release.sha256)));
    QVERIFY(server->userAgents.contains("ZARN-Wallet-Node-Installer/1"));
    // The host is destroyed before looking, so the check is about what would stay on disk after
    // the program has closed.
    host.reset();
    QCOMPARE(QDir(base->filePath(u"verified-node"_s)).entryList({ u"download-*"_s }, QDir::Dirs), QStringList());
}

void TstZarnNodeHost::downloadTimeout()
{
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    // The request for the archive gets no end, so only the time-out shortened to 3 s can finish
    // it. The wait of 45 s is just an upper bound; the error is the same as for a damaged
    // download.
    server->routes[u"/download/zarn-node-v1.0.0/ZARN-Node-1.0.0-linux-x86_64.tar.gz"_s].hang = true;
    auto host = makeHost();
    ZarnNodeHostProbe::setDownloadTimeout(*host, 3000);
    host->installAndStart();
    QVERIFY(QTest::qWaitFor([&host] { return !host->busy(); }, 45000));
    QCOMPARE(host->error(), downloadText);
}

// A manifest that trickles in 10 bytes a second restarts the transfer
// time-out with every byte; the request still ends at its time-out (cut
// from the program's 30 s to 3 s here).
void TstZarnNodeHost::tricklingManifestIsGivenUp()
{
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    ReleaseRoute &route = server->routes[manifestPath];
    // More than 600 bytes at 10 a second take over 60 s, longer than the 50 s waited below. If the
    // host is idle by then, it gave the request up and did not simply receive all of it.
    QVERIFY(route.body.size() > 600); // over a minute at this rate
    route.dripBytesPerSecond = 10;
    auto host = makeHost();
    ZarnNodeHostProbe::setDownloadTimeout(*host, 3000);
    QElapsedTimer clock;
    clock.start();
    host->installAndStart();
    QVERIFY(QTest::qWaitFor([&host] { return !host->busy(); }, 50000));
    QVERIFY2(clock.elapsed() < 45000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(host->error(), u"Seznam uzlů z GitHubu se nepodařilo načíst. Stávající uzel zůstává zachován."_s);
    QVERIFY(!host->installed());
}

void TstZarnNodeHost::hostileArchives_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("absolute path") << u"absolute"_s << listingText;
    QTest::newRow("dot dot") << u"dotdot"_s << listingText;
    QTest::newRow("link out of the tree") << u"symlink"_s << listingText;
    QTest::newRow("hard link") << u"hardlink"_s << listingText;
    QTest::newRow("device") << u"device"_s << listingText;
    QTest::newRow("second top directory") << u"two_tops"_s << listingText;
    QTest::newRow("backslash") << u"backslash"_s << listingText;
    QTest::newRow("too many entries") << u"many"_s << u"Archiv uzlu má příliš mnoho souborů a složek."_s;
    // 2 MB that expand to 2 GiB of zeros: refused at the member's header.
    QTest::newRow("expands beyond the limit") << u"bomb"_s << u"Soubor v archivu uzlu je příliš velký."_s;
    // This archive keeps to the path rules and the limits, so it gets past unpacking and fails at
    // the next step, the check of the daemon against the signed checksum.
    QTest::newRow("no executable") << u"no_binary"_s << u"Spustitelný soubor uzlu neodpovídá podepsanému vydání."_s;
}

void TstZarnNodeHost::hostileArchives()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    Release release = makeRelease(u"1.0.0"_s, kind);
    // The signed checksum comes from the good archive of the same version. The manifest thus names
    // a real daemon, one that this archive does not hold.
    if (kind == u"no_binary")
        release.binarySha256 = makeRelease(u"1.0.0"_s).binarySha256;
    offer(release);
    auto host = makeHost();
    // Unpacking must stop at the limit, not write the gigabytes and look
    // afterwards: no file of this process or its children may pass 64 MiB
    // (a writer that tries is stopped by the system).
    std::optional<FileSizeCap> cap;
    // The cap is set only now, when the archive has been made and offered, because it would hold
    // for the tool that builds it too. It is lifted again once the host is idle.
    if (kind == u"bomb")
        cap.emplace(rlim_t(64) << 20);
    host->installAndStart();
    // Waits for the error first and for the idle state after it, since the host may still be
    // clearing up when the error appears.
    QTRY_VERIFY_WITH_TIMEOUT(!host->error().isEmpty(), installWait);
    QVERIFY(waitIdle(*host));
    cap.reset();
    QCOMPARE(host->error(), error);
    QVERIFY(!host->autoStart());
    QVERIFY(!host->running());
    QVERIFY(!host->installed()); // the candidate was rejected; nothing was active before
    QVERIFY(!QFile::exists(base->filePath(u"verified-node/active"_s)));
    // As with downloads, the runtime folders are looked for only after the host is gone; a
    // rejected candidate must leave none.
    host.reset();
    QCOMPARE(QDir(base->filePath(u"verified-node"_s)).entryList({ u"runtime-*"_s }, QDir::Dirs), QStringList());
}

// Follows one release through its whole life: install, the files and the launch line, the endpoint
// for the wallet, the stop, and then a new host that starts the installed release offline.
void TstZarnNodeHost::installVerifyAndStop()
{
    const Release release = makeRelease(u"1.2.3"_s);
    offer(release);
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    QSignalSpy local(host.get(), &ZarnNodeHost::localEndpointChanged);
    // Collects the progress without repeats, as changed() also reports other news. The last value
    // must be 100.
    QList<int> progress;
    connect(host.get(), &ZarnNodeHost::changed, this, [&] {
        if (progress.isEmpty() || progress.last() != host->progress())
            progress.append(host->progress());
    });
    // A data folder made by hand with the usual mode is made owner-only.
    QVERIFY(QDir().mkpath(host->dataDirectory()));
    // Starts from mode 0755, which an existing folder may well have. The check further down
    // expects 0700, so the host has to tighten a folder it did not make itself.
    QVERIFY(QFile::setPermissions(
        host->dataDirectory(), ownerFolder | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    host->installAndStart();
    QVERIFY(!host->autoStart()); // not before the installation succeeded
    QVERIFY(waitVerified(*host, rpc));
    QVERIFY(host->autoStart());
    QCOMPARE(progress.last(), 100);
    QCOMPARE(host->status(), u"ZARN síť ověřena. Synchronizuji úplná kola s ostatními uzly…"_s);
    QCOMPARE(host->version(), u"1.2.3"_s);
    QVERIFY(host->installed());
    const QString endpoint = rpc.last().value(0).toString();
    QVERIFY(endpoint.startsWith(u"http://127.0.0.1:"_s));

    QFile active(base->filePath(u"verified-node/active"_s));
    QVERIFY(active.open(QIODevice::ReadOnly));
    // The file "active" holds the archive's checksum, which is also the name of the package
    // folder. That is how a later host finds the release to start.
    QCOMPARE(active.readAll(), release.sha256.toLatin1());
    QFile marker(host->dataDirectory() + u"/zarn-genesis"_s);
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), zarn_node::networkMarker());
    // The data folder and what the host and the daemon write there are the owner's only.
    QCOMPARE(modeOf(host->dataDirectory()), ownerFolder);
    for (const QString &name :
        { u"zarn-genesis"_s, u"console-last-start.log"_s, u"zarn.log"_s, u"ridor-arguments.json"_s, u"ridor.pid"_s })
        QCOMPARE(modeOf(host->dataDirectory() + u'/' + name), ownerFile);
    QCOMPARE(modeOf(host->dataDirectory() + u".lock"_s), ownerFile);

    // The stand-in recorded the launch line it was given.
    QFile recorded(host->dataDirectory() + u"/ridor-arguments.json"_s);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QStringList arguments;
    for (const QJsonValue &value : QJsonDocument::fromJson(recorded.readAll()).array())
        arguments.append(value.toString());
    // The ports are chosen at run time, so the expected line cannot be written down. The RPC port
    // comes from the reported endpoint, the other two from places 7 and 18 of the recorded line;
    // then the whole line is rebuilt with launchArguments() and compared.
    QCOMPARE(arguments.size(), 30);
    const quint16 rpcPort = quint16(QUrl(endpoint).port());
    QCOMPARE(arguments,
        zarn_node::launchArguments(QDir(host->dataDirectory()).absolutePath(),
            arguments.at(7).toUShort(),
            rpcPort,
            arguments.at(18).toUShort()));
    QVERIFY(arguments.at(7) != arguments.at(11) && arguments.at(11) != arguments.at(18));

    // The wallet gets the endpoint only while the peers report the chain in step.
    QVERIFY(local.isEmpty());
    // The numbers are the own height, the target height and the peers. At 100 of 120 the chain is
    // behind, so the wallet gets no endpoint though the daemon is verified; at 120 of 120 it gets
    // it at once.
    host->setPeerState(true, 100, 120, 2, StatusText::verbatim(u"dohání"_s));
    QVERIFY(local.isEmpty());
    QCOMPARE(host->status(), u"dohání"_s);
    host->setPeerState(true, 120, 120, 2, StatusText());
    QCOMPARE(local.size(), 1);
    QCOMPARE(local.last().value(0).toString(), endpoint);
    QVERIFY(host->ready());
    QCOMPARE(host->localEndpoint(), endpoint);

    host->stop();
    // Both endpoints are withdrawn within stop() itself, with no wait, while the daemon may still
    // be shutting down. The wallet must not go on using a node that is ending.
    QCOMPARE(local.last().value(0).toString(), QString());
    QCOMPARE(rpc.last().value(0).toString(), QString());
    QVERIFY(!host->autoStart());
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
    QCOMPARE(host->status(), u"Vlastní uzel je vypnutý."_s);
    // The end of the process comes after the stop and must not withdraw the endpoint a second
    // time, so exactly one empty signal is expected.
    const int emptied = int(std::count_if(
        rpc.begin(), rpc.end(), [](const QList<QVariant> &args) { return args.value(0).toString().isEmpty(); }));
    QCOMPARE(emptied, 1);
    QCOMPARE(QDir(base->filePath(u"verified-node"_s)).entryList({ u"runtime-*"_s }, QDir::Dirs), QStringList());

    // A new host adopts the active release and starts it without a download,
    // and without unpacking it again: the unpacked tree is the same on disk.
    host.reset();
    server->requested.clear();
    const QString daemon
        = base->filePath(u"verified-node/packages/%1/unpacked/ZARN-Node-1.2.3/bin/ridor"_s.arg(release.sha256));
    // Unpacking again would put a new file at this path. Taking the inode now and once more after
    // the restart shows whether the tree was kept.
    const ino_t unpacked = inodeOf(daemon);
    QVERIFY(unpacked != 0);
    auto again = makeHost();
    // True right after construction, before any event has run: the host reads the active release
    // from disk and needs no network for it.
    QVERIFY(again->installed());
    QCOMPARE(again->status(), u"Ověřený uzel je připravený ke spuštění."_s);
    QSignalSpy rpcAgain(again.get(), &ZarnNodeHost::rpcEndpointChanged);
    again->start();
    QVERIFY(waitVerified(*again, rpcAgain));
    QVERIFY(server->requested.isEmpty());
    QCOMPARE(inodeOf(daemon), unpacked);
}

// Takes one installed release through four starts: a first install, a repeated one, one with a
// damaged archive and one with a changed daemon. Each must end verified, with no more fetched than
// needed.
void TstZarnNodeHost::reuseAndRepair()
{
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->installAndStart();
    QVERIFY(waitVerified(*host, rpc));
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);

    // The same release again: its intact archive is kept, nothing is downloaded.
    server->requested.clear();
    rpc.clear();
    host->installAndStart();
    QVERIFY(waitVerified(*host, rpc));
    // The manifest is asked for again, since it may name something newer, but the archive on disk
    // still has the signed checksum and is not requested.
    QCOMPARE(server->requested, QStringList { manifestPath });
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);

    // A damaged archive is downloaded again and the damaged one moved aside.
    const QString package = base->filePath(u"verified-node/packages/"_s + release.sha256);
    QFile archive(package + u"/ZARN-Node-1.0.0-linux-x86_64.tar.gz"_s);
    QVERIFY(archive.open(QIODevice::ReadWrite));
    // Overwrites 6 bytes in place from offset 100. The size stays the same, so the damage shows
    // only in the checksum.
    archive.seek(100);
    archive.write("damage");
    archive.close();
    server->requested.clear();
    rpc.clear();
    host->installAndStart();
    QVERIFY(waitVerified(*host, rpc));
    // Two requests, one for the manifest and one for the archive. The damaged file stays in the
    // package folder under another name.
    QCOMPARE(server->requested.size(), 2);
    QCOMPARE(QDir(package).entryList({ u"*.damaged-*"_s }).size(), 1);
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);

    // A kept unpacked daemon that changed is unpacked again from the archive.
    QFile daemon(package + u"/unpacked/ZARN-Node-1.0.0/bin/ridor"_s);
    QVERIFY(daemon.open(QIODevice::Append));
    // The added text changes the daemon's checksum. start() must notice this before it runs the
    // file and restore it from the archive, without reporting an error.
    daemon.write("\n# changed\n");
    daemon.close();
    rpc.clear();
    host->start();
    QVERIFY(waitVerified(*host, rpc));
    QCOMPARE(host->error(), QString());
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
}

void TstZarnNodeHost::identityFailures_data()
{
    QTest::addColumn<QJsonObject>("ridor");
    QTest::addColumn<QString>("error");
    const QString network = u"Místní uzel hlásí jinou síť nebo pravidla. Platby přes něj jsou blokované."_s;
    const auto infoMerge = [](const QJsonObject &merge) {
        return QJsonObject { { u"methods"_s,
            QJsonObject { { u"get_info"_s, QJsonObject { { u"merge"_s, merge } } } } } };
    };
    QTest::newRow("other network") << infoMerge({ { u"nettype"_s, u"testnet"_s } }) << network;
    QTest::newRow("height 0") << infoMerge({ { u"height"_s, 0 } }) << network;
    QTest::newRow("other rules") << infoMerge({ { u"zarn_rules_version"_s, 2 } }) << network;
    // Here the whole reply is replaced, so the first block's hash is 64 times "e". The network
    // name and the rules still match, which leaves the genesis comparison to find the difference.
    QTest::newRow("other genesis") << QJsonObject { { u"methods"_s,
        QJsonObject { { u"get_block_header_by_height"_s,
            QJsonObject { { u"replace"_s,
                QJsonObject { { u"status"_s, u"OK"_s },
                    { u"block_header"_s, QJsonObject { { u"hash"_s, QString(64, u'e') } } } } } } } } } }
                                   << u"Genesis místního uzlu nesouhlasí s ZARN mainnet. Uzel nebude použit."_s;
}

// Installs with a well-behaved daemon first, so that the failure belongs to the later start alone
// and an active release exists to be kept.
void TstZarnNodeHost::identityFailures()
{
    QFETCH(QJsonObject, ridor);
    QFETCH(QString, error);
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->installAndStart();
    QVERIFY(waitVerified(*host, rpc));
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);

    scenario(ridor);
    rpc.clear();
    host->start();
    QTRY_COMPARE_WITH_TIMEOUT(host->error(), error, installWait);
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000); // shut down through /stop_daemon
    // An endpoint must not have been offered even briefly, since the wallet would have used it for
    // payments.
    QVERIFY(rpc.isEmpty());
    QVERIFY(!ZarnNodeHostProbe::restartTimer(*host).isActive()); // not restarted
    QCOMPARE(host->status(), u"Vlastní uzel je vypnutý."_s);
    // The status has moved on to the stopped state, but the reason stays readable in error().
    QCOMPARE(host->error(), error);
    QVERIFY(host->installed()); // the active release stays
}

void TstZarnNodeHost::dataDirectoryOfAnotherNetwork()
{
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    auto host = makeHost();
    QVERIFY(QDir().mkpath(host->dataDirectory()));
    // A database file without the marker beside it: the folder could belong to any network, so the
    // host must not write its marker there and thereby claim it.
    QFile foreign(host->dataDirectory() + u"/lmdb.mdb"_s);
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    host->installAndStart();
    QTRY_COMPARE_WITH_TIMEOUT(
        host->error(), u"Datový adresář není prázdný nebo jej nelze označit jako ZARN mainnet."_s, installWait);
    QVERIFY(!QFile::exists(host->dataDirectory() + u"/zarn-genesis"_s));
    QVERIFY(!host->running());

    QFile marker(host->dataDirectory() + u"/zarn-genesis"_s);
    QVERIFY(marker.open(QIODevice::WriteOnly));
    // Now the folder is labelled, in the marker's form but with another genesis. This gives a
    // different text from the case above, because the owner is known to be someone else.
    marker.write(QByteArray(64, 'a') + '\n');
    marker.close();
    host->installAndStart();
    QTRY_COMPARE_WITH_TIMEOUT(host->error(), u"Datový adresář patří jiné síti. Nebyl změněn."_s, installWait);
}

// Consecutive crashes double the delay from 5 s up to a ceiling of 60 s: 5, 10, 20, 40, 60, 60.
// The first restart is the host's own, with its timer fired early; the later ones are started by
// hand.
void TstZarnNodeHost::crashRestartsWithBackoff()
{
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->installAndStart();
    QVERIFY(waitVerified(*host, rpc));
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);

    // The daemon now ends by itself 1.5 s after it starts, which the host has to treat as a crash
    // because nobody called stop().
    scenario({ { u"exit_after_ms"_s, 1500 } });
    QSignalSpy changed(host.get(), &ZarnNodeHost::changed);
    host->start();
    const QString crashed = u"Uzel se přerušil. Za %1 s jej automaticky spustím znovu."_s;
    QTRY_COMPARE_WITH_TIMEOUT(host->status(), crashed.arg(5), installWait);
    // The back-off's own restart, due in five seconds: its timer is fired
    // now rather than waited out.
    QTimer &restart = ZarnNodeHostProbe::restartTimer(*host);
    QVERIFY(restart.isActive());
    QCOMPARE(restart.interval(), 5000);
    QVERIFY(!host->running());
    // This sets the timer's interval to 0. The 10,000 found after the next crash was therefore set
    // anew by the host and is not a leftover.
    restart.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(host->running(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(host->status(), crashed.arg(10), installWait);
    QCOMPARE(restart.interval(), 10000);
    // Later crashes, restarted at once by hand so the test need not wait out the delays.
    for (const int seconds : { 20, 40, 60, 60 }) {
        // A start by hand must not reset the series, or each of these rounds would report 5 s
        // again. The second 60 shows that the ceiling holds where doubling would give 80 and then
        // more.
        host->start();
        QTRY_VERIFY_WITH_TIMEOUT(host->running(), installWait);
        QTRY_COMPARE_WITH_TIMEOUT(host->status(), crashed.arg(seconds), installWait);
        QVERIFY(restart.isActive());
        QCOMPARE(restart.interval(), seconds * 1000);
    }
    // No daemon runs at this moment, only the timer. stop() has to cancel that as well, or the
    // node would come back after the user has switched it off.
    host->stop();
    QVERIFY(!restart.isActive());
    QVERIFY(!host->running());
    QCOMPARE(host->status(), u"Vlastní uzel je vypnutý. Automatické spuštění uzlu je vypnuté."_s);
}

void TstZarnNodeHost::incompatibleDaemonIsNotRestarted()
{
    const Release release = makeRelease(u"1.0.0"_s);
    offer(release);
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->installAndStart();
    QVERIFY(waitVerified(*host, rpc));
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);

    // The daemon reports another version and writes a line to its error output. That line must
    // appear in the host's error text, where it helps to tell what the system lacks.
    scenario({ { u"version_banner"_s, u"ZARN Native 9.9.9 (mainnet)"_s },
        { u"version_stderr"_s, u"GLIBC_2.38 not found"_s } });
    host->start();
    QVERIFY(waitIdle(*host));
    const QString expected
        = u"Stažený uzel tento systém nepodporuje. Peněženka zůstává dostupná. Aktuální linuxový balík "
          u"vyžaduje glibc 2.38 a Boost 1.83.\nGLIBC_2.38 not found\n"_s;
    QCOMPARE(host->error(), expected);
    QVERIFY(!ZarnNodeHostProbe::restartTimer(*host).isActive()); // no restart follows
    QVERIFY(!host->running());
    QCOMPARE(host->status(), expected);
}

// A newer release that fails its check must leave the older one in use and running, and a manifest
// with a lower serial must not replace it either.
void TstZarnNodeHost::rollbackToPreviousRelease()
{
    const Release first = makeRelease(u"1.0.0"_s);
    offer(first);
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->installAndStart();
    QVERIFY(waitVerified(*host, rpc));
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);

    // The newer release's daemon is not the one it signed.
    Release second = makeRelease(u"1.1.0"_s, u"no_binary"_s);
    second.binarySha256 = makeRelease(u"1.1.0"_s).binarySha256;
    // offer() used serial 2 for the first release; 3 makes this one newer, so it is not refused as
    // a step back.
    offer(second, 3);
    rpc.clear();
    QStringList errors, versions;
    // The failure is followed at once by the start of the old release, so the error is caught as
    // it is announced. The version is noted with it, to show what the host called installed at
    // that moment.
    connect(host.get(), &ZarnNodeHost::changed, this, [&] {
        if (!host->error().isEmpty() && !errors.contains(host->error())) {
            errors.append(host->error());
            versions.append(host->version());
        }
    });
    host->installAndStart();
    // The previous release runs again.
    QVERIFY(waitVerified(*host, rpc));
    QCOMPARE(errors, QStringList { u"Spustitelný soubor uzlu neodpovídá podepsanému vydání."_s + keptText });
    // By the time the error is announced the host is already back on 1.0.0, so a page does not see
    // the new version beside the failure.
    QCOMPARE(versions, QStringList { u"1.0.0"_s });
    QCOMPARE(host->version(), u"1.0.0"_s);
    QFile active(base->filePath(u"verified-node/active"_s));
    QVERIFY(active.open(QIODevice::ReadOnly));
    QCOMPARE(active.readAll(), first.sha256.toLatin1());
    // A manifest below the installed serial is refused and keeps it.
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
    // Serial 1 is refused even with nothing installed, as manifestRefusals() shows; here the point
    // is that the installed version stays.
    offer(first, 1);
    host->installAndStart();
    QVERIFY(waitIdle(*host));
    QCOMPARE(host->error(), u"Vydání uzlu není kompatibilní s touto ZARN sítí nebo by snížilo verzi."_s);
    QCOMPARE(host->version(), u"1.0.0"_s);
}

void TstZarnNodeHost::peerSettings()
{
    // Stored before the host is made, as that is when the settings are read. Port 80 is not
    // accepted for listening, so the default 39480 is expected in its place.
    QSettings().setValue(u"node/peerListenPort"_s, 80);
    auto host = makeHost();
    QCOMPARE(host->listenPort(), 39480);
    QCOMPARE(host->peersText(), ZarnNodeHost::defaultPeers().join(u'\n'));
    QSignalSpy configured(host.get(), &ZarnNodeHost::peerConfigurationChanged);
    // One bad address refuses the whole change. The port and the sharing switch are not taken over
    // either, so no signal is sent.
    QVERIFY(!host->configurePeers(u"ftp://x.example/"_s, 40000, true));
    QCOMPARE(host->error(), u"Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu."_s);
    QVERIFY(configured.isEmpty());
    // The text is tidied on the way in: blanks around an address and empty lines go, and the host
    // name becomes lower case. The signal, the page and the stored value all carry the tidied
    // form.
    QVERIFY(host->configurePeers(u" https://P.example/peer \n\n"_s, 40000, true));
    QCOMPARE(host->error(), QString());
    QCOMPARE(configured.size(), 1);
    QCOMPARE(configured.last().value(0).toStringList(), QStringList { u"https://p.example/peer"_s });
    QCOMPARE(configured.last().value(1).toInt(), 40000);
    QCOMPARE(configured.last().value(2).toBool(), true);
    auto reread = makeHost();
    QCOMPARE(reread->peersText(), u"https://p.example/peer"_s);
    QCOMPARE(reread->listenPort(), 40000);
    QVERIFY(reread->shareEnabled());

    // The peer component's reports count only for a verified running daemon.
    host->setPeerState(true, 5, 5, 3, StatusText::verbatim(u"x"_s));
    QCOMPARE(host->peerCount(), 0);
    // A reported port of 80 is dropped and shows as 0, but the text that came with it is taken.
    // With 40000 both are kept.
    host->setListenState(80, StatusText::verbatim(u"naslouchá"_s));
    QCOMPARE(host->activeListenPort(), 0);
    QCOMPARE(host->sharingStatus(), u"naslouchá"_s);
    host->setListenState(40000, StatusText::verbatim(u"naslouchá"_s));
    QCOMPARE(host->activeListenPort(), 40000);
}

// The status, the error and the sharing status made in Czech read in the language chosen later; the page hears of it
// through changed().
void TstZarnNodeHost::textsFollowTheLanguage()
{
    auto host = makeHost();
    QCOMPARE(host->status(), u"Vlastní ZARN uzel ještě není nainstalovaný."_s);
    QVERIFY(!host->configurePeers(u"ftp://x.example/"_s, 40000, true));
    QCOMPARE(host->error(), u"Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu."_s);
    host->setListenState(0, ZarnPeer::trStatus("Sdílení uzlu je vypnuté."));
    QCOMPARE(host->sharingStatus(), u"Sdílení uzlu je vypnuté."_s);

    struct English : QTranslator
    {
        // A QTranslator that has loaded no file calls itself empty, and installTranslator() then
        // returns false and sends no language event.
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            // Marks each text of the two classes with "EN" and leaves other contexts untranslated.
            // The test can thus see that a text was looked up again, without needing a real
            // translation.
            return qstrcmp(context, "ZarnNodeHost") == 0 || qstrcmp(context, "ZarnPeer") == 0
                ? u"EN "_s + QString::fromUtf8(source)
                : QString();
        }
    } english;
    QSignalSpy changed(host.get(), &ZarnNodeHost::changed);
    QCoreApplication::installTranslator(&english);
    // Declared after the translator, so it runs before the translator is destroyed, also when a
    // comparison fails and leaves the function early.
    const auto removal = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
    LanguageNotice::announce();
    QVERIFY(changed.count() >= 1);
    QCOMPARE(host->status(), u"EN Vlastní ZARN uzel ještě není nainstalovaný."_s);
    QCOMPARE(host->error(), u"EN Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu."_s);
    QCOMPARE(host->sharingStatus(), u"EN Sdílení uzlu je vypnuté."_s);
}

void TstZarnNodeHost::secondHostIsRefused()
{
    const Release release = makeRelease(u"1.0.0"_s);
    QVERIFY(!installAndStop(release).isEmpty());
    // Both hosts live in this process on one base folder, which stands for two running wallets.
    // The first must keep its daemon throughout.
    auto first = makeHost();
    QSignalSpy rpc(first.get(), &ZarnNodeHost::rpcEndpointChanged);
    first->start();
    QVERIFY(waitVerified(*first, rpc));

    // A second host on the same folders (another running wallet) starts no daemon beside it.
    auto second = makeHost();
    QSignalSpy secondRpc(second.get(), &ZarnNodeHost::rpcEndpointChanged);
    second->start();
    QVERIFY(waitIdle(*second));
    QCOMPARE(second->error(), u"Tento uzel už běží v jiné spuštěné peněžence."_s);
    QVERIFY(!second->running());
    QVERIFY(!ZarnNodeHostProbe::restartTimer(*second).isActive()); // no restart follows
    QVERIFY(secondRpc.isEmpty());
    QVERIFY(first->running());
    // Counts the processes working in the data folder, so a second daemon would be found even if
    // neither host knew of it.
    QCOMPARE(zarn_node::daemonsIn(first->dataDirectory()).size(), 1);

    // Once the first has stopped its daemon, the folder is free.
    first->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!first->running(), 20000);
    // The same host object that was refused can start now, so the refusal leaves no lasting state
    // behind.
    second->start();
    QVERIFY(waitVerified(*second, secondRpc));
    second->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!second->running(), 20000);
}

// Four lock contents for each of two locks, eight rows. Only a lock whose owner still runs is
// respected, and each lock then has its own text, since one guards the installing and the other
// the running.
void TstZarnNodeHost::staleLocksAreTakenOver_data()
{
    QTest::addColumn<QString>("lock"); // "install" for an installation, "data" for a start of the installed release
    QTest::addColumn<QByteArray>("content"); // of the lock file found
    QTest::addColumn<QString>("refusal"); // empty: taken over

    const QByteArray ended = zarn_test::endedOwnerLock();
    QVERIFY(!ended.isEmpty());
    const QByteArray living = zarn_test::livingOwnerLock();
    const QString installing = u"Uzel právě instaluje jiná spuštěná peněženka."_s;
    const QString running = u"Tento uzel už běží v jiné spuštěné peněžence."_s;
    for (const QString &lock : { u"install"_s, u"data"_s }) {
        // Begins a row with the lock's name filled in already, so the lines below add only the
        // content and the expected refusal.
        const auto row = [&lock](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(lock), name) << lock;
        };
        // A program killed while it took the lock leaves it empty or damaged.
        row("empty") << QByteArray() << QString();
        row("garbage") << "\x89PNG\r\n\x1a\n"_ba << QString();
        row("owner ended") << ended << QString();
        row("owner running") << living << (lock == u"install"_s ? installing : running);
    }
}

void TstZarnNodeHost::staleLocksAreTakenOver()
{
    QFETCH(QString, lock);
    QFETCH(QByteArray, content);
    QFETCH(QString, refusal);
    const Release release = makeRelease(u"1.0.0"_s);
    const bool data = lock == u"data"_s;
    // The data lock is met when an installed release is started, so one is installed and stopped
    // first. The install lock is met during an install, for which an offer is enough.
    if (data)
        QVERIFY(!installAndStop(release).isEmpty());
    else
        offer(release);
    auto host = makeHost();
    const QString path = data ? host->dataDirectory() + u".lock"_s : base->filePath(u"verified-node/install.lock"_s);
    // The lock may have to exist before the host has made its folder.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    file.close();

    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    if (data)
        host->start();
    else
        host->installAndStart();
    if (refusal.isEmpty()) {
        QVERIFY(waitVerified(*host, rpc));
        QCOMPARE(host->error(), QString());
        host->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
        QVERIFY(!QFileInfo::exists(path)); // given up again, not left behind
        return;
    }
    QVERIFY(waitIdle(*host));
    QCOMPARE(host->error(), refusal);
    QVERIFY(!host->running());
    // The file is read again after the refusal: a host that deleted or rewrote it would let a
    // third program in beside the owner.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content); // the living owner's lock is left alone
}

void TstZarnNodeHost::leftoverDownloadsAreRemoved_data()
{
    QTest::addColumn<bool>("installed"); // a release is installed, so start() does not install
    QTest::addColumn<bool>("installingElsewhere"); // another running program holds the install lock
    QTest::addColumn<bool>("removed");
    QTest::newRow("next install") << false << false << true;
    QTest::newRow("next start") << true << false << true;
    QTest::newRow("next start, another program installs") << true << true << false;
}

// A program killed while it downloads the archive leaves its download folder
// with the partial archive (up to 128 MiB). The next install or start
// removes it, unless a running program's install may be writing there.
void TstZarnNodeHost::leftoverDownloadsAreRemoved()
{
    QFETCH(bool, installed);
    QFETCH(bool, installingElsewhere);
    QFETCH(bool, removed);
    const Release release = makeRelease(u"1.0.0"_s);
    if (installed)
        QVERIFY(!installAndStop(release).isEmpty());
    // In the row with nothing installed, start() goes on to install, which needs an offer on the
    // server.
    offer(release);
    const QString root = base->filePath(u"verified-node"_s);
    const QString left = root + u"/download-k1LLed"_s;
    QVERIFY(QDir().mkpath(left));
    QFile partial(left + u"/ZARN-Node-1.0.0-linux-x86_64.tar.gz"_s);
    QVERIFY(partial.open(QIODevice::WriteOnly));
    // Half an archive, as a killed download leaves it. The name matches a real download, so
    // nothing but the folder's age in the process sets it apart.
    QCOMPARE(partial.write(release.archive.left(release.archive.size() / 2)), release.archive.size() / 2);
    partial.close();
    // The test program itself plays the other installer: it runs, so its lock is valid. The object
    // lives to the end of the test and holds the lock during the host's start; tryLock(0) fails at
    // once instead of waiting.
    QLockFile otherInstall(root + u"/install.lock"_s);
    if (installingElsewhere)
        QVERIFY(otherInstall.tryLock(0));

    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->start();
    QVERIFY(waitVerified(*host, rpc));
    QCOMPARE(QFileInfo::exists(left), !removed);
    const QStringList downloads = QDir(root).entryList({ u"download-*"_s }, QDir::Dirs | QDir::NoDotAndDotDot);
    // Comparing the full list also shows that the host left no download folder of its own.
    QCOMPARE(downloads, removed ? QStringList() : QStringList { u"download-k1LLed"_s });
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
}

void TstZarnNodeHost::leftoverDaemonIsEnded()
{
    const Release release = makeRelease(u"1.0.0"_s);
    const QString data = installAndStop(release);
    QVERIFY(!data.isEmpty());

    // A daemon that a killed program left running in the data folder.
    QTcpServer ports[3];
    // All three ports are held open together, so the system has to give three different ones. They
    // are closed again before the daemon needs them.
    for (QTcpServer &port : ports)
        QVERIFY(port.listen(QHostAddress::LocalHost, 0));
    const QStringList line = zarn_node::launchArguments(
        QDir(data).absolutePath(), ports[0].serverPort(), ports[1].serverPort(), ports[2].serverPort());
    for (QTcpServer &port : ports)
        port.close();
    QProcess leftover;
    leftover.setWorkingDirectory(QDir(data).absolutePath());
    leftover.setProcessChannelMode(QProcess::ForwardedChannels);
    // Started the way a host would do it, with the same launch line and working folder, but by
    // nobody the new host knows. It can find this daemon only through the data folder.
    leftover.start(
        QStringLiteral(ZARN_LOCALNET_PYTHON), QStringList { QStringLiteral(ZARN_SOURCE_DIR "/localnet/ridor") } + line);
    QVERIFY(leftover.waitForStarted(10000));
    PidGuard guard { leftover.processId() };
    // Waits until the daemon has written its number, so the host meets one that is fully up and
    // not one still starting.
    QTRY_COMPARE_WITH_TIMEOUT(pidIn(data), leftover.processId(), 30000);

    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->start();
    QVERIFY(waitVerified(*host, rpc));
    // It was ended before the host's own daemon started, never run beside it.
    QCOMPARE(leftover.state(), QProcess::NotRunning);
    // The number file must now belong to the host's own daemon, and the count below shows that it
    // is the only one left.
    QVERIFY(pidIn(data) != leftover.processId());
    QCOMPARE(zarn_node::daemonsIn(data).size(), 1);
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
}

// Here the host runs in a separate program, because the test needs to kill it outright and could
// not do that to itself.
void TstZarnNodeHost::daemonEndsWithItsProgram()
{
    const Release release = makeRelease(u"1.0.0"_s);
    const QString data = installAndStop(release);
    QVERIFY(!data.isEmpty());

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray said;
    connect(&program, &QProcess::readyReadStandardOutput, this, [&] { said += program.readAllStandardOutput(); });
    // The child works on the same base folder, finds the release installed above and prints
    // "verified" when its daemon has passed the check.
    program.start(QStringLiteral(ZARN_HOST_CHILD), { base->path() });
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(said.contains("verified"), installWait);
    // Taken before the kill, while the number file is sure to name the child's daemon. The guard
    // ends it if the test fails before the daemon has gone by itself.
    PidGuard daemon { pidIn(data) };
    QVERIFY(daemon.pid > 0);
    QVERIFY(zarn_node::processRunning(daemon.pid));

    // Killed, the program can neither stop its daemon nor give up its lock.
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    // Nobody asks the daemon to stop, so it has to notice the end of its program by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!zarn_node::processRunning(daemon.pid), 20000);

    // The next program takes over the lock that the killed one left.
    auto host = makeHost();
    QSignalSpy rpc(host.get(), &ZarnNodeHost::rpcEndpointChanged);
    host->start();
    QVERIFY(waitVerified(*host, rpc));
    host->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!host->running(), 20000);
}

// An application object without a GUI is needed here: the timers, processes and network replies
// all depend on its event loop.
QTEST_GUILESS_MAIN(TstZarnNodeHost)

#include "tst_zarnnodehost.moc"
