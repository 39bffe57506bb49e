// What the daemon facade costs the wallet RPC child, and what it holds while
// many local clients crowd it. Three processes, so that no event loop is
// shared: this driver plays the clients; a stand-in node (this program
// started as "node": a small blocking HTTP server, one request at a time)
// answers; the facade (this program started as "facade <node port>":
// NodeBridge on the own-node route to that node) sits between them. Every
// request goes straight to the node and through the facade in turns, so
// the baseline is the same node, in the same run. A fourth process (this
// program started as "relay <node port>") shows what any relay between the
// two costs on this machine: it copies the bytes of each connection to the
// node and back, blocking reads and writes on a thread of its own, with
// no checks; the facade is measured against it too.
//
//     build/bin/bench_nodebridge [rounds of each 2 MiB workload] [small requests] [crowding clients]

#include "benchclock.h"
#include "fakedaemon.h"
#include "nodebridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray smallRequest = R"({"jsonrpc":"2.0","id":"0","method":"get_info"})"; // 46 bytes
const QByteArray smallReply = R"({"status":"OK","height":1200,"untrusted":false})";
constexpr qsizetype largeSize = 2 * 1024 * 1024;

QByteArray largeBody()
{
    QByteArray large(largeSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 131) >> 3);
    return large;
}

QByteArray request(const QByteArray &target, const QByteArray &body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

int connectTo(quint16 port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Reads one HTTP message from `fd` into `buffer` (kept between calls, so
// that no fresh pages are touched per request): the whole message by its
// Content-Length, or false. `blank` is where its header block ends.
bool readMessage(int fd, std::vector<char> &buffer, qsizetype &blank, qsizetype &total)
{
    qsizetype size = 0;
    blank = -1;
    total = -1;
    while (total < 0 || size < total) {
        if (size == qsizetype(buffer.size()))
            buffer.resize(buffer.size() * 2);
        const ssize_t got = ::recv(fd, buffer.data() + size, buffer.size() - size, 0);
        if (got <= 0)
            return false;
        size += got;
        if (blank >= 0)
            continue;
        const QByteArrayView seen(buffer.data(), size);
        blank = seen.indexOf("\r\n\r\n");
        if (blank < 0)
            continue;
        const QByteArray head = seen.first(blank).toByteArray().toLower();
        const qsizetype at = head.indexOf("content-length:");
        total = blank + 4 + (at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong());
    }
    return true;
}

// The body of an HTTP reply read from `fd`, or an empty array.
QByteArray readReply(int fd)
{
    static std::vector<char> buffer(largeSize + 65536);
    qsizetype blank = 0;
    qsizetype total = 0;
    if (!readMessage(fd, buffer, blank, total))
        return {};
    return QByteArray(buffer.data() + blank + 4, total - blank - 4);
}

// One request on a new connection, as the wallet RPC child makes them.
QByteArray exchange(quint16 port, const QByteArray &bytes)
{
    const int fd = connectTo(port, true);
    if (fd < 0)
        return {};
    QByteArray body;
    if (sendAll(fd, bytes.constData(), bytes.size()))
        body = readReply(fd);
    ::close(fd);
    return body;
}

// Milliseconds per request, the median of the rounds, straight, through
// the plain relay and through the facade in turns, so that a slower moment
// of the machine weighs on all alike.
struct Measure
{
    double directMs = 0;
    double relayMs = 0;
    double facadeMs = 0;
    bool ok = true;
};

Measure measure(quint16 node, quint16 relay, quint16 facade, const QByteArray &bytes, const QByteArray &expected,
                int rounds)
{
    Measure result;
    // A round each first, so that none pays for a cold start.
    result.ok = exchange(node, bytes) == expected && exchange(relay, bytes) == expected
        && exchange(facade, bytes) == expected;
    const auto through = [&](quint16 port) {
        return [&, port] { result.ok = exchange(port, bytes) == expected && result.ok; };
    };
    const auto [directMs, relayMs, facadeMs]
        = zarn_bench::medians(rounds, through(node), through(relay), through(facade));
    result.directMs = directMs;
    result.relayMs = relayMs;
    result.facadeMs = facadeMs;
    return result;
}

// The median of one kind of request through one server alone.
double latency(quint16 port, const QByteArray &bytes, const QByteArray &expected, int rounds, bool *ok)
{
    exchange(port, bytes);
    return zarn_bench::median(rounds, [&] { *ok = exchange(port, bytes) == expected && *ok; });
}

// Serves the requests of one connection, as long as the client keeps it
// open (HTTP/1.1), or one only when it asks for "Connection: close".
// get_blocks.bin echoes the body, get_outs.bin takes it and answers little,
// get_hashes.bin answers 2 MiB, json_rpc answers the identity reads.
void serveConnection(int fd, const QByteArray &large, std::vector<char> &buffer)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    qsizetype blank = 0;
    qsizetype total = 0;
    while (readMessage(fd, buffer, blank, total)) {
        const QByteArrayView received(buffer.data(), total);
        const QByteArrayView target = received.sliced(received.indexOf(' ') + 1);
        FakeRequest parsed;
        parsed.path = target.first(target.indexOf(' ')).sliced(1).toByteArray();
        parsed.body = received.sliced(blank + 4).toByteArray();
        QByteArray reply = smallReply;
        if (const auto identity = FakeDaemon::identity(parsed); identity && parsed.body.contains("zarn-node-identity"))
            reply = identity->body;
        else if (parsed.path == "get_blocks.bin")
            reply = parsed.body;
        else if (parsed.path == "get_outs.bin")
            reply = "ok";
        else if (parsed.path == "get_hashes.bin")
            reply = large;
        const bool closing = received.first(blank).toByteArray().toLower().contains("\r\nconnection: close");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(reply.size()) + (closing ? "\r\nConnection: close" : "") + "\r\n\r\n";
        if (!sendAll(fd, head.constData(), head.size()) || !sendAll(fd, reply.constData(), reply.size()))
            break;
        if (closing) {
            // Closed once the client has read the reply and closed its
            // end, so that closing never resets a reply on its way.
            ::shutdown(fd, SHUT_WR);
            pollfd wait{fd, POLLIN, 0};
            char rest[4096];
            while (::poll(&wait, 1, 1000) > 0 && ::recv(fd, rest, sizeof rest, 0) > 0) {
            }
            break;
        }
    }
    ::close(fd);
}

// A socket listening on a free loopback port, whose number it prints for
// the driver; -1 when there is none.
int listenAndTell()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    QTextStream(stdout) << ntohs(address.sin_port) << Qt::endl;
    return listener;
}

// The stand-in node: a few threads, each taking a connection and serving it
// to its end, with no hand-over between threads.
int runNode()
{
    const int listener = listenAndTell();
    if (listener < 0)
        return 1;

    const QByteArray large = largeBody();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([listener, &large] {
            std::vector<char> buffer(largeSize + 65536);
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd >= 0)
                    serveConnection(fd, large, buffer);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return 0;
}

// Copies what arrives on either connection to the other until both ends
// have closed.
void relayConnection(int client, quint16 node)
{
    const int upstream = connectTo(node, true);
    if (upstream < 0) {
        ::close(client);
        return;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> buffer(262144);
    pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    int open = 2;
    while (open > 0 && ::poll(ends, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || !(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const int other = i == 0 ? upstream : client;
            const ssize_t got = ::recv(ends[i].fd, buffer.data(), buffer.size(), 0);
            if (got <= 0 || !sendAll(other, buffer.data(), got)) {
                ::shutdown(other, SHUT_WR);
                ends[i].fd = -1;
                --open;
            }
        }
    }
    ::close(upstream);
    ::close(client);
}

// The plain relay to the stand-in node; prints its port.
int runRelay(quint16 node)
{
    const int listener = listenAndTell();
    if (listener < 0)
        return 1;
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd >= 0)
            std::thread(relayConnection, fd, node).detach();
    }
}

// The facade on the own-node route to the stand-in node; prints its port.
int runFacade(QCoreApplication &application, quint16 node)
{
    // The gateway is never used here; port 1 on the loopback answers nothing.
    NodeBridge bridge(QUrl(QStringLiteral("https://127.0.0.1:1/zarn/mainnet/wallet-node.php")), {});
    bridge.setLocalEndpoint(QStringLiteral("http://127.0.0.1:%1").arg(node));
    QEventLoop verified;
    QObject::connect(&bridge, &NodeBridge::routeChanged, &verified, [&] {
        if (!bridge.ownNode().isEmpty())
            verified.quit();
    });
    QTimer::singleShot(10000, &verified, &QEventLoop::quit);
    verified.exec();
    if (bridge.ownNode().isEmpty() || !bridge.start())
        return 1;
    QTextStream(stdout) << bridge.serverPort() << Qt::endl;
    return application.exec();
}

// A helper process of this program, and the port it printed.
struct Helper
{
    QProcess process;
    quint16 port = 0;

    bool start(const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process.waitForReadyRead(20000))
            return false;
        port = quint16(process.readLine().trimmed().toUInt());
        return port != 0;
    }
    ~Helper()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // Kibibytes of the peak resident memory (VmHWM) so far.
    qint64 peakKib() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }
};

// Opens `count` connections to the facade that never finish a request: with
// `announced` 0 they send nothing, else a header block announcing that many
// bytes and all of them but the last. Writes what the kernel takes without
// waiting, for up to a few seconds, then holds every connection open.
std::vector<int> crowd(quint16 port, int count, qsizetype announced)
{
    const QByteArray head = "POST /get_blocks.bin HTTP/1.1\r\nContent-Length: " + QByteArray::number(announced)
        + "\r\n\r\n";
    const QByteArray bytes = announced > 0 ? head + QByteArray(announced - 1, 'c') : QByteArray();
    std::vector<int> fds;
    std::vector<qsizetype> sent;
    for (int i = 0; i < count; ++i) {
        fds.push_back(connectTo(port, false));
        sent.push_back(0);
    }
    QElapsedTimer clock;
    clock.start();
    bool pending = !bytes.isEmpty();
    while (pending && clock.elapsed() < 5000) {
        pending = false;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] < 0 || sent[i] >= bytes.size())
                continue;
            const ssize_t n = ::send(fds[i], bytes.constData() + sent[i], bytes.size() - sent[i], MSG_NOSIGNAL);
            if (n > 0)
                sent[i] += n;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS && errno != ENOTCONN)
                sent[i] = bytes.size(); // dropped by the facade
            pending = pending || sent[i] < bytes.size();
        }
        ::usleep(2000);
    }
    return fds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.value(1) == QLatin1String("node"))
        return runNode();
    if (arguments.value(1) == QLatin1String("relay"))
        return runRelay(quint16(arguments.value(2).toUInt()));
    if (arguments.value(1) == QLatin1String("facade"))
        return runFacade(application, quint16(arguments.value(2).toUInt()));

    const int largeRounds = arguments.size() > 1 ? arguments.at(1).toInt() : 50;
    const int smallRounds = arguments.size() > 2 ? arguments.at(2).toInt() : 1000;
    const int crowding = arguments.size() > 3 ? arguments.at(3).toInt() : 500;
    QTextStream out(stdout);

    Helper node;
    if (!node.start({QStringLiteral("node")})) {
        out << "The stand-in node did not start.\n";
        return 1;
    }
    bool ok = true;
    {
        Helper facade;
        if (!facade.start({QStringLiteral("facade"), QString::number(node.port)})) {
            out << "The facade did not take the stand-in node as its own node.\n";
            return 1;
        }
        Helper relay;
        if (!relay.start({QStringLiteral("relay"), QString::number(node.port)})) {
            out << "The plain relay did not start.\n";
            return 1;
        }
        const auto measured = [&](const QByteArray &bytes, const QByteArray &expected, int rounds) {
            return measure(node.port, relay.port, facade.port, bytes, expected, rounds);
        };
        const QByteArray large = largeBody();
        const Measure bulk = measured(request("/get_blocks.bin", large), large, largeRounds);
        const Measure upload = measured(request("/get_outs.bin", large), "ok", largeRounds);
        const Measure download = measured(request("/get_hashes.bin", "x"), large, largeRounds);
        const Measure chatty = measured(request("/json_rpc", smallRequest), smallReply, smallRounds);
        ok = bulk.ok && upload.ok && download.ok && chatty.ok;

        out << "Daemon facade, own-node route, 127.0.0.1, one connection per request, " << largeRounds
            << " rounds of each 2 MiB workload, " << smallRounds << " small requests\n";
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(QStringLiteral("workload"), -36)
                   .arg(QStringLiteral("direct"), 11)
                   .arg(QStringLiteral("facade"), 11)
                   .arg(QStringLiteral("added"), 11)
                   .arg(QStringLiteral("throughput"), 11)
                   .arg(QStringLiteral("relay"), 11)
                   .arg(QStringLiteral("relay thr."), 11);
        auto row = [&out](const QString &name, const Measure &measure) {
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(name, -36)
                       .arg(QString::number(measure.directMs, 'f', 3) + QStringLiteral(" ms"), 11)
                       .arg(QString::number(measure.facadeMs, 'f', 3) + QStringLiteral(" ms"), 11)
                       .arg(QString::number(measure.facadeMs - measure.directMs, 'f', 3) + QStringLiteral(" ms"), 11)
                       .arg(QString::number(measure.directMs / measure.facadeMs, 'f', 3), 11)
                       .arg(QString::number(measure.relayMs, 'f', 3) + QStringLiteral(" ms"), 11)
                       .arg(QString::number(measure.directMs / measure.relayMs, 'f', 3), 11);
        };
        row(QStringLiteral("2 MiB request, 2 MiB reply"), bulk);
        row(QStringLiteral("2 MiB request, short reply"), upload);
        row(QStringLiteral("short request, 2 MiB reply"), download);
        row(QStringLiteral("46-byte JSON-RPC request"), chatty);
        out << "median milliseconds per request; added: facade minus direct; throughput: direct time over facade "
               "time (1 = as fast as the node alone); relay, relay thr.: the same through the plain relay, what any "
               "relay between the two costs here\n\n";
    }

    // Crowding: a fresh facade each time, so that its peak memory is this
    // load's alone.
    out << "Daemon facade crowded by " << crowding << " local clients that never finish a request; "
        << smallRounds / 4 << " small requests each way\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("clients"), -36)
               .arg(QStringLiteral("alone"), 11)
               .arg(QStringLiteral("crowded"), 11)
               .arg(QStringLiteral("ratio"), 11)
               .arg(QStringLiteral("peak memory"), 14);
    for (const qsizetype announced : {qsizetype(0), qsizetype(largeSize)}) {
        Helper facade;
        if (!facade.start({QStringLiteral("facade"), QString::number(node.port)})) {
            out << "The facade did not start.\n";
            return 1;
        }
        const QByteArray bytes = request("/json_rpc", smallRequest);
        const double alone = latency(facade.port, bytes, smallReply, smallRounds / 4, &ok);
        const qint64 before = facade.peakKib();
        const std::vector<int> held = crowd(facade.port, crowding, announced);
        const double crowded = latency(facade.port, bytes, smallReply, smallRounds / 4, &ok);
        const qint64 peak = facade.peakKib();
        for (const int fd : held)
            ::close(fd);
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(announced == 0 ? QStringLiteral("idle, nothing sent")
                                       : QStringLiteral("each holding 2 MiB - 1 of a 2 MiB request"),
                        -36)
                   .arg(QString::number(alone, 'f', 3) + QStringLiteral(" ms"), 11)
                   .arg(QString::number(crowded, 'f', 3) + QStringLiteral(" ms"), 11)
                   .arg(QString::number(crowded / alone, 'f', 2), 11)
                   .arg(QString::number(peak / 1024.0, 'f', 1) + QStringLiteral(" MiB"), 14);
        out << QStringLiteral("%1 peak before the crowd: %2 MiB\n")
                   .arg(QString(), -36)
                   .arg(QString::number(before / 1024.0, 'f', 1));
    }
    out << "alone, crowded: median milliseconds of a 46-byte JSON-RPC request; ratio: crowded over alone; peak "
           "memory: the facade process's VmHWM\n";
    if (!ok) {
        out << "Some replies differed from what was expected.\n";
        return 1;
    }
    return 0;
}
