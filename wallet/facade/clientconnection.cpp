#include "facade/clientconnection.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What a connection's pipe holds: as much as a plain read of a streamed
// body takes at once, where the default of 64 KiB would need four times the
// system calls for a large body. Where the system refuses the size, the
// default stays.
constexpr int pipeBytes = 262144;

// A splice to a socket the peer has reset raises SIGPIPE, which a send
// avoids with MSG_NOSIGNAL and a splice cannot: the signal is held back
// while the pipe is emptied, and one the splice raised is taken, so that
// it never ends the process.
class SigpipeHeld
{
public:
    SigpipeHeld()
    {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    }
    SigpipeHeld(const SigpipeHeld &) = delete;
    SigpipeHeld &operator=(const SigpipeHeld &) = delete;
    ~SigpipeHeld()
    {
        // Held already before: whatever is pending was none of ours.
        if (raised && !sigismember(&before, SIGPIPE)) {
            const timespec now{};
            while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    // A splice failed with EPIPE.
    bool raised = false;

private:
    sigset_t pipeSignal;
    sigset_t before;
};

} // namespace

ClientConnection::ClientConnection(int fd, QObject *parent)
    : QObject(parent)
    , fd(fd)
    , readNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(readNotifier, &QSocketNotifier::activated, this, &ClientConnection::readable);
}

ClientConnection::~ClientConnection()
{
    if (state != State::Closed) {
        // Unwatched before the descriptor is closed, whose number the next
        // socket may get at once.
        readNotifier->setEnabled(false);
        if (writeNotifier)
            writeNotifier->setEnabled(false);
        ::close(fd);
        closePipe();
    }
}

qint64 ClientConnection::read(char *into, qint64 size)
{
    if (state == State::Closed || ended || size <= 0)
        return 0;
    readTaken = true;
    for (;;) {
        const ssize_t got = ::recv(fd, into, size_t(size), MSG_DONTWAIT);
        if (got > 0)
            return got;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // The peer closed its end, or the connection failed: it ends on the
        // next turn, not inside the caller's read.
        ended = true;
        readNotifier->setEnabled(true);
        return 0;
    }
}

void ClientConnection::setReading(bool on)
{
    reading = on;
    if (state != State::Closed)
        readNotifier->setEnabled(true);
}

void ClientConnection::readable()
{
    if (state == State::Closed)
        return;
    if (ended) {
        close();
        return;
    }
    if (!reading) {
        // Only the peer's close matters now: bytes it sent meanwhile stay
        // in the kernel, unwatched until reading resumes.
        char byte = 0;
        const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close();
        } else if (got > 0) {
            readNotifier->setEnabled(false);
        }
        return;
    }
    const QPointer<ClientConnection> self(this);
    readTaken = false;
    Q_EMIT readyRead();
    if (!self || state == State::Closed)
        return;
    if (ended) {
        close();
    } else if (!readTaken && reading) {
        // Nobody wants the bytes now: they stay in the kernel, unwatched,
        // until reading is resumed, instead of waking the thread on every
        // turn.
        readNotifier->setEnabled(false);
    }
}

void ClientConnection::write(const QByteArray &bytes)
{
    if (state != State::Open || bytes.isEmpty())
        return;
    // Behind bytes that wait already, these wait too, and the write notifier
    // is on.
    if (!queue.isEmpty() || piped > 0) {
        queue.append(bytes);
        waiting += bytes.size();
        return;
    }
    // Else they go out now, as far as the kernel takes them, and only the
    // rest waits.
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const qint64 n = sendFrom(bytes, sent);
        if (n < 0) {
            // Failed: the connection ends on the next turn, not inside the
            // caller's write.
            ended = true;
            readNotifier->setEnabled(true);
            return;
        }
        if (n == 0)
            break;
        sent += n;
    }
    if (sent == bytes.size())
        return;
    queue.append(bytes);
    offset = sent;
    waiting = bytes.size() - sent;
    watchWrites();
}

void ClientConnection::watchWrites()
{
    if (!writeNotifier) {
        writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(writeNotifier, &QSocketNotifier::activated, this, &ClientConnection::writable);
    }
    writeNotifier->setEnabled(true);
}

bool ClientConnection::openPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    pipeOut = ends[0];
    pipeIn = ends[1];
    ::fcntl(pipeIn, F_SETPIPE_SZ, pipeBytes);
    return true;
}

void ClientConnection::closePipe()
{
    if (pipeIn < 0)
        return;
    ::close(pipeIn);
    ::close(pipeOut);
    pipeIn = pipeOut = -1;
    piped = 0;
    queuedBeforePipe = 0;
}

qint64 ClientConnection::spliceFrom(int from, qint64 size)
{
    if (state != State::Open || ended)
        return spliceFull;
    // Bytes spliced now would go out before arrays written after the pipe's
    // last bytes.
    if (piped > 0 && queuedBeforePipe != queue.size())
        return spliceUnavailable;
    if (pipeIn < 0 && !openPipe())
        return spliceUnavailable;
    ssize_t moved;
    do {
        moved = ::splice(from, nullptr, pipeIn, nullptr, size_t(size), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    } while (moved < 0 && errno == EINTR);
    if (moved == 0)
        return 0;
    if (moved < 0) {
        if (errno != EAGAIN)
            return spliceUnavailable;
        if (piped == 0)
            return spliceWait;
        // Either `from` holds nothing or the pipe is full: only in the
        // second case does the peer hold things up.
        int unread = 0;
        return ::ioctl(from, FIONREAD, &unread) == 0 && unread == 0 ? spliceWait : spliceFull;
    }
    if (piped == 0)
        queuedBeforePipe = queue.size();
    piped += moved;
    if (queuedBeforePipe == 0 && !sendPiped()) {
        // Failed: the connection ends on the next turn, as after a write.
        ended = true;
        readNotifier->setEnabled(true);
    }
    return moved;
}

bool ClientConnection::sendPiped()
{
    SigpipeHeld held;
    while (piped > 0) {
        const ssize_t n = ::splice(pipeOut, nullptr, fd, nullptr, size_t(piped), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n > 0) {
            piped -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            watchWrites();
            return true;
        }
        held.raised = n < 0 && errno == EPIPE;
        return false;
    }
    return true;
}

qint64 ClientConnection::sendFrom(const QByteArray &bytes, qsizetype from)
{
    for (;;) {
        const ssize_t n =
            ::send(fd, bytes.constData() + from, size_t(bytes.size() - from), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        return -1;
    }
}

bool ClientConnection::flush()
{
    for (;;) {
        if (piped > 0 && queuedBeforePipe == 0) {
            if (!sendPiped())
                return false;
            if (piped > 0)
                return true;
        }
        if (queue.isEmpty())
            return true;
        const qint64 n = sendFrom(queue.constFirst(), offset);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        offset += n;
        waiting -= n;
        if (offset == queue.constFirst().size()) {
            queue.removeFirst();
            offset = 0;
            if (piped > 0)
                --queuedBeforePipe;
        }
    }
}

void ClientConnection::writable()
{
    if (state == State::Closed)
        return;
    const qint64 before = bytesToWrite();
    if (!flush()) {
        close();
        return;
    }
    if (queue.empty() && piped == 0) {
        writeNotifier->setEnabled(false);
        if (state == State::Closing) {
            close();
            return;
        }
    }
    if (bytesToWrite() < before)
        Q_EMIT bytesWritten(before - bytesToWrite());
}

void ClientConnection::disconnectFromHost()
{
    if (state != State::Open)
        return;
    if (queue.empty() && piped == 0) {
        close();
        return;
    }
    state = State::Closing;
    reading = false;
}

void ClientConnection::abort()
{
    close();
}

void ClientConnection::close()
{
    if (state == State::Closed)
        return;
    state = State::Closed;
    readNotifier->setEnabled(false);
    if (writeNotifier)
        writeNotifier->setEnabled(false);
    ::close(fd);
    closePipe();
    queue.clear();
    offset = 0;
    waiting = 0;
    Q_EMIT disconnected();
}
