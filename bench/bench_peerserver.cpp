// What share of a good client's requests the community peer server answers
// while others crowd it, against the same client alone in the same run, and
// how long the event loop the server shares with the window stalled.
// The server (the peer component with sharing on, over a canned local node,
// a fresh one for each measurement) runs on this process's event loop; the
// clients are threads with non-blocking sockets and a deadline on every
// wait, each bound to a loopback address, since the server tells its
// clients apart by address (every 127.x.y.z is the loopback interface):
// - the good client (127.0.0.1) asks for the tip, reads the answer, pauses
//   250 ms and asks again;
// - slow-head clients send a request head a byte a second, slow-body clients
//   a whole POST head and then its body a byte a second; both reconnect at
//   once whenever the server closes them;
// - repeating clients ask for the tip as fast as they can.
// The crowd comes from 127.0.0.2 onwards, spread evenly over its addresses.
// Rounds interleave the rows; the figures are their sums.
//
//     build/bin/bench_peerserver [seconds per row and round] [rounds]
//
// The whole run is bounded: a watchdog ends the process when it overruns.

#include "fakedaemon.h"
#include "zarnpeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTextStream>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const QByteArray tipRequest = "GET /?action=tip HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
// Never ends: the blank line is never sent.
const QByteArray endlessHead = "GET /?action=tip HTTP/1.1\r\nX-Padding: ";
const QByteArray bodyHead = "POST /?action=submit HTTP/1.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: 4096\r\n\r\n";

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Closes without a TIME_WAIT left behind: the crowd opens connections by the
// ten thousand, and a loopback full of them makes every connect search long
// for a free port.
void drop(int fd)
{
    linger off { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    ::close(fd);
}

// A connection from `source` to 127.0.0.1:port within `timeoutMs`, or -1.
// The socket stays non-blocking.
int connectFrom(const std::string &source, int port, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
#ifdef IP_BIND_ADDRESS_NO_PORT
    // The port is chosen at connect, for the whole address pair.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
#endif
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        drop(fd);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        pollfd watch { fd, POLLOUT, 0 };
        int error = 0;
        socklen_t length = sizeof error;
        if (errno != EINPROGRESS || ::poll(&watch, 1, timeoutMs) != 1
            || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            drop(fd);
            return -1;
        }
    }
    return fd;
}

// Sends all of `bytes` before `deadline`.
bool sendAll(int fd, const QByteArray &bytes, Clock::time_point deadline)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd watch { fd, POLLOUT, 0 };
        if (::poll(&watch, 1, millisecondsLeft(deadline)) != 1)
            return false;
    }
    return true;
}

// Asks for the tip and reads until the server closes, all within 10 s; true
// on a 200 answer.
bool ask(const std::string &source, int port)
{
    const Clock::time_point deadline = Clock::now() + milliseconds(10000);
    const int fd = connectFrom(source, port, 3000);
    if (fd < 0)
        return false;
    QByteArray answer;
    if (sendAll(fd, tipRequest, deadline)) {
        char buffer[4096];
        for (;;) {
            pollfd watch { fd, POLLIN, 0 };
            if (::poll(&watch, 1, millisecondsLeft(deadline)) != 1)
                break;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, got);
        }
    }
    drop(fd);
    return answer.startsWith("HTTP/1.1 200 ");
}

enum class Kind { Alone, SlowHead, SlowBody, Repeat };

struct Row
{
    const char *name;
    Kind kind;
    int clients;
    int addresses;
};

// A slow client: `head` at once, then a byte of `drip` a second, again on a
// new connection whenever the server closes this one.
void slowClient(
    const std::string &source, int port, const QByteArray &head, const QByteArray &drip, const std::atomic<bool> &stop)
{
    while (!stop) {
        const int fd = connectFrom(source, port, 1000);
        if (fd < 0) {
            std::this_thread::sleep_for(milliseconds(10));
            continue;
        }
        bool open = sendAll(fd, head, Clock::now() + milliseconds(1000));
        for (qsizetype sent = 0; open && !stop;) {
            pollfd watch { fd, POLLIN, 0 };
            if (::poll(&watch, 1, 1000) > 0) {
                char buffer[512];
                open = ::recv(fd, buffer, sizeof buffer, 0) > 0;
                continue;
            }
            open = ::send(fd, drip.constData() + sent % drip.size(), 1, MSG_NOSIGNAL) == 1;
            ++sent;
        }
        drop(fd);
    }
}

struct Tally
{
    int asked = 0;
    int answered = 0;
    qint64 longestStallMs = 0;
    qint64 slowestAnswerMs = 0; // of the good client's answered requests
    double share() const { return asked ? double(answered) / asked : 0; }
};

// Runs the good client for `seconds` beside the crowd of `row`, with a fresh
// server on this thread's event loop.
Tally measure(FakeDaemon &node, const Row &row, int seconds)
{
    int port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::AnyIPv4, 0);
        port = probe.serverPort();
    }
    ZarnPeer peer;
    peer.setListenPort(port);
    peer.setShareEnabled(true);
    bool checked = false;
    QObject::connect(&peer, &ZarnPeer::stateChanged, [&checked](bool, qlonglong localHeight) {
        checked = checked || localHeight > 0;
    });
    peer.setLocalEndpoint(node.endpoint());
    QElapsedTimer waited;
    waited.start();
    while (!checked && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (peer.activePort() != port || !checked) {
        std::fprintf(stderr, "the server did not open port %d or did not check its node\n", port);
        std::_Exit(1);
    }

    std::atomic<bool> stop = false;
    std::atomic<int> ended = 0;
    std::vector<std::thread> crowd;
    for (int i = 0; i < row.clients; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i % row.addresses);
        crowd.emplace_back([&, source] {
            if (row.kind == Kind::SlowHead)
                slowClient(source, port, endlessHead, "a", stop);
            else if (row.kind == Kind::SlowBody)
                slowClient(source, port, bodyHead, "7", stop);
            else
                while (!stop)
                    ask(source, port);
            ++ended;
        });
    }

    Tally tally;
    std::atomic<bool> done = false;
    std::thread good([&] {
        // The crowd settles in first, for longer than the 3 s a request may
        // take before it has to make room: the rows show a lasting crowd, not
        // its first seconds, when a newcomer waits for those deadlines.
        std::this_thread::sleep_for(milliseconds(row.clients ? 4000 : 0));
        const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            ++tally.asked;
            const Clock::time_point start = Clock::now();
            if (ask("127.0.0.1", port)) {
                ++tally.answered;
                tally.slowestAnswerMs = std::max(tally.slowestAnswerMs,
                    qint64(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count()));
            }
            std::this_thread::sleep_for(milliseconds(250));
        }
        done = true;
    });

    // The loop's responsiveness: the longest gap between ticks of a 5 ms
    // timer, beyond the 5 ms.
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        tally.longestStallMs = std::max(tally.longestStallMs, sinceTick.restart() - 5);
    });
    QEventLoop loop;
    QTimer finished;
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    tick.start(5);
    finished.start(20);
    loop.exec();
    tick.stop();
    good.join();

    // The crowd's last requests need the server's loop to end.
    stop = true;
    QElapsedTimer ending;
    ending.start();
    while (ended < int(crowd.size()) && ending.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (std::thread &thread : crowd)
        thread.join();
    node.requests.clear();
    return tally;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, QByteArray(argv[1]).toInt()) : 10;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2;

    const std::vector<Row> rows {
        { "good client alone (baseline)", Kind::Alone, 0, 1 },
        { "8 slow-head clients, 4 addresses", Kind::SlowHead, 8, 4 },
        { "64 slow-head clients, 16 addresses", Kind::SlowHead, 64, 16 },
        { "8 slow-body clients, 4 addresses", Kind::SlowBody, 8, 4 },
        { "64 slow-body clients, 16 addresses", Kind::SlowBody, 64, 16 },
        { "16 repeating clients, 1 address", Kind::Repeat, 16, 1 },
        { "16 repeating clients, 16 addresses", Kind::Repeat, 16, 16 },
        { "64 repeating clients, 1 address", Kind::Repeat, 64, 1 },
        { "64 repeating clients, 16 addresses", Kind::Repeat, 64, 16 },
    };

    // Each measurement takes its seconds, the crowd's settling, the server's
    // start and the crowd's end; far beyond that the run has hung.
    const auto bound = std::chrono::seconds(60 + qint64(rows.size()) * rounds * (seconds + 45));
    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(watchdogMutex);
        if (!watchdogWake.wait_for(lock, bound, [&] { return finished; })) {
            std::fprintf(stderr, "bench_peerserver: no result within %lld s, giving up\n", qlonglong(bound.count()));
            std::_Exit(2);
        }
    });

    FakeDaemon node;
    const QJsonObject tip { { QStringLiteral("height"), 41 },
        { QStringLiteral("hash"), QString(64, QLatin1Char('a')) },
        { QStringLiteral("wide_cumulative_difficulty"), QStringLiteral("0x10") } };
    node.handler = [&tip](const FakeRequest &request) -> FakeReply {
        if (request.rpcMethod() == QLatin1String("get_last_block_header"))
            return FakeDaemon::rpcResult(
                { { QStringLiteral("status"), QStringLiteral("OK") }, { QStringLiteral("block_header"), tip } });
        return FakeDaemon::identity(request).value_or(FakeReply { 404, {} });
    };

    std::vector<Tally> totals(rows.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Tally tally = measure(node, rows.at(i), seconds);
            totals[i].asked += tally.asked;
            totals[i].answered += tally.answered;
            totals[i].longestStallMs = std::max(totals[i].longestStallMs, tally.longestStallMs);
            totals[i].slowestAnswerMs = std::max(totals[i].slowestAnswerMs, tally.slowestAnswerMs);
            // As it comes, so that a run cut short still shows what it measured.
            std::fprintf(stderr,
                "round %d, %s: %d of %d answered, longest stall %lld ms\n",
                round + 1,
                rows.at(i).name,
                tally.answered,
                tally.asked,
                qlonglong(tally.longestStallMs));
        }
    }

    QTextStream out(stdout);
    out << "good client's answers beside each crowd, " << rounds << " rounds of " << seconds << " s, against alone\n";
    const Tally &alone = totals.front();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Tally &tally = totals.at(i);
        out << qSetFieldWidth(38) << Qt::left << rows.at(i).name << qSetFieldWidth(0)
            << QString::number(100 * tally.share(), 'f', 1) << " % answered (" << tally.answered << " of "
            << tally.asked << "), " << QString::number(alone.share() > 0 ? tally.share() / alone.share() : 0, 'f', 2)
            << " of the baseline; slowest answer " << tally.slowestAnswerMs << " ms, longest event-loop stall "
            << tally.longestStallMs << " ms\n";
    }
    out.flush();

    {
        std::lock_guard lock(watchdogMutex);
        finished = true;
    }
    watchdogWake.notify_one();
    watchdog.join();
    return 0;
}
