// The chat client against a canned chat service: message order and cap,
// the service's refusals (4xx with JSON) as texts, a lost session and its
// rejoin, and polling only while the chat chapter is on screen.
#include "eventloop.h"
#include "services/chat/confessional.h"
#include "wallet/cannedserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using Answer = zarn_test::CannedServer::Answer;

namespace {

// Compact JSON puts no whitespace between tokens, so a canned body has just the bytes its object
// needs.
QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds one chat message as the canned service sends it. Only the id and the body vary, because
// the tests tell messages apart by id; "mine" is false throughout.
QJsonObject message(qint64 id, const QString &body = u"amen"_s)
{
    return {{u"id"_s, id}, {u"nick"_s, u"Poutník 2"_s}, {u"body"_s, body}, {u"mine"_s, false}};
}

// Reduces the controller's message list to its ids in display order, so a single comparison checks
// order, repeats and the cap. An entry without a usable id reads as 0 and would show up as a
// mismatch.
QList<qint64> idsOf(const QVariantList &messages)
{
    QList<qint64> ids;
    for (const QVariant &entry : messages)
        ids.append(entry.toMap().value(u"id"_s).toLongLong());
    return ids;
}

} // namespace

// Each test scripts the service through `answers`, drives a real Confessional over HTTP and then
// checks two sides: the controller's properties, and the request bodies logged in `requests`. The
// server object outlives the single tests, so init() puts the script and the log back to a known
// state before each test function and each data row.
class TstConfessional : public QObject
{
    Q_OBJECT

    zarn_test::CannedServer server;
    // What the canned service answers per action; a missing action gets
    // {"ok": true}.
    QHash<QString, Answer> answers;
    // The decoded body of each request in order of arrival, whatever its action. Tests rely on
    // that order when they take constLast() as the newest request.
    QList<QJsonObject> requests;

    // Picks out the logged requests of one action and keeps their order. The result is a copy, so
    // a test that waits for a new request has to call this again inside its wait condition.
    QList<QJsonObject> requestsOf(const QString &action) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &request : requests)
            if (request.value(u"action"_s).toString() == action)
                found.append(request);
        return found;
    }

    // A fresh controller for each call, so no room, token or message list carries over from
    // another test.
    std::unique_ptr<Confessional> make()
    {
        return std::make_unique<Confessional>(server.url(u"/zarn/mainnet/vozerarudo.php"_s));
    }

    // A controller in room "zpovednice", shown on screen when `visible`.
    std::unique_ptr<Confessional> joined(bool visible = true)
    {
        // QVERIFY cannot be used here, since it returns without a value from the function it
        // stands in. On a time-out the controller is handed back as it is, and a caller that
        // depends on the room checks joined() itself.
        auto chat = make();
        chat->setVisible(visible);
        chat->join(u"zpovednice"_s);
        if (!QTest::qWaitFor([&chat] { return chat->joined(); }, 5000))
            return chat;
        // The first poll answered, and nothing outstanding.
        if (visible && !QTest::qWaitFor([this] { return !requestsOf(u"poll"_s).isEmpty(); }, 5000))
            return chat;
        // A test may change `answers` right after this call. Letting the rooms, join and poll
        // replies finish first keeps an earlier request from meeting the new script, and gives
        // request counts a fixed starting point.
        settle();
        return chat;
    }

    // Every answer that is not held is out and served, on the controller's
    // network thread and on this one: nothing is outstanding.
    bool settle()
    {
        // A held answer keeps its connection open, so the target is the held count and not zero.
        // With one send held, one open connection is still settled; waiting for none would run
        // into the 5 s time-out.
        return QTest::qWaitFor([this] { return server.openConnections() <= server.heldCount(); }, 5000)
            && zarn_test::settleProcess();
    }

    // A stretch of the three-second poll period, for the checks of when
    // polls come and when they do not.
    static bool sitOut(int ms)
    {
        // qWait runs the event loop while it waits, so the controller's timer can fire and the
        // server can answer. A plain sleep would block both and make the "no poll came" checks
        // meaningless.
        QTest::qWait(ms);
        return true;
    }

private Q_SLOTS:
    // Runs before each test function and each data row. The defaults describe a healthy service:
    // two rooms, a join that gives token "t-1", and an empty poll with two people online. Tests
    // overwrite single entries, and a later insert for the same action replaces the earlier one.
    void init()
    {
        answers.clear();
        requests.clear();
        answers.insert(u"rooms"_s, {200, R"({"ok":true,"rooms":{"zpovednice":"Zpovědnice","modlitebna":"Modlitebna"}})"});
        answers.insert(u"join"_s, {200, R"({"ok":true,"token":"t-1","nick":"Kajícník 1","room":"zpovednice"})"});
        answers.insert(u"poll"_s, {200, R"({"ok":true,"online":2,"messages":[]})"});
        // The request is logged before its answer is looked up, so a test that sees a request in
        // the log cannot assume the controller has its reply yet. Assigning the responder anew
        // here also removes the one that oneOddMessage() installs.
        server.responder = [this](const QByteArray &, const QByteArray &body) {
            const QJsonObject request = QJsonDocument::fromJson(body).object();
            requests.append(request);
            return answers.value(request.value(u"action"_s).toString(), Answer(200, R"({"ok":true})"));
        };
    }

    // Rows for the merge of a reply into the shown list. Two results are checked apart: which ids
    // are shown, and how far the mark moves. An id may be shown at once while the mark stays below
    // it, and the next poll then asks for it again.
    void appendMessages_data()
    {
        QTest::addColumn<QList<qint64>>("kept"); // vouched for before the reply
        QTest::addColumn<QList<qint64>>("received");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<qint64>("after"); // what the next poll asks for
        // The newest id waits for a later one to vouch for it, so an id
        // below it still shows: the newest may be the odd one.
        QTest::newRow("out of order") << QList<qint64>() << QList<qint64>{5, 7, 6} << QList<qint64>{5, 7, 6} << qint64(6);
        // A second copy of 6 does not vouch for the first, so the mark stays at 5. Only a higher
        // id can move it on to 6.
        QTest::newRow("repeated id") << QList<qint64>{5} << QList<qint64>{5, 6, 6} << QList<qint64>{5, 6} << qint64(5);
        // 3 lies below the mark 9, so it counts as already seen and is dropped rather than put in
        // front of 9.
        QTest::newRow("older than kept") << QList<qint64>{9} << QList<qint64>{3, 10} << QList<qint64>{9, 10} << qint64(9);
        QTest::newRow("missing id") << QList<qint64>() << QList<qint64>{0, 1} << QList<qint64>{1} << qint64(0);
        const qint64 far = qint64(1) << 62;
        // Ids above largestMessageId are left out altogether: they are neither shown nor allowed
        // to affect the mark. Here 6 is shown as if it had come alone, and the mark stays at 5.
        QTest::newRow("id 2^62 refused") << QList<qint64>{5} << QList<qint64>{far, 6} << QList<qint64>{5, 6} << qint64(5);
        QTest::newRow("id 2^62 first refused") << QList<qint64>() << QList<qint64>{far, 2} << QList<qint64>{2} << qint64(0);
        // 2^53-1 is the last integer below the range where a JSON number read as a double can
        // stand for two neighbouring integers. The id itself is still accepted; one more, in the
        // next row, is not.
        QTest::newRow("largest exact JSON id") << QList<qint64>() << QList<qint64>{zarn_chat::largestMessageId}
                                               << QList<qint64>{zarn_chat::largestMessageId} << qint64(0);
        QTest::newRow("beyond exact JSON ids")
            << QList<qint64>() << QList<qint64>{zarn_chat::largestMessageId + 1} << QList<qint64>() << qint64(0);
        QTest::newRow("leap at the bound") << QList<qint64>{5} << QList<qint64>{5 + zarn_chat::largestIdLeap}
                                           << QList<qint64>{5, 5 + zarn_chat::largestIdLeap} << qint64(5);
        // The far id 1000006 is shown although it is 1000001 above the mark. It is 999999 above 7,
        // which is within the leap, so it vouches for 7 and the mark moves from 5 to 7.
        QTest::newRow("leap past the bound") << QList<qint64>{5} << QList<qint64>{6 + zarn_chat::largestIdLeap, 7}
                                             << QList<qint64>{5, 6 + zarn_chat::largestIdLeap, 7} << qint64(7);
        QTest::newRow("negative id") << QList<qint64>() << QList<qint64>{-4, 3} << QList<qint64>{3} << qint64(0);
        // Each id is within 1,000,000 of the one before: 9 vouches for 5, 400 for 9, and 900000
        // for 400. Nothing follows 900000, so the mark stops at 400.
        QTest::newRow("steps vouch for each other")
            << QList<qint64>{5} << QList<qint64>{9, 400, 900000} << QList<qint64>{5, 9, 400, 900000} << qint64(400);
        // One message far ahead, the first of the room or a later one, and
        // the room's messages after it.
        const qint64 ahead = 1000000000000000;
        // 10^15 is too far above the others to vouch for them. 8 vouches for 7, and 8 itself
        // waits, so the mark ends at 7 and not at 8. Had the mark followed the highest id, the
        // room's following messages would all count as old.
        QTest::newRow("first id 10^15") << QList<qint64>() << QList<qint64>{ahead, 7, 8}
                                        << QList<qint64>{ahead, 7, 8} << qint64(7);
        QTest::newRow("first id 2^53-1") << QList<qint64>() << QList<qint64>{zarn_chat::largestMessageId, 7, 8}
                                         << QList<qint64>{zarn_chat::largestMessageId, 7, 8} << qint64(7);
        // Here the far id is near enough to vouch: 1000005 is 999998 above 7, so the mark reaches
        // 7, while 1000005 itself is still waiting.
        QTest::newRow("jump of exactly 1,000,000") << QList<qint64>{5} << QList<qint64>{5 + zarn_chat::largestIdLeap, 6, 7}
                                                   << QList<qint64>{5, 5 + zarn_chat::largestIdLeap, 6, 7} << qint64(7);
        QList<qint64> many, newest;
        for (qint64 id = 1; id <= 170; ++id)
            many.append(id);
        for (qint64 id = 11; id <= 170; ++id)
            newest.append(id);
        // The cap drops from the front of the list: 170 - 160 = 10, so ids 1 to 10 go and 11 is
        // the first shown. The mark does not depend on the cut and stands at 169, one below the
        // newest.
        QTest::newRow("170 cut to 160") << QList<qint64>() << many << newest << qint64(169);
    }

    // Each kept id is both in the list and under the mark, so `kept` describes a list whose newest
    // message has already been vouched for.
    void appendMessages()
    {
        QFETCH(QList<qint64>, kept);
        QFETCH(QList<qint64>, received);
        QFETCH(QList<qint64>, expected);
        QFETCH(qint64, after);
        QVariantList messages;
        zarn_chat::PollMark mark;
        for (qint64 id : kept) {
            messages.append(message(id).toVariantMap());
            mark.after = id;
        }
        QJsonArray incoming;
        // A 0 in the table stands for a message object with no id at all, not for one whose id is
        // 0.
        for (qint64 id : received)
            incoming.append(id ? message(id) : QJsonObject{{u"body"_s, u"no id"_s}});
        zarn_chat::appendMessages(messages, mark, incoming);
        QCOMPARE(idsOf(messages), expected);
        QCOMPARE(mark.after, after);
        // Sent again, as a service does for everything above the mark,
        // nothing shows twice.
        zarn_chat::appendMessages(messages, mark, incoming);
        // For "repeated id" the mark is still 5 after the first call, so 6 passes the mark a
        // second time. It has to be recognised from the list itself.
        QCOMPARE(idsOf(messages), expected);
    }

    void messageTime_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<QString>("expected");
        // "now" is 2027-03-14 15:30:00 UTC.
        QTest::newRow("today, Czech") << u"cs_CZ"_s << qint64(1805032800) << u"14:00"_s;
        // The format follows the locale passed in: a 24-hour clock for Czech, a 12-hour one for US
        // English.
        QTest::newRow("today, English") << u"en_US"_s << qint64(1805032800) << u"2:00\u202FPM"_s;
        // 1804946400 is exactly 86400 s before the first row's time, so the clock time is again
        // 14:00 and the change of day alone adds the date.
        QTest::newRow("yesterday, Czech") << u"cs_CZ"_s << qint64(1804946400) << u"13.03.27 14:00"_s;
        QTest::newRow("no time") << u"cs_CZ"_s << qint64(0) << QString();
        // One second before 2000-01-01 00:00:00 UTC. Such a time, like 0 or one two days ahead of
        // "now", gives an empty text instead of a misleading date.
        QTest::newRow("before 2000") << u"cs_CZ"_s << qint64(946684799) << QString();
        QTest::newRow("two days ahead") << u"cs_CZ"_s << qint64(1805038200 + 2 * 86400) << QString();
    }

    void messageTime()
    {
        QFETCH(QString, language);
        QFETCH(qint64, sent);
        QFETCH(QString, expected);
        // "now" is passed in with a fixed UTC zone, so neither the machine's clock nor its time
        // zone decides what counts as today.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1805038200, QTimeZone::utc());
        const QString shown = zarn_chat::messageTime(sent, now, QLocale(language));
        // Locale data differ in the space before AM/PM between releases.
        QCOMPARE(QString(shown).replace(QChar(0x202F), u' '), QString(expected).replace(QChar(0x202F), u' '));
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const QString again = u"Vstup do místnosti znovu."_s;
        const QString unreachable = u"Se Zpovědnicí se nepodařilo spojit."_s;
        QTest::newRow("session_expired") << u"session_expired"_s << again;
        QTest::newRow("not_in_room") << u"not_in_room"_s << again;
        QTest::newRow("rate_limited") << u"rate_limited"_s << u"Počkej chvíli před dalším pokusem."_s;
        QTest::newRow("links_or_phone") << u"links_or_phone"_s << u"Zpráva obsahuje odkaz nebo telefonní číslo."_s;
        QTest::newRow("invalid_length") << u"invalid_length"_s << u"Zpráva musí mít 1 až 500 znaků."_s;
        // Codes are compared with their case. A code that is not known exactly as written falls
        // back to the text for no connection, as an empty one does.
        QTest::newRow("other case") << u"Rate_Limited"_s << unreachable;
        QTest::newRow("unknown") << u"unknown_room"_s << unreachable;
        QTest::newRow("empty") << QString() << unreachable;
    }

    void errorTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(make()->translatedError(code).toString(), text);
    }

    // The poll keeps order, skips what it has, caps the list, and asks only
    // for what is newer.
    void pollKeepsTheNewest()
    {
        QJsonArray first;
        for (qint64 id = 1; id <= 170; ++id)
            first.append(message(id));
        // A repeat of 3 after 170. By then 3 is far from the end of the list, so it must neither
        // show again nor push a newer message out of the 160.
        first.append(message(3));
        answers.insert(u"poll"_s, {200, bytes({{u"ok"_s, true}, {u"online"_s, 4}, {u"messages"_s, first}})});
        const auto chat = joined();
        QVERIFY(QTest::qWaitFor([&chat] { return chat->property("online").toInt() == 4; }, 5000));
        const QList<qint64> ids = idsOf(chat->property("messages").toList());
        QCOMPARE(ids.size(), 160);
        QCOMPARE(ids.constFirst(), 11);
        QCOMPARE(ids.constLast(), 170);
        // This reply has no "online" on purpose, and its one message continues the list kept from
        // the first poll.
        answers.insert(u"poll"_s, {200, bytes({{u"ok"_s, true}, {u"messages"_s, QJsonArray{message(171)}}})});
        chat->poll();
        QVERIFY(QTest::qWaitFor([this] { return requestsOf(u"poll"_s).size() == 2; }, 5000));
        QVERIFY(settle());
        // 170 waits for a later id to vouch for it.
        QCOMPARE(requestsOf(u"poll"_s).constLast().value(u"after"_s).toInteger(), 169);
        QCOMPARE(requestsOf(u"poll"_s).constLast().value(u"token"_s).toString(), u"t-1"_s);
        QCOMPARE(idsOf(chat->property("messages").toList()).constLast(), 171);
        QCOMPARE(chat->property("online").toInt(), 0); // a reply without "online" counts 0
    }

    void oneOddMessage_data()
    {
        QTest::addColumn<QList<qint64>>("before"); // the room's messages when it is joined
        QTest::addColumn<qint64>("odd"); // then one message far ahead
        QTest::addColumn<QList<qint64>>("later"); // and the room's next messages
        QTest::newRow("first id 10^15") << QList<qint64>() << qint64(1000000000000000) << QList<qint64>{7, 8};
        QTest::newRow("first id 2^53-1") << QList<qint64>() << zarn_chat::largestMessageId << QList<qint64>{7, 8};
        QTest::newRow("jump of exactly 1,000,000")
            << QList<qint64>{4, 5} << qint64(5 + zarn_chat::largestIdLeap) << QList<qint64>{6, 7};
        QTest::newRow("jump just under 1,000,000")
            << QList<qint64>{4, 5} << qint64(4 + zarn_chat::largestIdLeap) << QList<qint64>{6, 7};
    }

    // A service that answers every poll with the room's messages above
    // "after", in the order they came: one message far ahead of the others,
    // the room's first or a later one, never keeps the room's next messages
    // out, and nothing shows twice.
    void oneOddMessage()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(qint64, odd);
        QFETCH(QList<qint64>, later);
        QList<qint64> room = before;
        // `room` is captured by reference, so an id appended further down is part of the next
        // answer. Unlike the fixed script, this responder applies "after", which makes the
        // controller's mark decide what it gets to see.
        server.responder = [this, &room](const QByteArray &, const QByteArray &body) {
            const QJsonObject request = QJsonDocument::fromJson(body).object();
            requests.append(request);
            const QString action = request.value(u"action"_s).toString();
            if (action != u"poll"_s)
                return answers.value(action, Answer(200, R"({"ok":true})"));
            QJsonArray above;
            for (const qint64 id : std::as_const(room))
                if (id > request.value(u"after"_s).toInteger())
                    above.append(message(id));
            return Answer(200, bytes({{u"ok"_s, true}, {u"online"_s, 2}, {u"messages"_s, above}}));
        };
        const auto chat = joined();
        QVERIFY(chat->joined());
        // Polls once and waits for the exact list. The count is compared with > because the
        // controller's own timer may add a poll meanwhile. Waiting for the list as well is needed,
        // since a logged request does not mean its reply has been taken in.
        const auto polled = [this, &chat](const QList<qint64> &expected) {
            const qsizetype polls = requestsOf(u"poll"_s).size();
            chat->poll();
            return QTest::qWaitFor([&] { return requestsOf(u"poll"_s).size() > polls; }, 5000)
                && QTest::qWaitFor([&] { return idsOf(chat->property("messages").toList()) == expected; }, 5000);
        };
        QList<qint64> shown = before;
        QVERIFY(polled(shown));
        room.append(odd);
        shown.append(odd);
        QVERIFY(polled(shown));
        for (const qint64 id : std::as_const(later)) {
            room.append(id);
            shown.append(id);
            QVERIFY2(polled(shown), qPrintable(u"message %1 after %2"_s.arg(id).arg(odd)));
        }
        // One more poll with nothing new in the room. It carries the mark as it stands after the
        // last message, which the next check reads, and shows that ids sent again are not repeated
        // in the list.
        QVERIFY(polled(shown));
        // With "after" at 10^15 the service would hold back 7 and 8, because it sends only ids
        // above it. The mark therefore has to stay below the odd id to the end.
        QVERIFY(requestsOf(u"poll"_s).constLast().value(u"after"_s).toInteger() < odd);
    }

    // Refusals come as 4xx with JSON and read like a 200 reply; server
    // errors and unreadable bodies read as no connection.
    void refusalsBecomeTexts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("stillJoined");
        const QByteArray limited = R"({"ok":false,"error":"rate_limited"})";
        const QString wait = u"Počkej chvíli před dalším pokusem."_s;
        const QString unreachable = u"Se Zpovědnicí se nepodařilo spojit."_s;
        QTest::newRow("send 429") << u"send"_s << 429 << limited << wait << true;
        QTest::newRow("send 422") << u"send"_s << 422 << QByteArray(R"({"ok":false,"error":"links_or_phone"})")
                                  << u"Zpráva obsahuje odkaz nebo telefonní číslo."_s << true;
        QTest::newRow("send 400") << u"send"_s << 400 << QByteArray(R"({"ok":false,"error":"invalid_length"})")
                                  << u"Zpráva musí mít 1 až 500 znaků."_s << true;
        // The same body as "send 429", but here the status decides: under a 500 the JSON code is
        // not used.
        QTest::newRow("send 500 with JSON") << u"send"_s << 500 << limited << unreachable << true;
        QTest::newRow("send not JSON") << u"send"_s << 200 << QByteArray("<html>") << unreachable << true;
        // 163841 is 160 * 1024 + 1. The padding is spaces, which JSON allows after the object, so
        // the size is the only reason this reply is not read as "rate_limited".
        QTest::newRow("send too large") << u"send"_s << 200 << QByteArray(limited).leftJustified(163841, ' ')
                                        << unreachable << true;
        // An expired session reported to a send shows the text but keeps the room. The room is
        // given up when a poll reports it, as lostSessionRejoins() checks.
        QTest::newRow("send expired") << u"send"_s << 401 << QByteArray(R"({"ok":false,"error":"session_expired"})")
                                      << u"Vstup do místnosti znovu."_s << true;
        QTest::newRow("report 429") << u"report"_s << 429 << limited << wait << true;
        // The confirmation of a report is shown through the same `error` property as the refusals.
        QTest::newRow("report ok") << u"report"_s << 200 << QByteArray(R"({"ok":true})")
                                   << u"Zpráva byla nahlášena."_s << true;
        QTest::newRow("leave 429") << u"leave"_s << 429 << limited << wait << false;
        QTest::newRow("poll 429") << u"poll"_s << 429 << limited << wait << true;
        QTest::newRow("poll 503") << u"poll"_s << 503 << limited << unreachable << true;
    }

    void refusalsBecomeTexts()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, stillJoined);
        const auto chat = joined();
        QVERIFY(chat->joined());
        QSignalSpy sent(chat.get(), &Confessional::sent);
        answers.insert(action, {status, body});
        if (action == u"send"_s)
            chat->send(u"amen"_s);
        else if (action == u"report"_s)
            chat->report(7);
        else if (action == u"leave"_s)
            chat->leave();
        else
            chat->poll();
        QVERIFY(QTest::qWaitFor([&] { return !requestsOf(action).isEmpty(); }, 5000));
        // For polls the wait above is met at once by the poll made while joining, so this wait on
        // the text is what shows that the scripted reply has been handled.
        QVERIFY(QTest::qWaitFor([&] { return chat->property("error").toString() == error; }, 5000));
        QVERIFY(!chat->property("busy").toBool());
        QCOMPARE(chat->joined(), stillJoined);
        QCOMPARE(sent.count(), 0);
    }

    void lostSessionRejoins_data()
    {
        QTest::addColumn<QString>("code");
        // Whether the next join sends the old token: it is dropped when the session has expired,
        // and kept when the service only says the user is not in the room.
        QTest::addColumn<bool>("keepsToken");
        QTest::newRow("session expired") << u"session_expired"_s << false;
        QTest::newRow("not in room") << u"not_in_room"_s << true;
    }

    void lostSessionRejoins()
    {
        QFETCH(QString, code);
        QFETCH(bool, keepsToken);
        answers.insert(u"poll"_s, {200, bytes({{u"ok"_s, true}, {u"online"_s, 3}, {u"messages"_s, QJsonArray{message(4)}}})});
        const auto chat = joined();
        QVERIFY(QTest::qWaitFor([&chat] { return chat->property("online").toInt() == 3; }, 5000));
        // A send is outstanding when the poll finds the session gone: its
        // reply is dropped and the controls come back.
        answers.insert(u"send"_s, {200, R"({"ok":true})", true});
        QSignalSpy sent(chat.get(), &Confessional::sent);
        chat->send(u"amen"_s);
        QVERIFY(QTest::qWaitFor([this] { return server.heldCount() == 1; }, 5000));
        answers.insert(u"poll"_s, {409, bytes({{u"ok"_s, false}, {u"error"_s, code}})});
        chat->poll();
        QVERIFY(QTest::qWaitFor([&chat] { return !chat->joined(); }, 5000));
        QCOMPARE(chat->property("error").toString(), u"Vstup do místnosti znovu."_s);
        QVERIFY(chat->property("messages").toList().isEmpty());
        QCOMPARE(chat->property("online").toInt(), 0);
        QVERIFY(!chat->property("busy").toBool());
        QVERIFY(!chat->polling());
        // The send's reply arrives only now, after the room is gone. It says ok, yet `sent` must
        // stay silent, because the message belonged to the lost session.
        server.release();
        QVERIFY(settle());
        QCOMPARE(sent.count(), 0);

        answers.insert(u"poll"_s, {200, bytes({{u"ok"_s, true}, {u"messages"_s, QJsonArray{message(4)}}})});
        chat->join(u"zpovednice"_s);
        QVERIFY(QTest::qWaitFor([&chat] { return chat->joined(); }, 5000));
        QCOMPARE(requestsOf(u"join"_s).constLast().contains(u"token"_s), keepsToken);
        QVERIFY(chat->polling());
        QVERIFY(chat->property("error").toString().isEmpty());
        QVERIFY(QTest::qWaitFor([&chat] { return chat->property("messages").toList().size() == 1; }, 5000));
        QCOMPARE(requestsOf(u"poll"_s).constLast().value(u"after"_s).toInteger(), 0);
    }

    // Polls every 3000 ms, only while the chat is on screen and a room is
    // joined; showing the page again polls at once and reloads the rooms.
    void pollsOnlyWhileVisible()
    {
        // Joined but hidden. The 3300 ms wait is longer than one 3000 ms period, so a timer
        // running by mistake would have polled by its end.
        const auto chat = joined(false);
        QVERIFY(chat->joined());
        QVERIFY(sitOut(3300));
        QCOMPARE(requestsOf(u"poll"_s).size(), 0);
        QVERIFY(!chat->polling());

        chat->setVisible(true);
        QVERIFY(chat->polling());
        QVERIFY(QTest::qWaitFor([this] { return requestsOf(u"poll"_s).size() == 1; }, 1000));
        QCOMPARE(requestsOf(u"rooms"_s).size(), 1);
        // The times bracket the period: at about 2700 ms there must still be one poll, and the
        // second has to come within the next 800 ms, so before about 3500 ms.
        QVERIFY(sitOut(2700));
        QCOMPARE(requestsOf(u"poll"_s).size(), 1);
        QVERIFY(QTest::qWaitFor([this] { return requestsOf(u"poll"_s).size() == 2; }, 800));

        chat->setVisible(false);
        QVERIFY(!chat->polling());
        QVERIFY(sitOut(3300));
        QCOMPARE(requestsOf(u"poll"_s).size(), 2);
        chat->poll(); // hidden: nothing
        QVERIFY(settle());
        QCOMPARE(requestsOf(u"poll"_s).size(), 2);
        QVERIFY(chat->joined()); // the room and the token stay for the next visit
    }

    void neverTwoPollsAtOnce()
    {
        const auto chat = joined();
        // The answer is held, so the first of the three calls stays outstanding during the others.
        // Two requests are expected in all: the poll made while joining and this one.
        answers.insert(u"poll"_s, {200, R"({"ok":true,"messages":[]})", true});
        chat->poll();
        chat->poll();
        chat->poll();
        QVERIFY(QTest::qWaitFor([this] { return server.heldCount() >= 1; }, 5000));
        QVERIFY(settle());
        QCOMPARE(requestsOf(u"poll"_s).size(), 2);
        server.release();
    }

    void sendAndReport()
    {
        const auto chat = joined();
        QSignalSpy sent(chat.get(), &Confessional::sent);
        // Blank text and ids of zero or less are refused by the controller itself, so no request
        // goes out.
        chat->send(u"   "_s);
        chat->report(0);
        chat->report(-4);
        QVERIFY(settle());
        QVERIFY(requestsOf(u"send"_s).isEmpty() && requestsOf(u"report"_s).isEmpty());

        // Counted before the send, because a successful send polls at once. The 1000 ms limit
        // below is well under the 3000 ms period, so the timer alone would not normally meet it.
        const int polls = requestsOf(u"poll"_s).size();
        chat->send(u"  Pokoj vám.  "_s);
        QVERIFY(chat->property("busy").toBool());
        chat->report(5); // busy: nothing
        QVERIFY(sent.wait(5000));
        // The text goes out as typed, with its outer spaces; the blank check does not trim what is
        // sent.
        QCOMPARE(requestsOf(u"send"_s).constLast().value(u"text"_s).toString(), u"  Pokoj vám.  "_s);
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(u"poll"_s).size() == polls + 1; }, 1000));
        QVERIFY(requestsOf(u"report"_s).isEmpty());

        chat->report(5);
        QVERIFY(QTest::qWaitFor([&chat] { return !chat->property("busy").toBool(); }, 5000));
        QCOMPARE(requestsOf(u"report"_s).constLast().value(u"id"_s).toInteger(), 5);
        QCOMPARE(chat->property("error").toString(), u"Zpráva byla nahlášena."_s);
    }

    void joinRules()
    {
        auto chat = make();
        chat->join(QString());
        QVERIFY(settle());
        QVERIFY(requestsOf(u"join"_s).isEmpty());

        // The reply says ok but has an empty token. Without a token the user is not joined, and
        // the text is the one for no connection. Holding the reply keeps the controller busy while
        // the second join is tried.
        answers.insert(u"join"_s, {200, R"({"ok":true,"token":"","nick":"X","room":"zpovednice"})", true});
        chat->join(u"zpovednice"_s);
        chat->join(u"modlitebna"_s); // busy: nothing
        QVERIFY(QTest::qWaitFor([this] { return server.heldCount() == 1; }, 5000));
        server.release();
        QVERIFY(QTest::qWaitFor([&chat] { return !chat->property("busy").toBool(); }, 5000));
        QCOMPARE(requestsOf(u"join"_s).size(), 1);
        QVERIFY(!chat->joined());
        QCOMPARE(chat->property("error").toString(), u"Se Zpovědnicí se nepodařilo spojit."_s);
    }

    void roomList()
    {
        auto chat = make();
        chat->setVisible(true);
        QVERIFY(QTest::qWaitFor([&chat] { return chat->property("rooms").toList().size() == 2; }, 5000));
        // The service's object of code and name pairs becomes a list ordered by code, so
        // "modlitebna" comes first although the reply names "zpovednice" first.
        const QVariantList expected{QVariantMap{{u"code"_s, u"modlitebna"_s}, {u"name"_s, u"Modlitebna"_s}},
                                    QVariantMap{{u"code"_s, u"zpovednice"_s}, {u"name"_s, u"Zpovědnice"_s}}};
        QCOMPARE(chat->property("rooms").toList(), expected);
        QVERIFY(chat->property("error").toString().isEmpty());

        // A list that comes after a join has started belongs to the past.
        answers.insert(u"rooms"_s, {200, R"({"ok":true,"rooms":{"jina":"Jiná"}})", true});
        // Showing the chat while it is already shown asks for the rooms again. This request is
        // held so that the join can overtake it.
        chat->setVisible(true);
        QVERIFY(QTest::qWaitFor([this] { return server.heldCount() == 1; }, 5000));
        chat->join(u"zpovednice"_s);
        QVERIFY(QTest::qWaitFor([&chat] { return chat->joined(); }, 5000));
        server.release();
        QVERIFY(settle());
        QCOMPARE(chat->property("rooms").toList(), expected);

        // An ok reply without "rooms" counts as a failure: the old list is emptied rather than
        // kept, and the text for no connection is shown.
        answers.insert(u"rooms"_s, {200, R"({"ok":true})"});
        chat->setVisible(true);
        QVERIFY(QTest::qWaitFor([&chat] { return chat->property("rooms").toList().isEmpty(); }, 5000));
        QCOMPARE(chat->property("error").toString(), u"Se Zpovědnicí se nepodařilo spojit."_s);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included after it for the test to link.
QTEST_MAIN(TstConfessional)
#include "tst_confessional.moc"
