// The daemon facade's loopback server crowded by local clients. The facade
// runs in a process of its own (this program started with "--serve"), so
// that its descriptors, memory and processor time are its own to look at,
// and the crowd's sockets do not count against its descriptor limit.
#include "facade/daemonrequest.h"
#include "facade/nodebridge.h"
#include "wallet/fakedaemon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char serveArgument[] = "--serve";
// A descriptor limit this far above what the facade has open once it runs.
constexpr int descriptorHeadroom = 24;
// Clients that connect at once, no more than the listening backlog holds.
constexpr int crowdGroup = 50;

// The facade's process: an own node and the bridge on the own-node route,
// the port on standard output, then serving until it is killed. With
// `descriptors` above 0 its descriptor limit is set to that; below 0, to
// just above what it has open.
int serve(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int descriptors = application.arguments().value(2).toInt();
    FakeDaemon node;
    node.handler = [](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        return FakeReply{200, R"({"status":"OK","height":7})"};
    };
    // The gateway is never used here; port 1 on the loopback answers nothing.
    NodeBridge bridge(QUrl(u"https://127.0.0.1:1/zarn/mainnet/wallet-node.php"_s), {});
    bridge.setLocalEndpoint(node.endpoint());
    if (!QTest::qWaitFor([&bridge] { return !bridge.ownNode().isEmpty(); }, 20000) || !bridge.start())
        return 1;
    if (descriptors != 0) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t open = QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size();
        limit.rlim_cur = qMin<rlim_t>(limit.rlim_max, descriptors > 0 ? rlim_t(descriptors) : open + descriptorHeadroom);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 1;
    }
    QTextStream(stdout) << bridge.serverPort() << Qt::endl;
    return application.exec();
}

// A field of the facade's /proc/<pid>/status, in kibibytes.
qint64 statusKib(qint64 pid, const QByteArray &field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Clock ticks of processor time the facade has used, user and system.
qint64 processorTicks(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces: state is
    // the first, utime the 12th and stime the 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// A request after whose answer the client lets the connection close, so
// that the close tells the answer is whole.
QByteArray request(const QByteArray &target, const QByteArray &body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

class TstNodeBridgeLoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void crowded_data();
    void crowded();

private:
    rlim_t descriptorLimit = 0;
};

void TstNodeBridgeLoad::initTestCase()
{
    // The crowd needs more sockets than the usual 1024.
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = qMin<rlim_t>(limit.rlim_max, qMax<rlim_t>(limit.rlim_cur, 4096));
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
    descriptorLimit = limit.rlim_cur;
}

void TstNodeBridgeLoad::crowded_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("descriptors"); // the facade's limit; -1: just above what it has open
    QTest::addColumn<qsizetype>("announced"); // 0: the clients send nothing; else a header block announcing
                                              // this many bytes, and half of them

    QTest::newRow("idle clients past the usual descriptor limit") << 1100 << 1024 << qsizetype(0);
    QTest::newRow("descriptors running out below the connection bound") << 100 << -1 << qsizetype(0);
    QTest::newRow("clients holding large unfinished requests") << 120 << 0 << qsizetype(zarn_bridge::bodyLimit);
}

void TstNodeBridgeLoad::crowded()
{
    QFETCH(int, clients);
    QFETCH(int, descriptors);
    QFETCH(qsizetype, announced);
    if (rlim_t(clients) + 64 > descriptorLimit)
        QSKIP("This process may not open enough sockets for the crowd.");

    QProcess facade;
    facade.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    facade.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(serveArgument),
                                                           QString::number(descriptors)});
    QVERIFY(facade.waitForReadyRead(30000));
    const quint16 port = quint16(facade.readLine().trimmed().toUInt());
    QVERIFY(port != 0);
    const qint64 pid = facade.processId();
    const qint64 peakBefore = statusKib(pid, "VmHWM");

    QByteArray bytes;
    if (announced > 0) {
        bytes = "POST /get_blocks.bin HTTP/1.1\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n"
            + QByteArray(announced / 2, 'c');
    }
    // The crowd comes in groups the size of the listening backlog, each
    // settled (in, or turned away) before the next; a facade that stops
    // accepting leaves some waiting, which the request below then shows.
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    auto settled = [&crowd] {
        return std::all_of(crowd.cbegin(), crowd.cend(), [](const std::unique_ptr<QTcpSocket> &socket) {
            return socket->state() == QAbstractSocket::ConnectedState
                || socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    while (int(crowd.size()) < clients) {
        for (int i = 0; i < crowdGroup && int(crowd.size()) < clients; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            if (!bytes.isEmpty()) {
                QTcpSocket *raw = socket.get();
                connect(raw, &QTcpSocket::connected, raw, [raw, bytes] { raw->write(bytes); });
            }
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            crowd.push_back(std::move(socket));
        }
        if (!QTest::qWaitFor(settled, 5000)) {
            qInfo("Some clients are still waiting to connect.");
            break;
        }
    }

    // Held on, the crowd costs the facade no processor time: no busy loop on
    // failing accepts, whatever the descriptors left.
    const qint64 ticksBefore = processorTicks(pid);
    QTest::qWait(2000);
    const qint64 ticks = processorTicks(pid) - ticksBefore;
    QVERIFY2(ticks < 2 * sysconf(_SC_CLK_TCK) / 4, qPrintable(u"%1 ticks in 2 s"_s.arg(ticks)));

    // What the crowd made the facade hold stays within its bounds: every
    // connection's own share and the budget for large requests, with room
    // for the rest of what a connection costs.
    const qint64 bound = zarn_bridge::connectionLimit * zarn_bridge::smallRequestLimit
        + zarn_bridge::largeRequestBudget;
    const qint64 grown = (statusKib(pid, "VmHWM") - peakBefore) * 1024;
    QVERIFY2(grown < 3 * bound, qPrintable(u"grew by %1 bytes"_s.arg(grown)));

    // A request of the wallet RPC child is answered while the crowd stays.
    QTcpSocket child;
    QByteArray answer;
    connect(&child, &QTcpSocket::readyRead, &child, [&] { answer += child.readAll(); });
    QSignalSpy ended(&child, &QTcpSocket::disconnected);
    child.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    child.write(request("/get_height", "{}"));
    QVERIFY2(ended.wait(35000), "the request was not answered");
    answer += child.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.left(64).constData());

    facade.kill();
    facade.waitForFinished(5000);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], serveArgument) == 0)
        return serve(argc, argv);
    QCoreApplication application(argc, argv);
    TstNodeBridgeLoad test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nodebridgeload.moc"
