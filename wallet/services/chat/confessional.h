#pragma once

#include "common/statustext.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <functional>

namespace zarn_chat {

inline constexpr int pollIntervalMs = 3000;
inline constexpr int keptMessages = 160;
inline constexpr int replyLimit = 163840;
inline constexpr int replyTimeoutMs = 8000;
// Message ids a service can mean: JSON numbers are exact integers only up
// to 2^53 - 1, and a service numbers its messages upwards from 1.
inline constexpr qint64 largestMessageId = (qint64(1) << 53) - 1;
// How far apart two ids may lie for the later one to vouch for the earlier
// one. The service numbers the messages of all rooms with one counter, so a
// room's ids have gaps; a gap this wide is no step of that counter.
inline constexpr qint64 largestIdLeap = 1000000;

// Where a room's poll stands. A message is never taken as the room's
// position on its own word: a service that sends one id far ahead of its
// counter (the first message of a room included) would have every later
// message look old. An id becomes the position once a later message with a
// higher id, less than largestIdLeap above it, vouches for it; until then
// it is only remembered, so that the service sending it again shows it once.
struct PollMark
{
    // What the next poll asks for messages after (0: from the start).
    qint64 after = 0;
    // Ids shown above `after` that nothing vouched for yet, oldest first, at
    // most keptMessages of them.
    QList<qint64> unvouched;
};

// Appends the messages of a poll reply that are new (an id in range, above
// `mark.after` and not shown before) in the order received, moves the mark,
// and drops the oldest messages beyond the kept count.
void appendMessages(QVariantList &messages, PollMark &mark, const QJsonArray &received);

// The time of a message sent at `seconds` (Unix) as `locale` writes it: the
// time of day for a message of the day of `now`, else the date as well; an
// empty text for a time the service cannot mean (none, before 2000, or more
// than a day after `now`).
QString messageTime(qint64 seconds, const QDateTime &now, const QLocale &locale);

// The room list of a "rooms" reply: {code, name} maps in key order.
QVariantList roomList(const QJsonObject &reply);

} // namespace zarn_chat

// The client of the operator's public chat: the room list, one joined room
// (nickname and session token from the service), polling while the chat
// chapter is on screen, posting, reporting and leaving. Nothing is stored.
class Confessional : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rooms MEMBER rooms WRITE setRooms NOTIFY changed)
    Q_PROPERTY(QVariantList messages MEMBER messages WRITE setMessages NOTIFY changed)
    Q_PROPERTY(QString nickname MEMBER nickname WRITE setNickname NOTIFY changed)
    Q_PROPERTY(QString error READ errorText WRITE setError NOTIFY changed)
    Q_PROPERTY(bool joined READ joined NOTIFY changed)
    Q_PROPERTY(bool busy MEMBER busy WRITE setBusy NOTIFY changed)
    Q_PROPERTY(int online MEMBER online WRITE setOnline NOTIFY changed)
public:
    explicit Confessional(QObject *parent = nullptr);
    // Talks to the chat service at `service` (tests).
    explicit Confessional(const QUrl &service, QObject *parent = nullptr);
    ~Confessional() override;

    bool joined() const { return !room.isEmpty(); }
    QString errorText() const { return error.toString(); }
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }
    bool polling() const { return pollTimer.isActive(); }

    void setRooms(const QVariantList &value);
    void setMessages(const QVariantList &value);
    void setNickname(const QString &value);
    void setError(const QString &value);
    void setBusy(bool value);
    void setOnline(int value);

    Q_INVOKABLE void setVisible(bool visible);
    Q_INVOKABLE void join(const QString &code);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void report(qlonglong id);

    // The time of a message's "time" as the interface language writes it.
    Q_INVOKABLE QString messageTime(qlonglong seconds) const;

    void poll();
    StatusText translatedError(const QString &code) const;

Q_SIGNALS:
    void changed();
    void sent();

private:
    void post(QJsonObject request, std::function<void(const QJsonObject &)> continuation);
    void resetRoom();

    QNetworkAccessManager manager;
    QTimer pollTimer;
    QVariantList rooms;
    QVariantList messages;
    QString token;
    QString room;
    QString nickname;
    StatusText error;
    zarn_chat::PollMark mark;
    qint64 generation = 0;
    bool busy = false;
    bool pageVisible = false;
    bool pollInFlight = false;
    int online = 0;
    QUrl service;
};
