// The facade's accepted connection: a real loopback TCP pair, the far end a
// blocking socket of the test, the near end a ClientConnection on this
// thread's event loop.
#include "facade/clientconnection.h"
#include "descriptorlimit.h"
#include "openpipes.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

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
    void splicedBytesKeepTheirPlace_data();
    void splicedBytesKeepTheirPlace();
    void spliceTellsWhatTheSourceHas();
    void peerGoneWhileSpliced_data();
    void peerGoneWhileSpliced();
    void spliceWithoutDescriptorsIsRefused();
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

void TstClientConnection::splicedBytesKeepTheirPlace_data()
{
    QTest::addColumn<QByteArray>("before"); // written first
    QTest::addColumn<QByteArray>("spliced");
    QTest::addColumn<QByteArray>("after");  // written once all is spliced
    QTest::addColumn<QByteArray>("extra");  // the source sends it after the spliced bytes

    // The client reads only while the connection takes no more: the pipe
    // still holds bytes when the next write comes.
    QTest::newRow("more than the pipe holds, then a write")
        << QByteArray() << pattern(6 * 1024 * 1024) << QByteArray("and the end") << QByteArray();
    // More than the kernel takes at once is written first: the spliced bytes
    // wait in the pipe behind it, and what is written then waits behind them.
    QTest::newRow("between queued writes") << pattern(8 * 1024 * 1024) << pattern(1024 * 1024).toBase64()
                                           << QByteArray("and the end") << QByteArray();
    QTest::newRow("bytes past the asked size stay with the source")
        << QByteArray("head") << pattern(100000) << QByteArray() << QByteArray("next request");
}

void TstClientConnection::splicedBytesKeepTheirPlace()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, spliced);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, extra);

    Pair client;
    Pair source;
    QVERIFY(client.ok() && source.ok());
    ClientConnection connection(client.near);
    connection.write(before);
    // The source sends and the connection splices, in turns, until
    // everything asked for has been spliced; the client reads a piece
    // whenever the connection takes no more.
    const QByteArray sent = spliced + extra;
    qsizetype offered = 0;
    qint64 moved = 0;
    QByteArray received;
    char buffer[65536];
    QDeadlineTimer deadline(waitMs);
    while ((moved < spliced.size() || offered < sent.size()) && !deadline.hasExpired()) {
        if (offered < sent.size()) {
            const ssize_t n = ::send(source.peer, sent.constData() + offered, size_t(sent.size() - offered), MSG_DONTWAIT);
            if (n > 0)
                offered += n;
        }
        if (moved < spliced.size()) {
            const qint64 n = connection.spliceFrom(source.near, spliced.size() - moved);
            QVERIFY2(n != 0 && n != ClientConnection::spliceUnavailable, QByteArray::number(n).constData());
            if (n > 0)
                moved += n;
            if (n == ClientConnection::spliceFull) {
                const ssize_t got = ::recv(client.peer, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    received.append(buffer, got);
            }
        }
        QCoreApplication::processEvents();
    }
    QCOMPARE(moved, spliced.size());
    // The client makes room before the connection's next turn: what is
    // written now must still wait for whatever the pipe holds.
    const ssize_t got = ::recv(client.peer, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0)
        received.append(buffer, got);
    connection.write(after);
    const QByteArray expected = before + spliced + after;
    received += client.receive(expected.size() - received.size());
    QVERIFY(received == expected);
    QTRY_COMPARE_WITH_TIMEOUT(connection.bytesToWrite(), 0, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(waitingFor(source.near), extra.size(), waitMs);
}

void TstClientConnection::spliceTellsWhatTheSourceHas()
{
    Pair client;
    Pair source;
    QVERIFY(client.ok() && source.ok());
    ClientConnection connection(client.near);
    QCOMPARE(connection.spliceFrom(source.near, 100), ClientConnection::spliceWait);
    source.send("abc");
    QTRY_COMPARE_WITH_TIMEOUT(waitingFor(source.near), 3, waitMs);
    QCOMPARE(connection.spliceFrom(source.near, 100), 3);
    QCOMPARE(client.receive(3), QByteArray("abc"));
    source.close(false);
    QTRY_VERIFY_WITH_TIMEOUT(peerClosed(source.near), waitMs);
    QCOMPARE(connection.spliceFrom(source.near, 100), 0);
    ::close(source.near);
}

void TstClientConnection::peerGoneWhileSpliced_data()
{
    QTest::addColumn<bool>("shutDownFirst");

    QTest::newRow("reset") << false;
    // A write to a connection the peer shut down and then reset fails with
    // EPIPE, which raises SIGPIPE.
    QTest::newRow("shut down, then reset") << true;
}

void TstClientConnection::peerGoneWhileSpliced()
{
    QFETCH(bool, shutDownFirst);

    const int pipesBefore = zarn_test::openPipes();
    Pair client;
    Pair source;
    QVERIFY(client.ok() && source.ok());
    auto connection = std::make_unique<ClientConnection>(client.near);
    QSignalSpy ended(connection.get(), &ClientConnection::disconnected);
    if (shutDownFirst) {
        ::shutdown(client.peer, SHUT_WR);
        QTRY_VERIFY_WITH_TIMEOUT(peerClosed(client.near), waitMs);
    }
    client.close(true);
    // Seen by the connection's socket, not yet by the connection, which
    // learns of it only when its events are handled.
    const QDeadlineTimer deadline(waitMs);
    pollfd watch{client.near, POLLERR, 0};
    while (!(::poll(&watch, 1, 0) == 1 && (watch.revents & POLLERR)) && !deadline.hasExpired())
        QThread::msleep(1);
    QVERIFY(watch.revents & POLLERR);
    source.send(pattern(1000));
    QTRY_COMPARE_WITH_TIMEOUT(waitingFor(source.near), 1000, waitMs);
    // The process lives on, and the connection ends on the next turn.
    QCOMPARE(connection->spliceFrom(source.near, 1000), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, waitMs);
    QCOMPARE(connection->bytesToWrite(), 0);
    QCOMPARE(connection->spliceFrom(source.near, 1000), ClientConnection::spliceFull);
    connection.reset();
    ::close(source.near);
    QCOMPARE(zarn_test::openPipes(), pipesBefore);
}

void TstClientConnection::spliceWithoutDescriptorsIsRefused()
{
    Pair client;
    Pair source;
    QVERIFY(client.ok() && source.ok());
    ClientConnection connection(client.near);
    source.send("abc");
    QTRY_COMPARE_WITH_TIMEOUT(waitingFor(source.near), 3, waitMs);
    // No descriptor is free below the limit: the pipe cannot be made.
    zarn_test::NoFreeDescriptor noneFree;
    QVERIFY(noneFree.active());
    QCOMPARE(connection.spliceFrom(source.near, 3), ClientConnection::spliceUnavailable);
    QVERIFY(noneFree.restore());
    // The bytes stayed with the source, for a read; a later splice finds
    // descriptors again.
    QCOMPARE(waitingFor(source.near), 3);
    QCOMPARE(connection.spliceFrom(source.near, 3), 3);
    QCOMPARE(client.receive(3), QByteArray("abc"));
}

QTEST_GUILESS_MAIN(TstClientConnection)
#include "tst_clientconnection.moc"
