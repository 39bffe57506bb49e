/*
 * Parses a request, checks what it asks for, frames the answer, decides who gets a connection
 * place and cuts the pool into pages. readRequest starts afresh on the whole buffer at each call,
 * and its method, target and body are what readCall takes. For a full server, admitConnection
 * weighs the deadlines from overdueAt and the work units handed to it; it only names the
 * connection to close and leaves the closing and the resting to its caller. Nothing is stored
 * between calls.
 */
#include "peerhttp.h"

#include "peerrecords.h"

#include "common/httphead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace zarn_peer {

namespace {

HttpRequest refused(int status)
{
    HttpRequest request;
    request.state = HttpRequest::State::Refused;
    request.status = status;
    return request;
}

// True for an empty text as well, so heightValue tests for emptiness first.
bool digitsOnly(const QByteArray &text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// 1 to 18 digits without a leading zero ("0" itself allowed), so the value
// always fits a signed 64-bit integer.
qint64 heightValue(const QString &text)
{
    // The digit test comes before the conversion because toLongLong would also take a sign. "7"
    // gives 7, while "007" and "+7" give -1.
    if (text.isEmpty() || text.size() > 18 || !digitsOnly(text.toLatin1()) || (text.size() > 1 && text.front() == u'0'))
        return -1;
    return text.toLongLong();
}

} // namespace

HttpRequest readRequest(const QByteArray &buffer)
{
    if (buffer.size() > requestLimit)
        return refused(413);
    const qsizetype blank = buffer.indexOf("\r\n\r\n");
    // Without a blank line the head may still be arriving; once the buffer exceeds headLimit,
    // waiting ends with 413.
    if (blank < 0)
        return buffer.size() > headLimit ? refused(413) : HttpRequest {};
    if (blank > headLimit)
        return refused(413);

    QByteArray contentType;
    const zarn_http::Head head = zarn_http::readHead(
        QByteArrayView(buffer).first(blank), contentLengthLimit, [&](QByteArrayView name, QByteArrayView value) {
            if (zarn_http::equalsNoCase(name, "content-type"))
                contentType = value.toByteArray().toLower();
            // False for any content-encoding header, and for a content-length value of more than 8
            // characters, leading zeros included.
            return !zarn_http::equalsNoCase(name, "content-encoding")
                && !(zarn_http::equalsNoCase(name, "content-length") && value.size() > contentLengthDigits);
        });
    // Judged before head.fault, so a malformed request line answers 400 even when the length is
    // too large. The split keeps empty pieces, so a doubled space gives more than three parts and
    // is refused.
    const QList<QByteArray> requestLine = head.startLine.toByteArray().trimmed().split(' ');
    if (requestLine.size() != 3 || (requestLine.at(2) != "HTTP/1.1" && requestLine.at(2) != "HTTP/1.0"))
        return refused(400);
    if (head.fault != zarn_http::Fault::None)
        return refused(head.fault == zarn_http::Fault::LengthTooLarge ? 413 : 400);
    const bool lengthGiven = head.contentLength >= 0;
    const qint64 bodyLength = lengthGiven ? head.contentLength : 0;

    // The 4 is the blank line's "\r\n\r\n". With the blank at 100 and a length of 20, end is 124:
    // 123 bytes wait for more, 125 are refused.
    const qsizetype end = blank + 4 + bodyLength;
    if (buffer.size() < end)
        return {};
    if (buffer.size() > end)
        return refused(400);
    HttpRequest request;
    request.method = requestLine.at(0);
    if (request.method == "GET" && bodyLength != 0)
        return refused(400);
    // The type must match exactly, so a charset parameter after it is refused. Methods other than
    // GET and POST pass here and are left to readCall.
    if (request.method == "POST" && (!lengthGiven || contentType != "application/json"))
        return refused(400);
    request.state = HttpRequest::State::Complete;
    request.target = requestLine.at(1);
    request.body = buffer.mid(blank + 4);
    return request;
}

PeerCall readCall(const QByteArray &method, const QByteArray &target, const QByteArray &body)
{
    PeerCall call;
    const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
    // A target with a scheme or host, such as "//host/peer", answers 404 even though its path
    // would fit.
    if (!url.isValid() || !url.isRelative() || !url.authority().isEmpty() || url.hasFragment()
        || (url.path() != QLatin1String("/") && url.path() != QLatin1String("/peer"))) {
        call.status = 404;
        return call;
    }
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QStringList keys;
    for (const auto &[key, value] : items) {
        // Refusing a repeated key means that no value silently replaces an earlier one.
        if (keys.contains(key)
            || (key != QLatin1String("action") && key != QLatin1String("height") && key != QLatin1String("parent")
                && key != QLatin1String("after"))) {
            call.status = 400;
            return call;
        }
        keys.append(key);
        if (key == QLatin1String("action"))
            call.action = value;
        else if (key == QLatin1String("height"))
            call.height = heightValue(value);
        else if (key == QLatin1String("parent"))
            call.parent = value;
        else
            call.after = value;
    }

    const bool submit = call.action == QLatin1String("submit");
    // The method is checked before the action is known to exist: an unknown action gives 405 with
    // POST but 404 with GET.
    if (method != (submit ? "POST" : "GET")) {
        call.status = 405;
        return call;
    }
    if (call.action == QLatin1String("tip"))
        return call;
    if (call.action == QLatin1String("header")) {
        // The height is -1 when it was missing or malformed, so one comparison covers both. Here 0
        // is allowed; a round starts at 1.
        call.status = call.height >= 0 ? 0 : 400;
        return call;
    }
    if (call.action == QLatin1String("round")) {
        call.status = call.height >= 1 && validHash(call.parent) ? 0 : 400;
        return call;
    }
    if (call.action == QLatin1String("pool")) {
        call.status = call.after.isEmpty() || validHash(call.after) ? 0 : 400;
        return call;
    }
    if (submit) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        // object() is empty when the document is not an object, so the lookup may precede the
        // isObject test.
        const QJsonObject object = document.object();
        const QJsonValue hex = object.value(QLatin1String("tx_as_hex"));
        if (!document.isObject() || object.size() != 1 || !hex.isString()
            || !validHex(hex.toString(), submitHexLimit)) {
            call.status = 400;
            return call;
        }
        call.txHex = hex.toString();
        return call;
    }
    call.status = 404;
    return call;
}

QByteArray httpAnswer(int status, const QJsonObject &body)
{
    QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Status and body are replaced together, before Content-Length is taken from the final bytes.
    if (bytes.size() > answerLimit) {
        status = 503;
        bytes = QByteArrayLiteral("{\"error\":\"Response limit\"}");
    }
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK\r\n" : " Error\r\n")
        + "Content-Type: application/json\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes;
}

qint64 overdueAt(const OpenConnection &connection, const ServerTimes &times)
{
    if (!connection.headDone)
        return connection.acceptedAt + times.headDeadlineMs;
    if (!connection.bodyPending)
        return -1;
    // The deadline moves on with each byte received: 163840 bytes add 10000 ms, so with the
    // default times it falls 13000 ms after the head.
    return connection.headDoneAt + times.bodyDeadlineMs + connection.bodyBytes * 1000 / bodyRateFloor;
}

double workAt(const Work &work, qint64 now, qint64 halfLifeMs)
{
    // A clock that stepped back would make the units grow, and a half-life of 0 would divide by
    // zero; both leave the units as they are.
    if (now <= work.at || halfLifeMs <= 0)
        return work.units;
    // 16 units with a half-life of 2000 ms are 4 after 4000 ms.
    return work.units * std::exp2(-double(now - work.at) / double(halfLifeMs));
}

Work addWork(const Work &work, double units, qint64 now, qint64 halfLifeMs)
{
    // The time never moves back, else a span already decayed would be decayed again.
    return { workAt(work, now, halfLifeMs) + units, std::max(now, work.at) };
}

Admission admitConnection(const QList<OpenConnection> &open,
    const QHash<QString, qint64> &resting,
    const QString &address,
    qint64 now,
    const QHash<QString, double> &work,
    const ServerTimes &times)
{
    // Rest and the address's own quota are tested before the free places, so they hold on an idle
    // server too.
    if (resting.value(address, 0) > now)
        return {};
    const auto sameAddress = std::count_if(
        open.cbegin(), open.cend(), [&address](const OpenConnection &c) { return c.address == address; });
    if (sameAddress >= connectionsPerAddress)
        return {};
    if (open.size() < maximumConnections)
        return { true, -1, false };

    // The slowest: the connection that missed its deadline the longest ago.
    qsizetype overdue = -1;
    qint64 overdueSince = 0;
    for (qsizetype i = 0; i < open.size(); ++i) {
        const qint64 deadline = overdueAt(open.at(i), times);
        if (deadline < 0 || deadline > now)
            continue;
        if (overdue < 0 || deadline < overdueSince) {
            overdue = i;
            overdueSince = deadline;
        }
    }
    if (overdue >= 0)
        return { true, overdue, true };

    // Else the busiest address gives up a place, if it has had clearly more.
    QString busiest;
    double most = 0;
    for (const OpenConnection &c : open) {
        const double units = work.value(c.address, 0);
        // The isEmpty test lets the first connection set the address even when its units are 0.
        if (busiest.isEmpty() || units > most) {
            busiest = c.address;
            most = units;
        }
    }
    // A newcomer with 3 units needs the busiest to have more than 2 * 3 + 8 = 14. If the
    // newcomer's own address is the busiest, the test fails, so it cannot displace itself.
    if (!(most > 2 * work.value(address, 0) + workMargin))
        return {};
    // Of its connections, the one longest at sending its request, else the
    // one taken last.
    const auto givesWayFirst = [&times](const OpenConnection &a, const OpenConnection &b) {
        // Any deadline marks a request still being sent; none has passed at this point, or the
        // overdue branch would have returned.
        const bool aSending = overdueAt(a, times) >= 0;
        const bool bSending = overdueAt(b, times) >= 0;
        if (aSending != bSending)
            return aSending;
        // Among finished requests the newest goes, which spares those that have waited longest for
        // their answer.
        return aSending ? a.acceptedAt < b.acceptedAt : a.acceptedAt > b.acceptedAt;
    };
    // The busiest address was taken from the open connections, so the loop finds a victim.
    qsizetype victim = -1;
    for (qsizetype i = 0; i < open.size(); ++i) {
        if (open.at(i).address == busiest && (victim < 0 || givesWayFirst(open.at(i), open.at(victim))))
            victim = i;
    }
    return { true, victim, false };
}

QJsonObject poolPage(const QList<PoolRow> &rows, const QString &after)
{
    QJsonArray page;
    qsizetype total = 0;
    QString lastAdded;
    QString next;
    for (const PoolRow &row : rows) {
        // Compared by order, not looked up, so paging goes on even if the transaction named by
        // after has left the pool.
        if (!(row.idHash > after))
            continue;
        if (page.size() >= poolPageRows || poolPageCharacters - total < row.txBlob.size()) {
            // The last id on this page, not the first one left out, because the next call takes
            // ids greater than it. Of 20 small rows the page holds 16 and next is the sixteenth
            // id; the following page holds 4 and leaves next empty.
            next = lastAdded;
            break;
        }
        page.append(
            QJsonObject { { QStringLiteral("id_hash"), row.idHash }, { QStringLiteral("tx_blob"), row.txBlob } });
        lastAdded = row.idHash;
        total += row.txBlob.size();
    }
    return { { QStringLiteral("transactions"), page }, { QStringLiteral("next"), next } };
}

} // namespace zarn_peer
