// What share of a good client's requests the community peer server answers
// while others crowd it, against the same client alone in the same run.
// The server (the peer component with sharing on, over a canned local node)
// runs on this process's event loop; the clients are threads with blocking
// sockets, each bound to a loopback address of its own, since the server
// counts connections per address:
// - the good client (127.0.0.1) asks for the tip, reads the answer, pauses
//   250 ms and asks again;
// - eight slow clients (127.0.0.2 to 127.0.0.9) send a request head one byte
//   a second and reconnect at once whenever the server closes them;
// - sixteen repeating clients (all from 127.0.0.10) ask for the tip as fast
//   as they can.
//
//     build/bin/bench_peerserver [seconds per scenario]

#include "fakedaemon.h"
#include "zarnpeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTextStream>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray tipRequest = "GET /?action=tip HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A blocking connection from `source` to 127.0.0.1:port, or -1.
int connectFrom(const char *source, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one request and reads until the server closes; true on a 200 answer.
bool ask(const char *source, int port)
{
    const int fd = connectFrom(source, port);
    if (fd < 0)
        return false;
    timeval limit { 25, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    QByteArray answer;
    if (::send(fd, tipRequest.constData(), size_t(tipRequest.size()), MSG_NOSIGNAL) == tipRequest.size()) {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
    }
    ::close(fd);
    return answer.startsWith("HTTP/1.1 200 ");
}

// Drips a request head into the server one byte a second, reconnecting
// whenever it is closed.
void drip(const std::string &source, int port, const std::atomic<bool> &stop)
{
    while (!stop) {
        const int fd = connectFrom(source.c_str(), port);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        for (qsizetype sent = 0; !stop;) {
            pollfd watch { fd, POLLIN, 0 };
            if (::poll(&watch, 1, 1000) > 0) {
                char buffer[512];
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    break;
                continue;
            }
            if (::send(fd, tipRequest.constData() + sent % 20, 1, MSG_NOSIGNAL) != 1)
                break;
            ++sent;
        }
        ::close(fd);
    }
}

void repeat(int port, const std::atomic<bool> &stop)
{
    while (!stop)
        ask("127.0.0.10", port);
}

struct Share
{
    int asked = 0;
    int answered = 0;
    double percent() const { return asked ? 100.0 * answered / asked : 0; }
};

// Runs the good client for `seconds` beside the given crowd, with the
// server's event loop on this thread.
Share measure(int port, int seconds, int drippers, int repeaters)
{
    std::atomic<bool> stop = false;
    std::atomic<int> ended = 0;
    std::vector<std::thread> crowd;
    for (int i = 0; i < drippers; ++i)
        crowd.emplace_back([&, source = "127.0.0." + std::to_string(2 + i)] {
            drip(source, port, stop);
            ++ended;
        });
    for (int i = 0; i < repeaters; ++i)
        crowd.emplace_back([&] {
            repeat(port, stop);
            ++ended;
        });

    Share share;
    std::atomic<bool> done = false;
    std::thread good([&] {
        // The crowd settles in first.
        std::this_thread::sleep_for(std::chrono::milliseconds(drippers + repeaters ? 1500 : 0));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000LL) {
            ++share.asked;
            share.answered += ask("127.0.0.1", port) ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        done = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            QCoreApplication::exit();
    });
    poll.start(50);
    QCoreApplication::exec();
    good.join();
    // The crowd's last requests need the server's loop to end.
    stop = true;
    while (ended < int(crowd.size()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (std::thread &thread : crowd)
        thread.join();
    return share;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, QByteArray(argv[1]).toInt()) : 30;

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
    int port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::AnyIPv4, 0);
        port = probe.serverPort();
    }
    ZarnPeer peer;
    peer.setListenPort(port);
    peer.setShareEnabled(true);
    peer.setLocalEndpoint(node.endpoint());
    QTextStream out(stdout);
    if (peer.activePort() != port) {
        out << "the server did not open port " << port << "\n";
        return 1;
    }
    // The server answers once it checked its local node.
    bool checked = false;
    QObject::connect(&peer, &ZarnPeer::stateChanged, [&checked](bool, qlonglong localHeight) {
        checked = checked || localHeight > 0;
    });
    QElapsedTimer waited;
    waited.start();
    while (!checked && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!checked) {
        out << "the local node was not checked\n";
        return 1;
    }

    const Share alone = measure(port, seconds, 0, 0);
    const Share dripped = measure(port, seconds, 8, 0);
    const Share repeated = measure(port, seconds, 0, 16);
    const auto line = [&](const char *name, const Share &share) {
        out << qSetFieldWidth(44) << Qt::left << name << qSetFieldWidth(0) << QString::number(share.percent(), 'f', 1)
            << " % answered (" << share.answered << " of " << share.asked << "), "
            << QString::number(alone.percent() > 0 ? share.percent() / alone.percent() : 0, 'f', 2)
            << " of the baseline\n";
    };
    line("good client alone (baseline)", alone);
    line("beside 8 slow-drip clients", dripped);
    line("beside 16 repeating clients, one address", repeated);
    return 0;
}
