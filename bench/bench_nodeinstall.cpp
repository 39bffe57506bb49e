// What the node host's install path costs: fetching the signed manifest,
// downloading a 50 MiB release archive with its hash on the fly, storing it,
// checking it again, unpacking it in one checked pass, hashing the daemon and
// asking it for its version, up to the launch. The baseline is the least any
// installer must do with the same release: `curl` fetching the manifest and
// the archive from the same host, `sha256sum` and `tar -xf` of the archive,
// in the same run, in turns with the install. Then a second start of the
// installed release, which must unpack nothing: its figure is shown against
// the first install's, and the unpacked tree is checked to be the same on
// disk. The release host is nginx serving the files where it is installed,
// else this program started a second time as "serve DIR", which sends them
// as nginx does (sendfile); either way it shares no event loop with the
// node host.
//
//     build/bin/bench_nodeinstall [rounds]

#include "benchclock.h"
#include "common/zarnmainnet.h"
#include "configuredserver.h"
#include "zarnnodehost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Answers one GET on `fd` with the file below `folder` it names, sent by the
// kernel straight from the page cache (sendfile), then closes; anything else
// gets a 404.
void serveFile(int fd, const QByteArray &folder)
{
    QByteArray head;
    char chunk[4096];
    while (!head.contains("\r\n\r\n") && head.size() < 16384) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            ::close(fd);
            return;
        }
        head.append(chunk, got);
    }
    const QByteArray path = head.split(' ').value(1);
    const int file = head.startsWith("GET /") && !path.contains("..") ? ::open((folder + path).constData(), O_RDONLY)
                                                                       : -1;
    struct stat info
    {
    };
    QByteArray reply;
    if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode))
        reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(qint64(info.st_size))
            + "\r\nConnection: close\r\n\r\n";
    else
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    bool sending = ::send(fd, reply.constData(), reply.size(), MSG_NOSIGNAL) == reply.size();
    if (reply.startsWith("HTTP/1.1 200")) {
        off_t offset = 0;
        while (sending && offset < info.st_size)
            sending = ::sendfile(fd, file, &offset, size_t(info.st_size - offset)) > 0;
    }
    if (file >= 0)
        ::close(file);
    // Closed once the client has read the reply and closed its end, so that
    // closing never resets a reply on its way.
    ::shutdown(fd, SHUT_WR);
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, 5000) > 0 && ::recv(fd, chunk, sizeof chunk, 0) > 0) {
    }
    ::close(fd);
}

// A static file server on a free loopback port, a thread a connection, for
// where nginx is not installed.
int serve(const QString &folder)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 1;
    QTextStream(stdout) << "port " << ntohs(address.sin_port) << " \n" << Qt::flush;
    const QByteArray root = QFile::encodeName(folder);
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd >= 0)
            std::thread(serveFile, fd, root).detach();
    }
}

// nginx serving the folder's files on a loopback port, as a release host
// would; `missing` says why not when it is not installed or does not start.
std::unique_ptr<zarn_bench::ConfiguredServer> startNginx(const QString &folder)
{
    auto nginx = std::make_unique<zarn_bench::ConfiguredServer>(QStringLiteral("nginx"));
    const QByteArray dir = nginx->folder.path().toLocal8Bit();
    const QByteArray configuration = "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir
        + "/nginx.pid;\nerror_log " + dir + "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
        + "  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  default_type application/octet-stream;\n"
        + "  client_body_temp_path " + dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n  fastcgi_temp_path "
        + dir + "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir + "/scgi;\n"
        + "  server {\n    listen 127.0.0.1:" + QByteArray::number(nginx->port) + ";\n    root \""
        + QFile::encodeName(folder) + "\";\n  }\n}\n";
    nginx->start(configuration,
        { QStringLiteral("-e"),
            nginx->folder.filePath(QStringLiteral("error.log")),
            QStringLiteral("-p"),
            nginx->folder.path(),
            QStringLiteral("-c"),
            nginx->configurationFile() });
    return nginx;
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

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        out << "needs curl, for the baseline's fetch\n";
        return 1;
    }
    const std::unique_ptr<zarn_bench::ConfiguredServer> nginx = startNginx(site);
    QProcess host;
    QByteArray port;
    if (nginx->missing.isEmpty()) {
        port = QByteArray::number(nginx->port);
        out << "release host: nginx, serving the files\n";
    } else {
        host.start(QCoreApplication::applicationFilePath(), { QStringLiteral("serve"), site });
        host.waitForReadyRead(10000);
        const QByteArray banner = host.readAllStandardOutput();
        const int colon = banner.indexOf("port ");
        port = colon < 0 ? QByteArray() : banner.mid(colon + 5).split(' ').value(0);
        if (port.toInt() <= 0) {
            out << "the release host did not start: " << banner << "\n";
            return 1;
        }
        out << "release host: this program, sending the files with sendfile (" << nginx->missing << ")\n";
    }
    const QString origin = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port);
    const QString manifestUrl = origin + QStringLiteral("/node-updates/zarn-node-updates-v1.json");
    const QString archiveUrl
        = origin + QStringLiteral("/download/zarn-node-v1.0.0/ZARN-Node-1.0.0-linux-x86_64.tar.gz");

    int made = 0;
    bool showPhases = true;
    // Milliseconds from the call to the daemon's launch; what follows is not
    // counted. The daemon runs on until it passed the identity check, which
    // makes its release the active one and lets it stop at once when asked:
    // one stopped before it answers is only ended after the host's 15 s, which
    // made most of the benchmark's time.
    const auto run = [&](const QString &base, bool install) -> double {
        QSettings().clear();
        ZarnNodeHost node(nullptr, base);
        node.setReleaseLocation(QUrl(manifestUrl), origin + QStringLiteral("/download/zarn-node-v%1/"));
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
        if (launchedAfter >= 0)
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
    // The manifest and the archive fetched by curl into a folder of their
    // own, on one connection where the host keeps it, as the node host does;
    // with `unpack` then hashed and unpacked there.
    const auto plain = [&](bool unpack) -> double {
        const QString target = work.filePath(QStringLiteral("plain-%1").arg(++made));
        QDir().mkpath(target);
        QElapsedTimer clock;
        clock.start();
        QProcess shell;
        shell.start(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                QStringLiteral("\"$1\" -sSf -o \"$4/manifest.json\" \"$2\" -o \"$4/release.tar.gz\" \"$3\"")
                    + (unpack ? QStringLiteral(" && sha256sum \"$4/release.tar.gz\" >/dev/null"
                                               " && tar -xf \"$4/release.tar.gz\" -C \"$4\"")
                              : QString()),
                QStringLiteral("sh"),
                curl,
                manifestUrl,
                archiveUrl,
                target });
        const bool ok = shell.waitForFinished(300000) && shell.exitCode() == 0
            && QFileInfo(target + QStringLiteral("/release.tar.gz")).size() == QFileInfo(archive).size();
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        QDir(target).removeRecursively();
        return ok ? elapsed : qQNaN();
    };

    out << "phases of a first install (status texts as they appear):\n";
    install(); // also warms the page cache and the interpreter
    showPhases = false;
    // Taking turns, so that a machine that changes its pace weighs on all alike.
    std::vector<double> installs, baselines, fetches;
    for (int round = 0; round < rounds; ++round) {
        installs.push_back(install());
        baselines.push_back(plain(true));
        fetches.push_back(plain(false));
    }
    const std::array<double, 2> times { zarn_bench::median(installs), zarn_bench::median(baselines) };
    const double fetch = zarn_bench::median(fetches);
    const qint64 bytes = release.value(QStringLiteral("bytes")).toInteger();
    out << "archive: " << bytes << " bytes, " << rounds << " rounds\n";
    out << "node host install (download, hash, store, check, unpack, version): " << times[0] << " ms\n";
    out << "curl of both files from the same host + sha256sum + tar -xf:       " << times[1] << " ms\n";
    out << "ratio (the goal: at most 2): " << times[0] / times[1] << "\n";
    out << "the fetch alone (curl of both files): " << fetch << " ms, "
        << QString::number(bytes / 1048576.0 / (fetch / 1000), 'f', 0) << " MiB/s\n";

    // A second start of the installed release: the tree unpacked by the
    // install stays as it is (same inode, same modification time).
    const QString kept = work.filePath(QStringLiteral("kept"));
    const double first = run(kept, true);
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
    out << "second start / the baseline: " << second / times[1] << "\n";
    out << "unpacked tree after the second starts: " << (untouched ? "untouched" : "CHANGED") << "\n";
    out << "the daemon's --version alone (part of every start): " << versionCheck << " ms\n";
    out << "install less that step / the baseline: " << (times[0] - versionCheck) / times[1] << "\n";
    if (host.state() != QProcess::NotRunning) {
        host.kill();
        host.waitForFinished(5000);
    }
    return 0;
}
