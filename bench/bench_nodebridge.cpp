// What the daemon facade costs the wallet RPC child, and what it holds while
// many local clients crowd it. Three processes, so that no event loop is
// shared: this driver plays the clients; a stand-in node (this program
// started as "node": a small blocking HTTP server, a thread a connection)
// answers; the facade (this program started as "facade <node port>":
// NodeBridge on the own-node route to that node) sits between them. Every
// request goes straight to the node and through the facade in turns, so
// the baseline is the same node, in the same run. A fourth process (this
// program started as "relay <node port>") shows what any relay between the
// two costs on this machine: it copies the bytes of each connection to the
// node and back, blocking reads and writes on a thread of its own, with
// no checks; the facade is measured against it too. Two general-purpose
// reverse proxies, haproxy and nginx, each on one thread and keeping
// connections alive to the client and to the node, are the baselines the
// facade is held to; each is started by the benchmark when it is installed
// (its configuration written to a temporary folder, listening on 127.0.0.1
// only) and left out with a line saying so when it is not. Each runs in two
// configurations at once, and on every row the faster of the two counts,
// so that no proxy is held back by a setting that suits another workload.
// The same proxies on four threads are a reference for the crowded row
// only: the facade serves on one I/O thread.
//
// Every client keeps its connection for the next request whenever the
// server lets it (a reply without "Connection: close"), as an HTTP/1.1
// client does. The servers between client and node are started afresh for
// each of several epochs (the node stays), and each figure is the median of
// the epochs': where the system places a server's thread for its life
// weighs on one epoch, not on the whole run.
//
//     build/bin/bench_nodebridge [rounds of each 2 MiB workload] [small requests] [crowding clients]
//                                [seconds of each parallel round] [epochs] [parallel rounds an epoch]
//
// With ZARN_BENCH_EARLIER_FACADE naming the bench_nodebridge of another
// build (an earlier commit's, say), that build's facade runs beside this
// one's as the column "earlier", in the same turns, and a last table gives
// this facade's throughput over the earlier one's on every row.

#include "benchclock.h"
#include "configuredserver.h"
#include "facade/nodebridge.h"
#include "fakedaemon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <numeric>
#include <optional>
#include <random>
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
    // A proxy configuration that cannot carry a workload may also never
    // answer: the read gives up, and the configuration counts as not fit.
    const timeval patience{20, 0};
    if (blocking)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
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
// Content-Length, or false. `blank` is where its header block ends;
// `closing` tells whether the header block says "Connection: close".
bool readMessage(int fd, std::vector<char> &buffer, qsizetype &blank, qsizetype &total, bool *closing = nullptr)
{
    qsizetype size = 0;
    blank = -1;
    total = -1;
    if (buffer.empty())
        buffer.resize(65536);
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
        if (closing)
            *closing = head.contains("\r\nconnection: close");
        if (total > qsizetype(buffer.size()))
            buffer.resize(total);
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

// One client of one server: sends each request on the connection it kept
// from the last one, when the server kept it open, else on a new one.
class KeptClient
{
public:
    explicit KeptClient(quint16 port)
        : port(port)
    {
    }
    KeptClient(const KeptClient &) = delete;
    KeptClient &operator=(const KeptClient &) = delete;
    ~KeptClient() { drop(); }

    // The body of the reply, or an empty array.
    QByteArray exchange(const QByteArray &bytes)
    {
        // A kept connection the server has meanwhile closed fails at once:
        // one more try, on a new connection.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool reused = fd >= 0;
            if (fd < 0)
                fd = connectTo(port, true);
            if (fd < 0)
                return {};
            qsizetype blank = 0;
            qsizetype total = 0;
            bool closing = true;
            if (sendAll(fd, bytes.constData(), bytes.size()) && readMessage(fd, buffer, blank, total, &closing)) {
                QByteArray body(buffer.data() + blank + 4, total - blank - 4);
                if (closing)
                    drop();
                return body;
            }
            drop();
            if (!reused)
                return {};
        }
        return {};
    }

private:
    void drop()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    quint16 port;
    int fd = -1;
    std::vector<char> buffer;
};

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

// The order in which the servers take their turns, shuffled afresh for
// every round. Rotating one fixed order would only change which server goes
// first: each would still always come right after the same one, and pay
// for what that one leaves behind while the next request runs (the relay's
// and the stand-in node's threads of a connection just closed end then).
// The seed is fixed, so that every run takes the same turns.
class TurnOrder
{
public:
    explicit TurnOrder(size_t servers)
        : order(servers)
    {
        std::iota(order.begin(), order.end(), size_t(0));
    }
    const std::vector<size_t> &next()
    {
        std::shuffle(order.begin(), order.end(), random);
        return order;
    }

private:
    std::vector<size_t> order;
    std::mt19937 random{20261218};
};

// A server the clients are measured against, and the port it listens on.
// `program` names the proxy a server is a configuration of, empty for the
// others; `threads` are a proxy's threads or worker processes.
struct Server
{
    QString name;
    quint16 port = 0;
    QString program;
    int threads = 1;
};

// Milliseconds per request through each server, the median of rounds in
// which the servers take turns, so that a slower moment of the machine
// weighs on all alike; the turns of each round in an order of their own
// (TurnOrder), so that none always follows the same one. `kept`: each
// server's client keeps its connection between requests where the server
// allows it; else every request comes on a new connection. `ok`: for each
// server, whether every reply was the one expected.
struct Measure
{
    std::vector<double> ms;
    std::vector<bool> ok;
};

Measure measure(const std::vector<Server> &servers, const QByteArray &bytes, const QByteArray &expected, int rounds,
                bool kept)
{
    Measure result;
    result.ok.assign(servers.size(), true);
    std::vector<std::unique_ptr<KeptClient>> clients;
    for (const Server &server : servers)
        clients.push_back(std::make_unique<KeptClient>(server.port));
    const auto once = [&](size_t index) {
        const QByteArray reply = kept ? clients[index]->exchange(bytes) : exchange(servers[index].port, bytes);
        result.ok[index] = reply == expected && result.ok[index];
    };
    // A round each first, so that none pays for a cold start.
    for (size_t index = 0; index < servers.size(); ++index)
        once(index);
    std::vector<std::vector<double>> times(servers.size());
    QElapsedTimer clock;
    TurnOrder turns(servers.size());
    for (int round = 0; round < rounds; ++round) {
        for (const size_t index : turns.next()) {
            clock.start();
            once(index);
            times[index].push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    for (std::vector<double> &figures : times)
        result.ms.push_back(zarn_bench::median(std::move(figures)));
    return result;
}

// Requests a second that the clients, each on a thread of its own and on
// the connection it kept from the rounds before, get through one server
// together during `seconds`.
double parallelRate(const std::vector<std::unique_ptr<KeptClient>> &clients, const QByteArray &bytes,
                    const QByteArray &expected, double seconds, bool *ok)
{
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<qint64> served{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (const std::unique_ptr<KeptClient> &kept : clients) {
        threads.emplace_back([&, client = kept.get()] {
            while (!go.load())
                std::this_thread::yield();
            qint64 count = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                if (client->exchange(bytes) != expected) {
                    wrong = true;
                    break;
                }
                ++count;
            }
            served += count;
        });
    }
    QElapsedTimer clock;
    clock.start();
    go = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(qint64(seconds * 1000)));
    stop = true;
    for (std::thread &thread : threads)
        thread.join();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    if (wrong)
        *ok = false;
    return double(served.load()) / elapsed;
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

// The stand-in node: a thread for each connection, serving it to its end,
// so that any number of clients and proxies may keep connections open.
int runNode()
{
    const int listener = listenAndTell();
    if (listener < 0)
        return 1;

    static const QByteArray large = largeBody();
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd >= 0) {
            std::thread([fd] {
                std::vector<char> buffer;
                serveConnection(fd, large, buffer);
            }).detach();
        }
    }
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

    // `program`: another build of this benchmark; empty, this one.
    bool start(const QStringList &arguments, const QString &program = QString())
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program, arguments);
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

// The load average of the last minute, as the system reports it.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

// One way of running a general-purpose reverse proxy. Each proxy has two
// configurations, and the one that does better on a workload counts for it,
// since no one setting suits every workload: haproxy with its default
// 16 KiB buffers, which carry 2 MiB bodies as they stream, or with 64 KiB
// ones (tune.bufsize 65536), fewer turns for a large body but a slower rate
// of small requests; nginx passing bodies on as they come (proxy_buffering
// and proxy_request_buffering off), or taking whole ones into memory first.
struct ProxySetup
{
    QString program; // "haproxy" or "nginx"
    bool alternative = false; // haproxy: 64 KiB buffers; nginx: whole bodies buffered
    int threads = 1; // haproxy's threads, nginx's worker processes

    QString column() const
    {
        if (program == QLatin1String("haproxy"))
            return alternative ? QStringLiteral("haproxy 64k") : QStringLiteral("haproxy 16k");
        return alternative ? QStringLiteral("nginx buffer") : QStringLiteral("nginx stream");
    }
};

// A general-purpose reverse proxy to the stand-in node, started from a
// configuration in a folder of its own, keeping connections alive to its
// clients and to the node.
struct Proxy
{
    zarn_bench::ConfiguredServer server;

    Proxy(const ProxySetup &setup, quint16 node)
        : server(setup.program)
    {
        if (!server.missing.isEmpty())
            return;
        QStringList arguments;
        QByteArray configuration;
        const QByteArray at = "127.0.0.1:" + QByteArray::number(server.port);
        const QByteArray upstream = "127.0.0.1:" + QByteArray::number(node);
        const QByteArray dir = server.folder.path().toLocal8Bit();
        const QByteArray threads = QByteArray::number(setup.threads);
        if (setup.program == QLatin1String("haproxy")) {
            configuration = "global\n  nbthread " + threads + "\n  maxconn 4096\n"
                + (setup.alternative ? "  tune.bufsize 65536\n" : "")
                + "defaults\n  mode http\n  option http-keep-alive\n  http-reuse always\n"
                  "  timeout connect 5s\n  timeout client 35s\n  timeout server 35s\n"
                  "  timeout http-keep-alive 35s\n"
                  "frontend facade\n  bind "
                + at + "\n  default_backend node\nbackend node\n  server node " + upstream + "\n";
            arguments = {QStringLiteral("-db"), QStringLiteral("-f"), server.configurationFile()};
        } else {
            // Without a master, nginx runs one worker whatever the count; with
            // several, reuseport lets the kernel share the connections out
            // among them instead of whichever worker wakes first.
            const bool workers = setup.threads > 1;
            const QByteArray bodies = setup.alternative ? ""
                                                        : "      proxy_buffering off;\n"
                                                          "      proxy_request_buffering off;\n"
                                                          "      client_body_buffer_size 64k;\n";
            configuration = "daemon off;\nmaster_process " + QByteArray(workers ? "on" : "off")
                + ";\nworker_processes " + threads + ";\npid " + dir + "/nginx.pid;\nerror_log " + dir
                + "/error.log;\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n"
                  "  client_body_temp_path "
                + dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n  fastcgi_temp_path " + dir
                + "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir
                + "/scgi;\n  upstream node { server " + upstream + "; keepalive 128; }\n  server {\n    listen " + at
                + (workers ? " reuseport" : "")
                + ";\n    keepalive_requests 1000000;\n    keepalive_timeout 35s;\n"
                  "    client_max_body_size 4m;\n    client_body_buffer_size 4m;\n"
                  "    location / {\n      proxy_pass http://node;\n      proxy_http_version 1.1;\n"
                  "      proxy_set_header Connection \"\";\n      proxy_buffer_size 64k;\n"
                  "      proxy_buffers 64 64k;\n      proxy_busy_buffers_size 128k;\n"
                + bodies + "    }\n  }\n}\n";
            arguments = {QStringLiteral("-e"), server.folder.filePath(QStringLiteral("error.log")),
                         QStringLiteral("-p"), server.folder.path(),
                         QStringLiteral("-c"), server.configurationFile()};
        }
        server.start(configuration, arguments);
    }
};

// One row of the table: a figure for each column, none where the row does
// not run that server, NaN where a proxy configuration gave wrong replies.
struct TableRow
{
    QString name;
    bool rate = false; // requests a second, more being better; else milliseconds a request
    bool reference = false; // shown, but not held to the goal
    std::vector<std::optional<double>> values;
};

// Prints the table: for each proxy, the configuration that counts on a row
// (the faster that carried the workload) marked with *, then the facade's
// throughput over each proxy's and over the best proxy's. `columns` from
// facadeIndex + 1 on are the proxies' configurations. Returns the rows,
// reference rows aside, on which the facade is slower than the best proxy.
// A figure of `row` as the tables show it: n/a for a configuration that
// gave wrong replies.
QString figureText(const TableRow &row, double figure)
{
    return qIsNaN(figure) ? QStringLiteral("n/a")
        : row.rate        ? QString::number(figure, 'f', 0) + QStringLiteral("/s")
                          : QString::number(figure, 'f', 3) + QStringLiteral(" ms");
}

QStringList printTable(QTextStream &out, const std::vector<Server> &columns, size_t facadeIndex,
                       const std::vector<TableRow> &rows)
{
    QStringList programs;
    for (size_t column = facadeIndex + 1; column < columns.size(); ++column) {
        if (!programs.contains(columns[column].program))
            programs.append(columns[column].program);
    }
    QString header = QStringLiteral("%1").arg(QStringLiteral("workload"), -34);
    for (const Server &column : columns)
        header += QStringLiteral(" %1").arg(column.name + QLatin1Char(' '), 14);
    for (const QString &program : std::as_const(programs))
        header += QStringLiteral(" %1").arg(QStringLiteral("vs ") + program, 10);
    if (!programs.isEmpty())
        header += QStringLiteral(" %1").arg(QStringLiteral("vs best"), 10);
    out << header << "\n";

    QStringList shortfalls;
    for (const TableRow &row : rows) {
        const auto usable = [&](size_t column) {
            return column < row.values.size() && row.values[column] && !qIsNaN(*row.values[column]);
        };
        // Throughput of the facade over that of the figure (1 = as fast).
        const auto versus = [&](double figure) {
            const double facade = usable(facadeIndex) ? *row.values[facadeIndex] : qQNaN();
            return row.rate ? facade / figure : figure / facade;
        };
        std::vector<bool> counted(columns.size(), false);
        std::vector<double> ratios;
        for (const QString &program : std::as_const(programs)) {
            std::optional<size_t> best;
            for (size_t column = facadeIndex + 1; column < columns.size(); ++column) {
                if (columns[column].program != program || !usable(column))
                    continue;
                const double figure = *row.values[column];
                if (!best || (row.rate ? figure > *row.values[*best] : figure < *row.values[*best]))
                    best = column;
            }
            if (best)
                counted[*best] = true;
            ratios.push_back(best ? versus(*row.values[*best]) : qQNaN());
        }
        double lowest = qQNaN();
        for (const double ratio : ratios) {
            if (!qIsNaN(ratio) && (qIsNaN(lowest) || ratio < lowest))
                lowest = ratio;
        }

        QString line = QStringLiteral("%1").arg(row.name, -34);
        for (size_t column = 0; column < columns.size(); ++column) {
            QString cell;
            if (column < row.values.size() && row.values[column])
                cell = figureText(row, *row.values[column]);
            line += QStringLiteral(" %1").arg(cell + QLatin1Char(counted[column] ? '*' : ' '), 14);
        }
        const auto ratioCell = [](double ratio) {
            const QString text = qIsNaN(ratio) ? QStringLiteral("n/a") : QString::number(ratio, 'f', 3);
            return QStringLiteral(" %1").arg(text, 10);
        };
        for (const double ratio : ratios)
            line += ratioCell(ratio);
        if (!programs.isEmpty())
            line += ratioCell(lowest);
        out << line << "\n";
        if (!row.reference && !qIsNaN(lowest) && lowest < 1.0)
            shortfalls.append(row.name + QStringLiteral(" (") + QString::number(lowest, 'f', 3) + QLatin1Char(')'));
    }
    return shortfalls;
}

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

    // One 2 MiB exchange takes up to a quarter more or less time than the
    // next on this loopback: 40 rounds an epoch give a median that holds
    // from run to run, where 10 did not.
    const int largeRounds = arguments.size() > 1 ? arguments.at(1).toInt() : 200;
    const int smallRounds = arguments.size() > 2 ? arguments.at(2).toInt() : 1000;
    const int crowding = arguments.size() > 3 ? arguments.at(3).toInt() : 500;
    // Rounds of a quarter second, each server's turn coming again and again,
    // where one round of a second per server let a swing of the machine's
    // load land on one server alone.
    const double parallelSeconds = arguments.size() > 4 ? arguments.at(4).toDouble() : 0.25;
    const int epochs = std::max(1, arguments.size() > 5 ? arguments.at(5).toInt() : 5);
    const int parallelRounds = std::max(1, arguments.size() > 6 ? arguments.at(6).toInt() : 4);
    QTextStream out(stdout);
    QElapsedTimer whole;
    whole.start();

    Helper node;
    if (!node.start({QStringLiteral("node")})) {
        out << "The stand-in node did not start.\n";
        return 1;
    }
    bool ok = true;
    {
        // Each epoch starts every server afresh, so that where the system
        // happens to place a server's thread (next to which other one, on
        // which core) weighs on each server's figure once per epoch instead
        // of for the whole run; a server's figure is the median of its
        // epochs' figures.
        const QByteArray large = largeBody();
        const QByteArray small = request("/json_rpc", smallRequest);
        struct Workload
        {
            QString name;
            QByteArray bytes;
            QByteArray expected;
            int rounds;
            bool kept;
        };
        const std::vector<Workload> workloads{
            {QStringLiteral("2 MiB request, 2 MiB reply"), request("/get_blocks.bin", large), large, largeRounds, true},
            {QStringLiteral("2 MiB request, short reply"), request("/get_outs.bin", large), "ok", largeRounds, true},
            {QStringLiteral("short request, 2 MiB reply"), request("/get_hashes.bin", "x"), large, largeRounds, true},
            {QStringLiteral("46-byte request, kept connection"), small, smallReply, smallRounds, true},
            {QStringLiteral("46-byte request, new connection"), small, smallReply, smallRounds, false},
        };
        constexpr int parallelClients = 64;
        constexpr int referenceThreads = 4;
        // Every proxy in both configurations, first on one thread, then on
        // four for the reference row.
        std::vector<ProxySetup> setups;
        for (const int threads : {1, referenceThreads}) {
            for (const QString &program : {QStringLiteral("haproxy"), QStringLiteral("nginx")}) {
                for (const bool alternative : {false, true})
                    setups.push_back({program, alternative, threads});
            }
        }
        std::vector<Server> servers; // as started in the first epoch
        QStringList leftOut;
        // [workload][server]: the figure of each epoch, and whether every
        // reply was right; the last workload is the parallel one.
        std::vector<std::vector<std::vector<double>>> figures(workloads.size() + 1);
        std::vector<std::vector<bool>> right(workloads.size() + 1);
        const size_t parallel = workloads.size();
        const QString earlierProgram = qEnvironmentVariable("ZARN_BENCH_EARLIER_FACADE");
        for (int epoch = 0; epoch < epochs; ++epoch) {
            Helper facade;
            if (!facade.start({QStringLiteral("facade"), QString::number(node.port)})) {
                out << "The facade did not take the stand-in node as its own node.\n";
                return 1;
            }
            Helper earlier;
            if (!earlierProgram.isEmpty()
                && !earlier.start({QStringLiteral("facade"), QString::number(node.port)}, earlierProgram)) {
                out << "The earlier build's facade did not start.\n";
                return 1;
            }
            Helper relay;
            if (!relay.start({QStringLiteral("relay"), QString::number(node.port)})) {
                out << "The plain relay did not start.\n";
                return 1;
            }
            std::vector<Server> started{{QStringLiteral("direct"), node.port, {}, 1},
                                        {QStringLiteral("relay"), relay.port, {}, 1}};
            if (!earlierProgram.isEmpty())
                started.push_back({QStringLiteral("earlier"), earlier.port, {}, 1});
            started.push_back({QStringLiteral("facade"), facade.port, {}, 1});
            std::vector<std::unique_ptr<Proxy>> proxies;
            for (const ProxySetup &setup : setups) {
                auto proxy = std::make_unique<Proxy>(setup, node.port);
                if (!proxy->server.missing.isEmpty()) {
                    if (epoch == 0 && !leftOut.contains(proxy->server.missing)) {
                        leftOut.append(proxy->server.missing);
                        out << "Left out: " << proxy->server.missing << ".\n";
                    }
                    continue;
                }
                started.push_back({setup.column(), proxy->server.port, setup.program, setup.threads});
                proxies.push_back(std::move(proxy));
            }
            const auto sameServers = [](const std::vector<Server> &one, const std::vector<Server> &other) {
                return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                                  [](const Server &a, const Server &b) {
                                      return a.name == b.name && a.threads == b.threads;
                                  });
            };
            if (epoch == 0) {
                servers = started;
                for (size_t row = 0; row < figures.size(); ++row) {
                    figures[row].resize(servers.size());
                    right[row].assign(servers.size(), true);
                }
            } else if (!sameServers(started, servers)) {
                out << "The servers started in one epoch differ from those of the first.\n";
                return 1;
            }
            // One request at a time: the one-thread servers only.
            std::vector<Server> single;
            std::vector<size_t> singleIndex;
            for (size_t index = 0; index < started.size(); ++index) {
                if (started[index].threads == 1) {
                    single.push_back(started[index]);
                    singleIndex.push_back(index);
                }
            }
            for (size_t row = 0; row < workloads.size(); ++row) {
                const Workload &workload = workloads[row];
                const Measure measured = measure(single, workload.bytes, workload.expected,
                                                 std::max(1, workload.rounds / epochs), workload.kept);
                for (size_t turn = 0; turn < single.size(); ++turn) {
                    figures[row][singleIndex[turn]].push_back(measured.ms[turn]);
                    right[row][singleIndex[turn]] = right[row][singleIndex[turn]] && measured.ok[turn];
                }
            }
            // Many clients at once, on every server, each client on the
            // connection it made and checked before the rounds. The servers
            // take turns a round at a time, each round starting with the
            // next server.
            std::vector<std::vector<std::unique_ptr<KeptClient>>> clients(started.size());
            for (size_t index = 0; index < started.size(); ++index) {
                for (int i = 0; i < parallelClients; ++i) {
                    clients[index].push_back(std::make_unique<KeptClient>(started[index].port));
                    right[parallel][index] = clients[index].back()->exchange(small) == smallReply
                        && right[parallel][index];
                }
            }
            std::vector<std::vector<double>> rates(started.size());
            for (int round = 0; round < parallelRounds; ++round) {
                for (size_t turn = 0; turn < started.size(); ++turn) {
                    const size_t index = (turn + size_t(round)) % started.size();
                    bool fine = true;
                    rates[index].push_back(parallelRate(clients[index], small, smallReply, parallelSeconds, &fine));
                    right[parallel][index] = right[parallel][index] && fine;
                }
            }
            for (size_t index = 0; index < started.size(); ++index)
                figures[parallel][index].push_back(zarn_bench::median(std::move(rates[index])));
        }

        // The servers that are no proxy must answer right on every row; a
        // proxy configuration that did not is not fit for that row.
        const size_t facadeIndex = earlierProgram.isEmpty() ? 2 : 3;
        for (size_t row = 0; row < right.size(); ++row) {
            for (size_t index = 0; index <= facadeIndex; ++index)
                ok = ok && right[row][index];
        }
        // The columns: the servers on one thread; the reference row puts
        // the four-thread proxies under the same configuration's column.
        std::vector<Server> columns;
        std::vector<size_t> columnIndex;
        for (size_t index = 0; index < servers.size(); ++index) {
            if (servers[index].threads == 1) {
                columns.push_back(servers[index]);
                columnIndex.push_back(index);
            }
        }
        const auto figureOf = [&](size_t row, size_t index) {
            return right[row][index] ? zarn_bench::median(figures[row][index]) : qQNaN();
        };
        std::vector<TableRow> table;
        for (size_t row = 0; row <= parallel; ++row) {
            TableRow line{row < parallel ? workloads[row].name
                                         : QStringLiteral("%1 clients, 46-byte requests").arg(parallelClients),
                          row == parallel, false, {}};
            for (const size_t index : columnIndex)
                line.values.push_back(figureOf(row, index));
            table.push_back(line);
        }
        TableRow reference{
            QStringLiteral("reference: %1 clients, %2 threads").arg(parallelClients).arg(referenceThreads), true, true,
            std::vector<std::optional<double>>(columns.size())};
        reference.values[facadeIndex] = figureOf(parallel, facadeIndex);
        if (!earlierProgram.isEmpty())
            reference.values[facadeIndex - 1] = figureOf(parallel, facadeIndex - 1);
        for (size_t index = facadeIndex + 1; index < servers.size(); ++index) {
            if (servers[index].threads != referenceThreads)
                continue;
            for (size_t column = facadeIndex + 1; column < columns.size(); ++column) {
                if (columns[column].name == servers[index].name)
                    reference.values[column] = figureOf(parallel, index);
            }
        }
        table.push_back(reference);

        out << "Daemon facade, own-node route, 127.0.0.1, " << largeRounds << " rounds of each 2 MiB workload, "
            << smallRounds << " small requests, in " << epochs << " epochs; load average " << loadAverage() << "\n";
        const QStringList shortfalls = printTable(out, columns, facadeIndex, table);
        out << "median milliseconds per request (the " << parallelClients
            << "-client rows: requests a second of that many clients at once, " << parallelRounds << " rounds of "
            << parallelSeconds
            << " s an epoch); each server's figure is the median of its epochs, each epoch's the median of its "
               "rounds, in which the servers take turns; each client keeps its connection where the server allows "
               "it, except in the \"new connection\" row. relay: a plain byte relay, no checks. haproxy 16k: haproxy "
               "on one thread with its default buffers; haproxy 64k: with tune.bufsize 65536; nginx stream: nginx, "
               "one worker, bodies passed on as they come (proxy_buffering, proxy_request_buffering off); nginx "
               "buffer: whole bodies buffered in memory. *: the configuration that counts for its proxy on the row, "
               "the faster; n/a: some replies through that configuration were wrong. vs <proxy>: the facade's "
               "throughput over that of the proxy's counted configuration (1 = as fast); vs best: over the best "
               "one-thread proxy's.\n"
            << "The last row is a reference, not a goal: haproxy on " << referenceThreads << " threads and nginx on "
            << referenceThreads
            << " workers, each in both configurations, against the facade's one I/O thread, which reaches only a "
               "part of their rate with this many clients at once; the wallet RPC child sends its requests mostly "
               "one at a time, which one thread serves.\n";
        if (!earlierProgram.isEmpty()) {
            out << "\nThis facade against the earlier build's (" << earlierProgram << "), same turns\n";
            out << QStringLiteral("%1 %2 %3 %4\n")
                       .arg(QStringLiteral("workload"), -44)
                       .arg(QStringLiteral("earlier"), 12)
                       .arg(QStringLiteral("facade"), 12)
                       .arg(QStringLiteral("ratio"), 8);
            for (const TableRow &row : table) {
                if (row.reference)
                    continue;
                const double before = row.values[facadeIndex - 1].value_or(qQNaN());
                const double after = row.values[facadeIndex].value_or(qQNaN());
                out << QStringLiteral("%1 %2 %3 %4\n")
                           .arg(row.name, -44)
                           .arg(figureText(row, before), 12)
                           .arg(figureText(row, after), 12)
                           .arg(QString::number(row.rate ? after / before : before / after, 'f', 3), 8);
            }
            out << "ratio: this facade's throughput over the earlier one's (1 = as fast)\n";
        }
        if (columns.size() <= facadeIndex + 1)
            out << "Goal: not checked, no proxy was measured.\n";
        else if (shortfalls.isEmpty())
            out << "Goal met: the facade at least as fast as the best one-thread proxy (vs best >= 1.0) on every "
                   "row.\n";
        else
            out << "Goal not met: the facade slower than the best one-thread proxy on: "
                << shortfalls.join(QStringLiteral("; ")) << ".\n";
        out << "\n";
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
    out << "The benchmark took " << qRound(whole.elapsed() / 1000.0) << " s.\n";
    if (!ok) {
        out << "Some replies differed from what was expected.\n";
        return 1;
    }
    return 0;
}
