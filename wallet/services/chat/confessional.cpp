/*
 * Posts JSON actions to a chat service and turns the replies into state announced through
 * changed(). Requests go through post(), which adds the session token and drops a reply once
 * generation has moved on; join(), leave() and a poll that finds the room lost raise it. While the
 * page is visible and a room is joined, pollTimer drives poll(), which asks for messages after
 * mark.after, and appendMessages() moves that mark. busy keeps join, leave, send and report from
 * overlapping; pollInFlight does the same for polls.
 */
#include "services/chat/confessional.h"

#include "common/languagenotice.h"
#include "common/servicerequest.h"
#include "common/zarnmainnet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimeZone>

#include <algorithm>

namespace zarn_chat {

void appendMessages(QVariantList &messages, PollMark &mark, const QJsonArray &received)
{
    for (const QJsonValue &value : received) {
        const QJsonObject message = value.toObject();
        const qint64 id = message.value(QLatin1String("id")).toInteger(0);
        // A missing or non-integer id reads as 0 and is skipped. Polls ask from mark.after, so ids
        // still unvouched above it can arrive again; the contains() test keeps them from being
        // shown twice.
        if (id <= mark.after || id > largestMessageId || mark.unvouched.contains(id))
            continue;
        messages.append(message.toVariantMap());
        // The new id vouches for those below it and may itself be vouched
        // for by one above it; the mark moves to the highest vouched id,
        // never to an id only that id's own message stands for.
        qint64 vouched = mark.after;
        // From after 0 with nothing unvouched, id 5 leaves the mark at 0 and waits; id 7 then
        // finds 5 below it, so after becomes 5 and 7 waits. Had 9000000000 come first, it would
        // lie too far from both to vouch for either, and after would still reach 5.
        for (const qint64 other : std::as_const(mark.unvouched)) {
            if (other < id && id - other < largestIdLeap)
                vouched = std::max(vouched, other);
            else if (other > id && other - id < largestIdLeap)
                vouched = std::max(vouched, id);
        }
        // The id joins the list before the clean-up because it may itself be the vouched one: with
        // 7 waiting, a late 5 sets after to 5 and is removed again.
        mark.unvouched.append(id);
        mark.after = vouched;
        mark.unvouched.removeIf([&mark](qint64 other) { return other <= mark.after; });
        if (mark.unvouched.size() > keptMessages)
            mark.unvouched.remove(0, mark.unvouched.size() - keptMessages);
    }
    if (messages.size() > keptMessages)
        messages.erase(messages.begin(), messages.begin() + (messages.size() - keptMessages));
}

QString messageTime(qint64 seconds, const QDateTime &now, const QLocale &locale)
{
    constexpr qint64 year2000 = 946684800;
    constexpr qint64 allowedAheadSeconds = 86400;
    if (seconds < year2000 || seconds > now.toSecsSinceEpoch() + allowedAheadSeconds)
        return QString();
    // Both dates must be in the zone of now, or a message sent near midnight could be taken for
    // another day's.
    const QDateTime sent = QDateTime::fromSecsSinceEpoch(seconds, now.timeZone());
    if (sent.date() == now.date())
        return locale.toString(sent.time(), QLocale::ShortFormat);
    return locale.toString(sent, QLocale::ShortFormat);
}

QVariantList roomList(const QJsonObject &reply)
{
    QVariantList list;
    const QJsonObject rooms = reply.value(QLatin1String("rooms")).toObject();
    for (auto it = rooms.begin(); it != rooms.end(); ++it)
        list.append(QVariantMap{{QStringLiteral("code"), it.key()}, {QStringLiteral("name"), it.value().toString()}});
    return list;
}

} // namespace zarn_chat

namespace {

// A missing or non-boolean ok counts as a refusal, so the empty object post() hands on after a
// failed transfer takes the error path.
bool succeeded(const QJsonObject &reply)
{
    return reply.value(QLatin1String("ok")).toBool(false);
}

QString errorCode(const QJsonObject &reply)
{
    return reply.value(QLatin1String("error")).toString();
}

} // namespace

Confessional::Confessional(QObject *parent)
    : Confessional(QUrl(zarn_mainnet::chat), parent)
{
}

Confessional::Confessional(const QUrl &service, QObject *parent)
    : QObject(parent)
    , service(service)
{
    pollTimer.setInterval(zarn_chat::pollIntervalMs);
    connect(&pollTimer, &QTimer::timeout, this, &Confessional::poll);
    // The error is kept as its source text, so a language change needs just this signal for it to
    // be read again, translated anew.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &Confessional::changed);
}

Confessional::~Confessional() = default;

void Confessional::setRooms(const QVariantList &value)
{
    if (value == rooms)
        return;
    rooms = value;
    Q_EMIT changed();
}

void Confessional::setMessages(const QVariantList &value)
{
    if (value == messages)
        return;
    messages = value;
    Q_EMIT changed();
}

void Confessional::setNickname(const QString &value)
{
    if (value == nickname)
        return;
    nickname = value;
    Q_EMIT changed();
}

void Confessional::setError(const QString &value)
{
    const StatusText given = StatusText::verbatim(value);
    if (given == error)
        return;
    error = given;
    Q_EMIT changed();
}

void Confessional::setBusy(bool value)
{
    if (value == busy)
        return;
    busy = value;
    Q_EMIT changed();
}

void Confessional::setOnline(int value)
{
    if (value == online)
        return;
    online = value;
    Q_EMIT changed();
}

StatusText Confessional::translatedError(const QString &code) const
{
    if (code == QLatin1String("session_expired") || code == QLatin1String("not_in_room"))
        return trStatus("Vstup do místnosti znovu.");
    if (code == QLatin1String("rate_limited"))
        return trStatus("Počkej chvíli před dalším pokusem.");
    if (code == QLatin1String("links_or_phone"))
        return trStatus("Zpráva obsahuje odkaz nebo telefonní číslo.");
    if (code == QLatin1String("invalid_length"))
        return trStatus("Zpráva musí mít 1 až 500 znaků.");
    return trStatus("Se Zpovědnicí se nepodařilo spojit.");
}

void Confessional::post(QJsonObject request, std::function<void(const QJsonObject &)> continuation)
{
    // Before the first join there is no token, and the room list is asked for without one. leave()
    // keeps it, so a later join sends it again.
    if (!token.isEmpty())
        request.insert(QStringLiteral("token"), token);
    QNetworkRequest httpRequest = zarn_services::serviceRequest(service, zarn_chat::replyTimeoutMs);
    httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = zarn_services::limitTotalTime(
        manager.post(httpRequest, QJsonDocument(request).toJson(QJsonDocument::Compact)), zarn_chat::replyTimeoutMs);
    // One byte above the limit is enough to notice an oversized reply: at 163841 waiting bytes the
    // readyRead handler aborts the transfer.
    reply->setReadBufferSize(zarn_chat::replyLimit + 1);
    const qint64 captured = generation;
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > zarn_chat::replyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, captured, continuation = std::move(continuation)] {
        reply->deleteLater();
        // Continuations of an older generation never run, so whoever raises generation must also
        // settle the busy and pollInFlight flags they would have reset.
        if (captured != generation)
            return;
        // The service answers its refusals with 4xx and a JSON body, read
        // like a success; transport failures and server errors read empty.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QJsonObject object;
        if (status >= 200 && status <= 499 && reply->isOpen() && reply->bytesAvailable() <= zarn_chat::replyLimit)
            object = QJsonDocument::fromJson(reply->readAll()).object();
        continuation(object);
    });
}

// Emits nothing; callers do so once their own state is set. They raise generation first, because a
// poll still outstanding must not answer into the cleared room after pollInFlight is released.
void Confessional::resetRoom()
{
    pollTimer.stop();
    pollInFlight = false;
    room.clear();
    messages.clear();
    mark = {};
    online = 0;
}

void Confessional::setVisible(bool visible)
{
    pageVisible = visible;
    if (!visible) {
        pollTimer.stop();
        return;
    }
    if (!room.isEmpty()) {
        pollTimer.start();
        poll();
    }
    post({{QStringLiteral("action"), QStringLiteral("rooms")}}, [this](const QJsonObject &reply) {
        rooms = zarn_chat::roomList(reply);
        // An empty list is shown as a connection failure. With a room joined, a good list leaves
        // the error alone, as it may concern the room.
        if (rooms.isEmpty())
            error = translatedError(QString());
        else if (room.isEmpty())
            error.clear();
        Q_EMIT changed();
    });
}

void Confessional::join(const QString &code)
{
    if (busy || code.isEmpty())
        return;
    // Must come before post() captures it; otherwise this join's own reply would count as stale
    // and busy would stay set.
    ++generation;
    resetRoom();
    busy = true;
    error.clear();
    Q_EMIT changed();
    post({{QStringLiteral("action"), QStringLiteral("join")}, {QStringLiteral("room"), code}},
         [this](const QJsonObject &reply) {
             busy = false;
             const QJsonValue issued = reply.value(QLatin1String("token"));
             if (succeeded(reply) && issued.isString() && !issued.toString().isEmpty()) {
                 token = issued.toString();
                 nickname = reply.value(QLatin1String("nick")).toString();
                 room = reply.value(QLatin1String("room")).toString();
                 if (pageVisible && !room.isEmpty()) {
                     pollTimer.start();
                     poll();
                 }
             } else {
                 error = translatedError(errorCode(reply));
             }
             Q_EMIT changed();
         });
}

void Confessional::leave()
{
    if (busy || room.isEmpty())
        return;
    ++generation;
    // The room is dropped before the service answers and does not come back on a refusal; the
    // reply just frees busy and may set an error.
    resetRoom();
    busy = true;
    error.clear();
    post({{QStringLiteral("action"), QStringLiteral("leave")}}, [this](const QJsonObject &reply) {
        busy = false;
        if (!succeeded(reply))
            error = translatedError(errorCode(reply));
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

QString Confessional::messageTime(qlonglong seconds) const
{
    return zarn_chat::messageTime(seconds, QDateTime::currentDateTime(), QLocale());
}

void Confessional::poll()
{
    // Ticks come every 3 seconds but a reply may take longer, so ticks during an open request are
    // skipped; a second poll would ask from the same mark.
    if (!pageVisible || room.isEmpty() || pollInFlight)
        return;
    pollInFlight = true;
    post({{QStringLiteral("action"), QStringLiteral("poll")}, {QStringLiteral("after"), mark.after}},
         [this](const QJsonObject &reply) {
             pollInFlight = false;
             if (succeeded(reply)) {
                 online = reply.value(QLatin1String("online")).toInt(0);
                 zarn_chat::appendMessages(messages, mark, reply.value(QLatin1String("messages")).toArray());
             } else {
                 const QString code = errorCode(reply);
                 if (code == QLatin1String("session_expired") || code == QLatin1String("not_in_room")) {
                     // The service no longer has us in the room: drop it as
                     // a leave would, and whatever was still outstanding.
                     ++generation;
                     resetRoom();
                     // A send or report still waiting has just lost its reply to the new
                     // generation, so busy must be cleared here.
                     busy = false;
                     // After not_in_room the token is kept and goes along with the next join.
                     if (code == QLatin1String("session_expired"))
                         token.clear();
                 }
                 error = translatedError(code);
             }
             Q_EMIT changed();
         });
}

void Confessional::send(const QString &text)
{
    if (busy || room.isEmpty() || text.trimmed().isEmpty())
        return;
    busy = true;
    Q_EMIT changed();
    post({{QStringLiteral("action"), QStringLiteral("send")}, {QStringLiteral("text"), text}},
         [this](const QJsonObject &reply) {
             busy = false;
             if (succeeded(reply)) {
                 error.clear();
                 Q_EMIT sent();
                 // The sent text is not added locally; it appears when a poll brings it back. If
                 // one is already in flight, this call does nothing and a later tick fetches it.
                 poll();
             } else {
                 error = translatedError(errorCode(reply));
             }
             Q_EMIT changed();
         });
}

void Confessional::report(qlonglong id)
{
    if (room.isEmpty() || busy || id <= 0)
        return;
    busy = true;
    Q_EMIT changed();
    post({{QStringLiteral("action"), QStringLiteral("report")}, {QStringLiteral("id"), id}},
         [this](const QJsonObject &reply) {
             busy = false;
             // The error property also carries the confirmation of a successful report.
             error = succeeded(reply) ? trStatus("Zpráva byla nahlášena.") : translatedError(errorCode(reply));
             Q_EMIT changed();
         });
}
