// The book window's frame times while the daemon facade carries a sync's
// block downloads. The program itself is composed by the same code as
// zarn-wallet (zarn_app::run); beside its window, made on the window's
// thread as in the program, a NodeBridge takes the stand-in node of
// bench_nodebridge as its own node, and a client in a separate process (this program started
// as "fetch <port> <MiB>") fetches 2 MiB block replies through it, one
// connection each, as fast as it can. The window is asked for a new frame as
// soon as each one is shown, so that the gaps between frames are what the
// window's thread lets through; the same window idle is the baseline.
//
//     xvfb-run -a build/bin/bench_facadeframes     (ZARN_BENCH_MIB: MiB to fetch, default 100)
//
// Goal: no gap above 50 ms while the facade carries 100 MiB.

#include "application.h"
#include "benchclock.h"
#include "frameclock.h"
#include "facade/nodebridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 blockReply = 2 * 1024 * 1024;
constexpr int idleMs = 3000;
constexpr double frameGoalMs = 50;

// The client: `mib` MiB of 2 MiB replies from the facade at `port`, a new
// connection each, which it lets close after the reply. Prints "done".
int runFetch(quint16 port, int mib)
{
    const QByteArray request =
        "POST /get_hashes.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx";
    std::vector<char> buffer(blockReply + 65536);
    for (qint64 fetched = 0; fetched < qint64(mib) * 1024 * 1024; fetched += blockReply) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL) != request.size()) {
            std::puts("failed");
            return 1;
        }
        size_t size = 0;
        for (ssize_t got = 1; got > 0 && size < buffer.size(); size += got)
            got = ::recv(fd, buffer.data() + size, buffer.size() - size, 0);
        ::close(fd);
        const QByteArrayView reply(buffer.data(), qsizetype(size));
        const qsizetype blank = reply.indexOf("\r\n\r\n");
        if (!reply.startsWith("HTTP/1.1 200") || blank < 0 || qint64(size) - blank - 4 != blockReply) {
            std::puts("failed");
            return 1;
        }
    }
    std::puts("done");
    return 0;
}

QString summary(std::vector<double> gaps, double seconds)
{
    if (gaps.empty())
        return QStringLiteral("no frames");
    const size_t over = std::count_if(gaps.cbegin(), gaps.cend(), [](double gap) { return gap > frameGoalMs; });
    std::sort(gaps.begin(), gaps.end());
    const double p99 = gaps[std::min(gaps.size() - 1, size_t(double(gaps.size()) * 0.99))];
    return QStringLiteral("%1 frames in %2 s, median gap %3 ms, 99th percentile %4 ms, longest %5 ms, %6 above %7 ms")
        .arg(gaps.size())
        .arg(seconds, 0, 'f', 1)
        .arg(zarn_bench::median(gaps), 0, 'f', 1)
        .arg(p99, 0, 'f', 1)
        .arg(gaps.back(), 0, 'f', 1)
        .arg(over)
        .arg(frameGoalMs, 0, 'f', 0);
}

class Driver : public zarn_app::ApplicationObserver
{
public:
    void constructed(QObject *, const QString &) override { }
    void published(const QString &) override { }
    void loaded(QQmlApplicationEngine &engine) override
    {
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        if (!window) {
            fail(QStringLiteral("The book window did not load."));
            return;
        }
        mib = qEnvironmentVariableIntValue("ZARN_BENCH_MIB");
        if (mib <= 0)
            mib = 100;
        frames.watch(window);
        // Everything here ends before the application object does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [this] { end(); });

        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        node.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_nodebridge"), {QStringLiteral("node")});
        if (!node.waitForReadyRead(20000)) {
            fail(QStringLiteral("The stand-in node (bench_nodebridge) did not start."));
            return;
        }
        const quint16 nodePort = quint16(node.readLine().trimmed().toUInt());
        // The gateway is never used here; port 1 on the loopback answers nothing.
        bridge = std::make_unique<NodeBridge>(QUrl(QStringLiteral("https://127.0.0.1:1/zarn/mainnet/wallet-node.php")),
                                              QList<QSslCertificate>());
        QObject::connect(bridge.get(), &NodeBridge::routeChanged, window, [this] {
            if (!bridge->ownNode().isEmpty() && !started && bridge->start()) {
                started = true;
                QTimer::singleShot(idleMs, window, [this] { startFetching(); });
                frames.take();
                phase.start();
            }
        });
        bridge->setLocalEndpoint(QStringLiteral("http://127.0.0.1:%1").arg(nodePort));
        QTimer::singleShot(20000, window, [this] {
            if (!started)
                fail(QStringLiteral("The facade did not take the stand-in node as its own node."));
        });
    }
    ~Driver() override { end(); }

private:
    void end()
    {
        for (QProcess *process : {&client, &node}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        bridge.reset();
    }

    void startFetching()
    {
        idle = frames.take();
        idleSeconds = double(phase.nsecsElapsed()) / 1e9;
        phase.start();
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&client, &QProcess::finished, window, [this] {
            const std::vector<double> busy = frames.take();
            const double seconds = double(phase.nsecsElapsed()) / 1e9;
            const bool fetched = client.readAll().contains("done");
            QTextStream out(stdout);
            out << "Book window frames, " << QGuiApplication::platformName() << " platform; load average "
                << loadAverage() << "\n";
            out << "idle:                      " << summary(idle, idleSeconds) << "\n";
            out << "facade carrying " << mib << " MiB: " << summary(busy, seconds) << " ("
                << QString::number(mib / seconds, 'f', 1) << " MiB/s)\n";
            if (!fetched)
                out << "The client did not fetch every reply whole.\n";
            out.flush();
            QCoreApplication::exit(fetched ? 0 : 1);
        });
        client.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("fetch"), QString::number(bridge->serverPort()), QString::number(mib)});
    }

    static QString loadAverage()
    {
        QFile file(QStringLiteral("/proc/loadavg"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0))
                                              : QStringLiteral("unknown");
    }

    void fail(const QString &why)
    {
        QTextStream(stdout) << why << "\n";
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    }

    QQuickWindow *window = nullptr;
    zarn_bench::FrameClock frames;
    QProcess node;
    QProcess client;
    std::unique_ptr<NodeBridge> bridge;
    QElapsedTimer phase;
    std::vector<double> idle;
    double idleSeconds = 0;
    int mib = 100;
    bool started = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArrayView(argv[1]) == "fetch")
        return runFetch(quint16(QByteArray(argv[2]).toUInt()), QByteArray(argv[3]).toInt());
    // An empty home of its own: no book, no settings from another run.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QByteArray(home.path().toLocal8Bit() + "/.config"));
    qputenv("XDG_DATA_HOME", QByteArray(home.path().toLocal8Bit() + "/.local/share"));
    Driver driver;
    char *arguments[] = {argv[0], nullptr};
    int count = 1;
    return zarn_app::run(count, arguments, &driver);
}
