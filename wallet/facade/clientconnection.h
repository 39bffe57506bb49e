#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QSocketNotifier;

// A connection the daemon facade accepted: a plain non-blocking socket with
// the little of QTcpSocket the facade needs. Reads go straight from the
// kernel to where the caller wants the bytes, one system call each, with no
// buffer of its own and no size check first; writes go to the kernel at
// once, and only what it does not take waits here, in order. Taking over an
// accepted descriptor costs no system call.
//
// A body passed on unread can also go from another socket to this one
// through a pipe of the connection (spliceFrom()), with no copy through
// user space; it goes out in its place among the writes.
//
// The peer's close is found by a read that returns nothing: the connection
// is then closed and disconnected() emitted. While reading is paused, the
// connection still finds the peer's close; bytes the peer sends meanwhile
// stay in the kernel until reading resumes.
class ClientConnection : public QObject
{
    Q_OBJECT
public:
    // Takes `fd`, a connected non-blocking socket, and closes it in the end.
    explicit ClientConnection(int fd, QObject *parent = nullptr);
    ~ClientConnection() override;

    // Connected, and not closing: replies may still be written.
    bool isOpen() const { return state == State::Open; }

    // Up to `size` bytes into `into`, in one read; the count, or 0 when
    // nothing is there (the peer's close is then handled on the next turn).
    qint64 read(char *into, qint64 size);
    // Reading stops (false) or resumes (true); readyRead() comes only while
    // reading.
    void setReading(bool reading);

    // Sends `bytes` after what still waits; what the kernel does not take
    // now goes out as the peer reads.
    void write(const QByteArray &bytes);
    // Bytes written or spliced but not yet taken by the kernel.
    qint64 bytesToWrite() const { return waiting + piped; }

    // What spliceFrom() tells besides a count of bytes moved (> 0); 0 means
    // that `from` was closed by its peer.
    static constexpr qint64 spliceWait = -1;        // `from` holds nothing now
    static constexpr qint64 spliceFull = -2;        // takes no more now: bytesWritten() or disconnected() follows
    static constexpr qint64 spliceUnavailable = -3; // read and write() the bytes instead
    // Moves up to `size` bytes from the socket `from` to the peer, after
    // what was written before, through the connection's pipe (made on the
    // first call); what the peer does not take now waits in the pipe and
    // counts in bytesToWrite(). Any failure of `from` other than having
    // nothing is told as spliceUnavailable, for a plain read to find again.
    qint64 spliceFrom(int from, qint64 size);

    // Closes once everything written has gone out; at once when nothing
    // waits (disconnected() is then emitted before this returns).
    void disconnectFromHost();
    // Closes at once; what waits to go out is dropped. disconnected() is
    // emitted before this returns, when the connection was still open.
    void abort();

Q_SIGNALS:
    void readyRead();
    // Bytes that had waited here went out.
    void bytesWritten(qint64 bytes);
    void disconnected();

private:
    enum class State { Open, Closing, Closed };
    void readable();
    void writable();
    // Writes what waits until the kernel takes no more; false on a failure.
    bool flush();
    // One send of `bytes` from `from` on: the count the kernel took, 0 when
    // it takes nothing now, -1 on a failure.
    qint64 sendFrom(const QByteArray &bytes, qsizetype from);
    void close();
    void watchWrites();
    bool openPipe();
    void closePipe();
    // Sends what waits in the pipe; false on a failure.
    bool sendPiped();

    int fd;
    State state = State::Open;
    QSocketNotifier *readNotifier;
    QSocketNotifier *writeNotifier = nullptr; // made for the first write that has to wait
    bool reading = true;
    // A read was made in the current readyRead().
    bool readTaken = false;
    // A read found the peer's close, or a write failed: the connection ends
    // on the next turn.
    bool ended = false;
    // What waits to go out. Empty for most connections, whose replies the
    // kernel takes at once: a QList allocates nothing until it holds one,
    // where a std::deque allocates for every connection made.
    QList<QByteArray> queue;
    qsizetype offset = 0; // of the first queued array, already sent
    qint64 waiting = 0;
    // The pipe spliced bytes pass through, made for the first of them and
    // kept for the connection's life: its write end, its read end, the bytes
    // in it, and while there are any, how many queued arrays go out before
    // them. Bytes are only spliced in behind the last queued array, so that
    // they keep their place.
    int pipeIn = -1;
    int pipeOut = -1;
    qint64 piped = 0;
    qsizetype queuedBeforePipe = 0;
};
