// What the daemon facade costs the wallet RPC child: the same requests sent
// straight to a node and through NodeBridge's loopback server on the
// own-node route, to one local stand-in node on 127.0.0.1.
//
//     build/bin/bench_nodebridge [rounds of the 2 MiB body] [small requests]

#include "fakedaemon.h"
#include "nodebridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

QByteArray request(const QByteArray &target, const QByteArray &body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

// One request on a new connection, as the wallet RPC child makes them; the
// reply body, or an empty array on failure.
QByteArray exchange(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    QByteArray received;
    QByteArray body;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        received += socket.readAll();
        const qsizetype blank = received.indexOf("\r\n\r\n");
        if (blank < 0)
            return;
        const qsizetype start = received.indexOf("Content-Length: ");
        const qsizetype length = received.mid(start + 16, received.indexOf("\r\n", start) - start - 16).toLongLong();
        if (received.size() >= blank + 4 + length) {
            body = received.mid(blank + 4, length);
            loop.quit();
        }
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    socket.write(bytes);
    loop.exec();
    return body;
}

// Milliseconds per request, the median of the rounds: other work on the
// machine shows up as single slow rounds, which the median leaves out.
struct Measure
{
    double directMs = 0;
    double facadeMs = 0;
    bool ok = true;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

// Direct and facade requests take turns, so that a slower moment of the
// machine weighs on both alike.
Measure measure(FakeDaemon &node, quint16 facade, const QByteArray &bytes, const QByteArray &expected, int count)
{
    Measure result;
    // One round each first, so that neither side pays for a cold start.
    result.ok = exchange(node.port(), bytes) == expected && exchange(facade, bytes) == expected;
    std::vector<double> direct;
    std::vector<double> facaded;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        result.ok = exchange(node.port(), bytes) == expected && result.ok;
        direct.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        result.ok = exchange(facade, bytes) == expected && result.ok;
        facaded.push_back(clock.nsecsElapsed() / 1e6);
        // The stand-in keeps what it received; nothing here reads it.
        node.requests.clear();
    }
    result.directMs = median(direct);
    result.facadeMs = median(facaded);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int largeRounds = arguments.size() > 1 ? arguments.at(1).toInt() : 50;
    const int smallRequests = arguments.size() > 2 ? arguments.at(2).toInt() : 1000;
    QTextStream out(stdout);

    QByteArray large(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 131) >> 3);
    const QByteArray small = R"({"jsonrpc":"2.0","id":"0","method":"get_info"})";
    const QByteArray smallReply = R"({"status":"OK","height":1200,"untrusted":false})";

    // get_blocks.bin echoes the body, get_outs.bin takes it and answers
    // little, get_hashes.bin answers the large body.
    FakeDaemon node;
    node.handler = [&](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        if (request.path == "get_blocks.bin")
            return FakeReply{200, request.body};
        if (request.path == "get_outs.bin")
            return FakeReply{200, "ok"};
        if (request.path == "get_hashes.bin")
            return FakeReply{200, large};
        return FakeReply{200, smallReply};
    };

    // The gateway is never used here; port 1 on the loopback answers nothing.
    NodeBridge bridge(QUrl(QStringLiteral("https://127.0.0.1:1/zarn/mainnet/wallet-node.php")), {});
    bridge.setLocalEndpoint(node.endpoint());
    QEventLoop verified;
    QObject::connect(&bridge, &NodeBridge::routeChanged, &verified, &QEventLoop::quit);
    QTimer::singleShot(10000, &verified, &QEventLoop::quit);
    verified.exec();
    if (bridge.ownNode().isEmpty() || !bridge.start()) {
        out << "The stand-in node was not taken as the own node.\n";
        return 1;
    }

    const Measure upload = measure(node, bridge.serverPort(), request("/get_outs.bin", large), "ok", largeRounds);
    const Measure download = measure(node, bridge.serverPort(), request("/get_hashes.bin", "x"), large, largeRounds);
    const Measure bulk = measure(node, bridge.serverPort(), request("/get_blocks.bin", large), large, largeRounds);
    const Measure chatty = measure(node, bridge.serverPort(), request("/json_rpc", small), smallReply, smallRequests);

    out << "Daemon facade, own-node route, 127.0.0.1, one connection per request, " << largeRounds
        << " rounds of each 2 MiB workload\n";
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("workload"), -36)
               .arg(QStringLiteral("direct"), 12)
               .arg(QStringLiteral("facade"), 12)
               .arg(QStringLiteral("ratio"), 8);
    auto row = [&out](const QString &name, double direct, double facade, const QString &unit) {
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(name, -36)
                   .arg(QString::number(direct, 'f', 3) + unit, 12)
                   .arg(QString::number(facade, 'f', 3) + unit, 12)
                   .arg(QString::number(facade / direct, 'f', 2), 8);
    };
    row(QStringLiteral("2 MiB body, echoed"), bulk.directMs, bulk.facadeMs, QStringLiteral(" ms"));
    row(QStringLiteral("2 MiB request body, short reply"), upload.directMs, upload.facadeMs, QStringLiteral(" ms"));
    row(QStringLiteral("short request, 2 MiB reply"), download.directMs, download.facadeMs, QStringLiteral(" ms"));
    row(QStringLiteral("small JSON request (%1 rounds)").arg(smallRequests), chatty.directMs, chatty.facadeMs,
        QStringLiteral(" ms"));
    out << "milliseconds per request, median of the rounds; ratio: facade over direct\n";
    if (!bulk.ok || !upload.ok || !download.ok || !chatty.ok) {
        out << "Some replies differed from what was sent.\n";
        return 1;
    }
    return 0;
}
