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
    // Behind bytes that wait already, these wait too, and the write notifier
    // is on.
    if (!queue.isEmpty()) {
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
    if (!writeNotifier) {
        writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(writeNotifier, &QSocketNotifier::activated, this, &ClientConnection::writable);
    }
    writeNotifier->setEnabled(true);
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
    while (!queue.isEmpty()) {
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
