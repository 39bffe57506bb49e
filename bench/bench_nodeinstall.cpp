// What the node host's install path costs: fetching the signed manifest,
// downloading a 50 MiB release archive with its hash on the fly, storing it,
// checking it again, unpacking it in one checked pass, hashing the daemon and
// asking it for its version, up to the launch. The baseline is the least any
// installer must do with the same file: `sha256sum` and `tar -xf`, in the
// same run. Then a second start of the installed release, which must unpack
// nothing: its figure is shown against the first install's, and the unpacked
// tree is checked to be the same on disk. The release host is this program
// started a second time as "serve DIR", so that it shares no event loop with
// the host.
//
//     build/bin/bench_nodeinstall [rounds]

#include "benchclock.h"
#include "common/zarnmainnet.h"
#include "zarnnodehost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <sodium.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr qint64 paddingBytes = 50 * 1024 * 1024;

QByteArray signedEnvelope(const QByteArray &seed, const QJsonObject &release)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString version = QStringLiteral("1.0.0");
    const QJsonObject inner {
        { QStringLiteral("schema"), QStringLiteral("zarn-node-updates-v1") },
        { QStringLiteral("serial"), 2 },
        { QStringLiteral("published"), now - 60 },
        { QStringLiteral("expires"), now + 86400 },
        { QStringLiteral("genesis"), zarn_mainnet::genesis },
        { QStringLiteral("compatible_with_existing_data"), true },
        { QStringLiteral("assets"),
            QJsonObject { { QStringLiteral("linux-x86_64"),
                QJsonObject {
                    { QStringLiteral("version"), version },
                    { QStringLiteral("filename"), QStringLiteral("ZARN-Node-1.0.0-linux-x86_64.tar.gz") },
                    { QStringLiteral("bytes"), release.value(QStringLiteral("bytes")) },
                    { QStringLiteral("sha256"), release.value(QStringLiteral("sha256")) },
                    { QStringLiteral("binary_sha256"), release.value(QStringLiteral("binary_sha256")) },
                } } } },
    };
    const QByteArray bytes = QJsonDocument(inner).toJson(QJsonDocument::Compact);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char *>(seed.constData()));
    QByteArray signature(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()),
        nullptr,
        reinterpret_cast<const unsigned char *>(bytes.constData()),
        quint64(bytes.size()),
        secretKey);
    return QJsonDocument(QJsonObject {
                             { QStringLiteral("manifest"), QString::fromLatin1(bytes.toBase64()) },
                             { QStringLiteral("signature"), QString::fromLatin1(signature.toBase64()) },
                         })
        .toJson(QJsonDocument::Compact);
}

// A static file server: GET of a path below the folder answers the file
// (Content-Length, then the connection closes); anything else 404.
int serve(const QString &folder)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, folder] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, folder] {
                const QByteArray head = socket->peek(16384);
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->readAll();
                const QString path = QString::fromLatin1(head.split(' ').value(1));
                QFile file(folder + path);
                if (path.contains(QLatin1String("..")) || !file.open(QIODevice::ReadOnly)) {
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                } else {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file.size())
                        + "\r\nConnection: close\r\n\r\n");
                    socket->write(file.readAll());
                }
                socket->disconnectFromHost();
            });
        }
    });
    QTextStream(stdout) << "port " << server.serverPort() << " \n" << Qt::flush;
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "serve")
        return serve(QString::fromLocal8Bit(argv[2]));
    QCoreApplication::setOrganizationName(QStringLiteral("ZARN bench"));
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    QTextStream out(stdout);
    if (sodium_init() < 0)
        return 1;
    QFile keyFile(QStringLiteral(ZARN_NODE_KEY_FILE));
    const QByteArray seed
        = keyFile.open(QIODevice::ReadOnly) ? QByteArray::fromHex(keyFile.readAll().trimmed()) : QByteArray();
    if (seed.size() != 32) {
        out << "needs a localnet build (its release key)\n";
        return 1;
    }

    QTemporaryDir work;
    const QString site = work.filePath(QStringLiteral("site"));
    QDir().mkpath(site + QStringLiteral("/node-updates"));
    QDir().mkpath(site + QStringLiteral("/download/zarn-node-v1.0.0"));
    const QString archive = site + QStringLiteral("/download/zarn-node-v1.0.0/ZARN-Node-1.0.0-linux-x86_64.tar.gz");
    QProcess maker;
    maker.start(QStringLiteral("python3"),
        { QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-node-release"),
            QStringLiteral("archive"),
            archive,
            QStringLiteral("1.0.0"),
            QStringLiteral("padding=%1").arg(paddingBytes) });
    maker.waitForFinished(300000);
    const QJsonObject release = QJsonDocument::fromJson(maker.readAllStandardOutput()).object();
    if (release.value(QStringLiteral("bytes")).toInteger() < paddingBytes) {
        out << "the archive was not made: " << maker.readAllStandardError() << "\n";
        return 1;
    }
    QFile manifest(site + QStringLiteral("/node-updates/zarn-node-updates-v1.json"));
    manifest.open(QIODevice::WriteOnly);
    manifest.write(signedEnvelope(seed, release));
    manifest.close();

    QProcess host;
    host.start(QCoreApplication::applicationFilePath(), { QStringLiteral("serve"), site });
    host.waitForReadyRead(10000);
    const QByteArray banner = host.readAllStandardOutput();
    const int colon = banner.indexOf("port ");
    const QByteArray port = colon < 0 ? QByteArray() : banner.mid(colon + 5).split(' ').value(0);
    if (port.toInt() <= 0) {
        out << "the release host did not start: " << banner << "\n";
        return 1;
    }
    const QString origin = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port);

    int made = 0;
    bool showPhases = true;
    // Milliseconds from the call to the daemon's launch; the stop after it is
    // not counted. With `verify` the daemon runs on until it passed the
    // identity check, which makes its release the active one.
    const auto run = [&](const QString &base, bool install, bool verify = false) -> double {
        QSettings().clear();
        ZarnNodeHost node(nullptr, base);
        node.setReleaseLocation(QUrl(origin + QStringLiteral("/node-updates/zarn-node-updates-v1.json")),
            origin + QStringLiteral("/download/zarn-node-v%1/"));
        QElapsedTimer clock;
        qint64 launchedAfter = -1;
        bool verified = false;
        QString lastStatus;
        QObject::connect(&node, &ZarnNodeHost::rpcEndpointChanged, &node, [&verified](const QString &endpoint) {
            verified = verified || !endpoint.isEmpty();
        });
        QObject::connect(&node, &ZarnNodeHost::changed, &node, [&] {
            if (launchedAfter < 0 && node.running())
                launchedAfter = clock.nsecsElapsed();
            if (showPhases && node.status() != lastStatus && launchedAfter < 0) {
                lastStatus = node.status();
                out << "  " << clock.elapsed() << " ms: " << lastStatus << "\n";
            }
        });
        clock.start();
        if (install)
            node.installAndStart();
        else
            node.start();
        (void)QTest::qWaitFor([&] { return launchedAfter >= 0 || (!node.busy() && !node.error().isEmpty()); }, 300000);
        if (launchedAfter < 0)
            out << "start failed: " << node.error() << "\n";
        if (verify && launchedAfter >= 0)
            (void)QTest::qWaitFor([&] { return verified; }, 60000);
        node.stop();
        (void)QTest::qWaitFor([&] { return !node.running(); }, 30000);
        return launchedAfter < 0 ? qQNaN() : double(launchedAfter) / 1e6;
    };
    const auto install = [&]() -> double {
        const QString base = work.filePath(QStringLiteral("base-%1").arg(++made));
        const double elapsed = run(base, true);
        QDir(base).removeRecursively();
        return elapsed;
    };
    const auto baseline = [&]() -> double {
        const QString target = work.filePath(QStringLiteral("plain-%1").arg(++made));
        QDir().mkpath(target);
        QElapsedTimer clock;
        clock.start();
        QProcess shell;
        shell.start(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                QStringLiteral("sha256sum \"$1\" >/dev/null && tar -xf \"$1\" -C \"$2\""),
                QStringLiteral("sh"),
                archive,
                target });
        const bool ok = shell.waitForFinished(300000) && shell.exitCode() == 0;
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        QDir(target).removeRecursively();
        return ok ? elapsed : qQNaN();
    };

    out << "phases of a first install (status texts as they appear):\n";
    install(); // also warms the page cache and the interpreter
    showPhases = false;
    // Taking turns, so that a machine that changes its pace weighs on both alike.
    std::vector<double> installs, baselines;
    for (int round = 0; round < rounds; ++round) {
        installs.push_back(install());
        baselines.push_back(baseline());
    }
    const std::array<double, 2> times { zarn_bench::median(installs), zarn_bench::median(baselines) };
    out << "archive: " << release.value(QStringLiteral("bytes")).toInteger() << " bytes, " << rounds << " rounds\n";
    out << "node host install (download, hash, store, check, unpack, version): " << times[0] << " ms\n";
    out << "sha256sum + tar -xf of the same file:                              " << times[1] << " ms\n";
    out << "ratio: " << times[0] / times[1] << "\n";

    // A second start of the installed release: the tree unpacked by the
    // install stays as it is (same inode, same modification time).
    const QString kept = work.filePath(QStringLiteral("kept"));
    const double first = run(kept, true, true);
    const QString daemon = kept
        + QStringLiteral("/verified-node/packages/%1/unpacked/ZARN-Node-1.0.0/bin/ridor")
              .arg(release.value(QStringLiteral("sha256")).toString());
    const auto identity = [&daemon] {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(daemon).constData(), &info) == 0
            ? std::array<qint64, 3> { qint64(info.st_ino), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec) }
            : std::array<qint64, 3> {};
    };
    const auto before = identity();
    std::vector<double> starts;
    showPhases = true;
    out << "phases of a second start:\n";
    for (int round = 0; round < rounds; ++round) {
        starts.push_back(run(kept, false));
        showPhases = false;
    }
    const bool untouched = before != std::array<qint64, 3> {} && identity() == before;
    // The version check that ends every start runs the daemon once; with the
    // stand-in that is an interpreter's start, timed here alone.
    std::vector<double> versions;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QProcess version;
        version.start(daemon, { QStringLiteral("--version") });
        versions.push_back(version.waitForFinished(60000) ? double(clock.nsecsElapsed()) / 1e6 : qQNaN());
    }
    const double versionCheck = zarn_bench::median(versions);
    const double second = zarn_bench::median(starts);
    out << "first install of the kept folder: " << first << " ms\n";
    out << "second start (nothing to download or unpack): " << second << " ms\n";
    out << "second start / sha256sum + tar -xf: " << second / times[1] << "\n";
    out << "unpacked tree after the second starts: " << (untouched ? "untouched" : "CHANGED") << "\n";
    out << "the daemon's --version alone (part of every start): " << versionCheck << " ms\n";
    out << "install less that step / sha256sum + tar -xf: " << (times[0] - versionCheck) / times[1] << "\n";
    host.kill();
    host.waitForFinished(5000);
    return 0;
}
