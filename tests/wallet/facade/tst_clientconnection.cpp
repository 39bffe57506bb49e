// The facade's accepted connection: a real loopback TCP pair, the far end a
// blocking socket of the test, the near end a ClientConnection on this
// thread's event loop.
#include "facade/clientconnection.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int waitMs = 30000;

// A connected pair: `peer` the test's blocking end, `near` non-blocking for
// a ClientConnection.
struct Pair
{
    int peer = -1;
    int near = -1;

    Pair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(listener, 1) == 0
            && ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            peer = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(peer, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                near = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
        ::close(listener);
    }
    ~Pair()
    {
        if (peer >= 0)
            ::close(peer);
    }
    bool ok() const { return peer >= 0 && near >= 0; }
    void send(const QByteArray &bytes) const { QCOMPARE(::send(peer, bytes.constData(), bytes.size(), 0), bytes.size()); }
    // What the near end sends, until `size` bytes or its close, while this
    // thread's event loop lets it write what waits; the deadline only ends
    // a test that fails.
    QByteArray receive(qsizetype size = -1) const
    {
        QByteArray all;
        char buffer[65536];
        QDeadlineTimer deadline(waitMs);
        while ((size < 0 || all.size() < size) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            const size_t want = size < 0 ? sizeof buffer : size_t(qMin<qsizetype>(sizeof buffer, size - all.size()));
            const ssize_t got = ::recv(peer, buffer, want, MSG_DONTWAIT);
            if (got > 0)
                all.append(buffer, got);
            else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                break;
            else
                QTest::qWait(1);
        }
        return all;
    }
    // Closes the test's end: with a reset when `reset`, else a plain close.
    void close(bool reset)
    {
        if (reset) {
            const linger abrupt{1, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        }
        ::close(peer);
        peer = -1;
    }
};

// Bytes the kernel holds for `fd` to read.
int waitingFor(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// Whether the peer of `fd` has closed its end, as the kernel of `fd` sees it.
bool peerClosed(int fd)
{
    pollfd watch{fd, POLLRDHUP, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & (POLLRDHUP | POLLHUP));
}

// A few turns of this thread's event loop, none of them waiting: each looks
// at every watched socket, so that one ready for reading is served in the
// first and, were it left watched, again in every later one.
void someTurns()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

} // namespace

class TstClientConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsWhatArrives();
    void peerCloseEndsIt_data();
    void peerCloseEndsIt();
    void pausedLeavesBytesInTheKernel();
    void unreadBytesDoNotSpin();
    void slowPeerGetsEverythingInOrder();
    void closesAfterTheQueueIsOut();
    void abortDropsTheQueue();
};

void TstClientConnection::readsWhatArrives()
{
    Pair pair;
    QVERIFY(pair.ok());
    ClientConnection connection(pair.near);
    QByteArray got;
    connect(&connection, &ClientConnection::readyRead, this, [&] {
        char buffer[7];
        // Small reads: what is left comes with the next turn.
        got.append(buffer, connection.read(buffer, sizeof buffer));
    });
    pair.send("a request of some length");
    QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("a request of some length"), waitMs);
    QVERIFY(connection.isOpen());
    // Nothing there: no bytes, and still open.
    char buffer[4];
    QCOMPARE(connection.read(buffer, sizeof buffer), 0);
    QVERIFY(connection.isOpen());
}

void TstClientConnection::peerCloseEndsIt_data()
{
    QTest::addColumn<bool>("reading");
    QTest::addColumn<bool>("reset");
    QTest::newRow("reading, closed") << true << false;
    QTest::newRow("reading, reset") << true << true;
    QTest::newRow("paused, closed") << false << false;
    QTest::newRow("paused, reset") << false << true;
}

void TstClientConnection::peerCloseEndsIt()
{
    QFETCH(bool, reading);
    QFETCH(bool, reset);
    Pair pair;
    QVERIFY(pair.ok());
    ClientConnection connection(pair.near);
    connection.setReading(reading);
    int reads = 0;
    connect(&connection, &ClientConnection::readyRead, this, [&] {
        char buffer[64];
        ++reads;
        connection.read(buffer, sizeof buffer);
    });
    QSignalSpy ended(&connection, &ClientConnection::disconnected);
    pair.close(reset);
    QVERIFY(ended.wait(waitMs));
    QCOMPARE(ended.count(), 1);
    QVERIFY(!connection.isOpen());
    QCOMPARE(reads, reading ? 1 : 0);
    // Closed: writes and reads go nowhere, and nothing is emitted again.
    connection.write("late");
    connection.abort();
    QCOMPARE(connection.bytesToWrite(), 0);
    QCOMPARE(ended.count(), 1);
}

void TstClientConnection::pausedLeavesBytesInTheKernel()
{
    Pair pair;
    QVERIFY(pair.ok());
    ClientConnection connection(pair.near);
    connection.setReading(false);
    QByteArray got;
    connect(&connection, &ClientConnection::readyRead, this, [&] {
        char buffer[256];
        got.append(buffer, connection.read(buffer, sizeof buffer));
    });
    QSignalSpy ended(&connection, &ClientConnection::disconnected);
    pair.send("the next request");
    // The connection looks, finds bytes, and leaves them; the peer's close
    // is found only once reading resumes and the bytes are taken.
    QTRY_VERIFY_WITH_TIMEOUT(waitingFor(pair.near) > 0, waitMs);
    someTurns();
    QVERIFY(got.isEmpty());
    QCOMPARE(waitingFor(pair.near), 16);
    pair.close(false);
    QTRY_VERIFY_WITH_TIMEOUT(peerClosed(pair.near), waitMs);
    someTurns();
    QCOMPARE(ended.count(), 0);
    connection.setReading(true);
    QVERIFY(ended.wait(waitMs));
    QCOMPARE(got, QByteArray("the next request"));
}

void TstClientConnection::unreadBytesDoNotSpin()
{
    Pair pair;
    QVERIFY(pair.ok());
    ClientConnection connection(pair.near);
    int raised = 0;
    bool take = false;
    QByteArray got;
    connect(&connection, &ClientConnection::readyRead, this, [&] {
        ++raised;
        if (take) {
            char buffer[256];
            got.append(buffer, connection.read(buffer, sizeof buffer));
        }
    });
    pair.send("unwanted for now");
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, waitMs);
    // Level-triggered, the bytes would raise readyRead on every turn.
    someTurns();
    QCOMPARE(raised, 1);
    take = true;
    connection.setReading(true);
    QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("unwanted for now"), waitMs);
    QCOMPARE(raised, 2);
}

void TstClientConnection::slowPeerGetsEverythingInOrder()
{
    Pair pair;
    QVERIFY(pair.ok());
    ClientConnection connection(pair.near);
    const QByteArray first = pattern(8 * 1024 * 1024);
    const QByteArray second = "and the end";
    qint64 written = 0;
    connect(&connection, &ClientConnection::bytesWritten, this, [&](qint64 bytes) { written += bytes; });
    connection.write(first);
    connection.write(second);
    // More than the kernel takes at once: the rest waits, in order.
    const qint64 queued = connection.bytesToWrite();
    QVERIFY(queued > 0);
    QCOMPARE(pair.receive(first.size() + second.size()), first + second);
    QTRY_COMPARE_WITH_TIMEOUT(connection.bytesToWrite(), 0, waitMs);
    QCOMPARE(written, queued);
    QVERIFY(connection.isOpen());
}

void TstClientConnection::closesAfterTheQueueIsOut()
{
    Pair pair;
    QVERIFY(pair.ok());
    ClientConnection connection(pair.near);
    QSignalSpy ended(&connection, &ClientConnection::disconnected);
    const QByteArray reply = pattern(6 * 1024 * 1024);
    connection.write(reply);
    QVERIFY(connection.bytesToWrite() > 0);
    connection.disconnectFromHost();
    QVERIFY(!connection.isOpen());
    QCOMPARE(ended.count(), 0);
    // The peer reads to the end: all of it, then the close.
    QCOMPARE(pair.receive(), reply);
    QCOMPARE(ended.count(), 1);
}

void TstClientConnection::abortDropsTheQueue()
{
    Pair pair;
    QVERIFY(pair.ok());
    auto connection = std::make_unique<ClientConnection>(pair.near);
    QSignalSpy ended(connection.get(), &ClientConnection::disconnected);
    connection->write(pattern(6 * 1024 * 1024));
    QVERIFY(connection->bytesToWrite() > 0);
    connection->abort();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(connection->bytesToWrite(), 0);
    // The descriptor is closed now, not when the object goes.
    QCOMPARE(::fcntl(pair.near, F_GETFD), -1);
    connection.reset();
    // The peer sees the connection end (after what the kernel had taken).
    const QByteArray rest = pair.receive();
    QVERIFY(rest.size() < 6 * 1024 * 1024);
}

QTEST_GUILESS_MAIN(TstClientConnection)
#include "tst_clientconnection.moc"
