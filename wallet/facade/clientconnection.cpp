#include "facade/clientconnection.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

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
    const bool behindOthers = !queue.empty();
    queue.push_back(bytes);
    waiting += bytes.size();
    // Behind bytes that wait already, these wait too, and the write notifier
    // is on; else they go out now, as far as the kernel takes them.
    if (behindOthers)
        return;
    if (!flush()) {
        // Failed: the connection ends on the next turn, not inside the
        // caller's write.
        ended = true;
        readNotifier->setEnabled(true);
        return;
    }
    if (queue.empty())
        return;
    if (!writeNotifier) {
        writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(writeNotifier, &QSocketNotifier::activated, this, &ClientConnection::writable);
    }
    writeNotifier->setEnabled(true);
}

bool ClientConnection::flush()
{
    while (!queue.empty()) {
        const QByteArray &first = queue.front();
        const ssize_t n =
            ::send(fd, first.constData() + offset, size_t(first.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
            return false;
        offset += n;
        waiting -= n;
        if (offset == first.size()) {
            queue.pop_front();
            offset = 0;
        }
    }
    return true;
}

void ClientConnection::writable()
{
    if (state == State::Closed)
        return;
    const qint64 before = waiting;
    if (!flush()) {
        close();
        return;
    }
    if (queue.empty()) {
        writeNotifier->setEnabled(false);
        if (state == State::Closing) {
            close();
            return;
        }
    }
    if (waiting < before)
        Q_EMIT bytesWritten(before - waiting);
}

void ClientConnection::disconnectFromHost()
{
    if (state != State::Open)
        return;
    if (queue.empty()) {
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
    queue.clear();
    offset = 0;
    waiting = 0;
    Q_EMIT disconnected();
}
