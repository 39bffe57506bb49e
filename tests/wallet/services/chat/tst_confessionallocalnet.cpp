// Two chat clients in one room of the localnet chat service over HTTPS,
// trusting only what the build trusts: they read each other's messages,
// one reports the other's, and a session that the service drops is joined
// again.
#include "common/zarnmainnet.h"
#include "services/chat/confessional.h"
#include "wallet/localnetwork.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Slots run in declaration order and share one network and one scenario file, so a fault written
// by one slot stays until the next write. droppedSessionJoinsAgain leaves its poll action behind,
// which is why messageIdFarAheadIsRefused starts by writing an empty scenario.
class TstConfessionalLocalnet : public QObject
{
    Q_OBJECT

    QTemporaryDir directory;
    // Declared after directory and so destroyed before it: the network goes while the folder given
    // to start() still exists.
    zarn_test::LocalNetwork network;

    // Replaces the whole scenario. The file is closed when the helper returns, so the text is
    // flushed by then. A failed QVERIFY in here leaves only the helper, and the calling slot runs
    // on.
    void writeScenario(const QByteArray &json)
    {
        QFile file(directory.filePath(u"scenario.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // An empty list gives an empty map, whose values match no expected body, so the waiting
    // lambdas just try again.
    static QVariantMap lastMessage(const Confessional &chat)
    {
        const QVariantList messages = chat.property("messages").toList();
        return messages.isEmpty() ? QVariantMap() : messages.constLast().toMap();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every slot, not just this one.
        if (zarn_mainnet::extraCaFile.isEmpty())
            QSKIP("a release build trusts no localnet certificate");
        QVERIFY(directory.isValid());
        // Set before start(), so that whatever start() launches can inherit it. The file itself
        // does not exist yet: twoMembersTalk runs without a scenario.
        qputenv("ZARN_LOCALNET_SCENARIO", directory.filePath(u"scenario.json"_s).toUtf8());
        QVERIFY(network.start(directory.filePath(u"chain"_s)));
        QCOMPARE(network.service(u"chat"_s).path(), QUrl(zarn_mainnet::chat).path());
    }

    void twoMembersTalk()
    {
        Confessional first(network.service(u"chat"_s));
        Confessional second(network.service(u"chat"_s));
        for (Confessional *chat : {&first, &second}) {
            chat->setVisible(true);
            QVERIFY(QTest::qWaitFor([chat] { return !chat->property("rooms").toList().isEmpty(); }, 10000));
            chat->join(u"zpovednice"_s);
            QVERIFY(QTest::qWaitFor([chat] { return chat->joined(); }, 10000));
        }
        QVERIFY(first.property("nickname").toString() != second.property("nickname").toString());
        QVERIFY(QTest::qWaitFor([&second] { return second.property("online").toInt() == 2; }, 10000));

        QSignalSpy sent(&first, &Confessional::sent);
        first.send(u"Pokoj vám."_s);
        QVERIFY(sent.wait(10000));
        QVERIFY(QTest::qWaitFor([&] { return lastMessage(first).value(u"body"_s) == u"Pokoj vám."_s; }, 5000));
        QVERIFY(lastMessage(first).value(u"mine"_s).toBool());
        // The other one reads it with the next poll, at most 3 s later.
        QVERIFY(QTest::qWaitFor([&] { return lastMessage(second).value(u"body"_s) == u"Pokoj vám."_s; }, 5000));
        const QVariantMap received = lastMessage(second);
        QVERIFY(!received.value(u"mine"_s).toBool());
        QCOMPARE(received.value(u"nick"_s).toString(), first.property("nickname").toString());

        second.report(received.value(u"id"_s).toLongLong());
        // The confirmation of a report comes through the same property as failures, so only the
        // exact text tells them apart.
        QVERIFY(QTest::qWaitFor([&] { return second.property("error").toString() == u"Zpráva byla nahlášena."_s; },
                                10000));

        first.send(u"volej +420 777 123 456"_s);
        QVERIFY(QTest::qWaitFor(
            [&] { return first.property("error").toString() == u"Zpráva obsahuje odkaz nebo telefonní číslo."_s; },
            10000));
        // The refusal has already shown in the error property, so a count of 1 means that only the
        // first message was reported as sent.
        QCOMPARE(sent.count(), 1);
    }

    void droppedSessionJoinsAgain()
    {
        Confessional chat(network.service(u"chat"_s));
        chat.setVisible(true);
        chat.join(u"modlitebna"_s);
        QVERIFY(QTest::qWaitFor([&chat] { return chat.joined(); }, 10000));
        const QString nickname = chat.property("nickname").toString();
        // Written after the join, so the session exists before a poll is answered with 401. With
        // times at 1, the polls after the second join are meant to succeed.
        writeScenario(R"({"chat": {"actions": {"poll": {"times": 1, "http_status": 401,
                         "replace": {"ok": false, "error": "session_expired"}}}}})");
        QVERIFY(QTest::qWaitFor([&chat] { return !chat.joined(); }, 10000));
        QCOMPARE(chat.property("error").toString(), u"Vstup do místnosti znovu."_s);
        chat.join(u"modlitebna"_s);
        QVERIFY(QTest::qWaitFor([&chat] { return chat.joined(); }, 10000));
        // The token went with the session, so the service gave a new name.
        QVERIFY(chat.property("nickname").toString() != nickname);
        QVERIFY(chat.property("error").toString().isEmpty());
        QVERIFY(chat.polling());
    }

    // A message numbered 2^62 must not make every later message look old.
    void messageIdFarAheadIsRefused()
    {
        writeScenario("{}");
        Confessional writer(network.service(u"chat"_s));
        Confessional reader(network.service(u"chat"_s));
        for (Confessional *chat : {&writer, &reader}) {
            chat->setVisible(true);
            chat->join(u"trziste"_s);
            QVERIFY(QTest::qWaitFor([chat] { return chat->joined(); }, 10000));
        }
        // Each wait() needs a new signal, so one spy serves all three messages in turn.
        QSignalSpy sent(&writer, &Confessional::sent);
        writer.send(u"První."_s);
        QVERIFY(sent.wait(10000));
        QVERIFY(QTest::qWaitFor([&] { return lastMessage(reader).value(u"body"_s) == u"První."_s; }, 10000));

        // 4611686018427387904 is 2^62 and still fits a signed 64-bit integer, so the refusal
        // cannot rest on overflow.
        writeScenario(R"({"chat": {"next_message_id": 4611686018427387904}})");
        writer.send(u"Skok."_s);
        QVERIFY(sent.wait(10000));
        writer.send(u"Další."_s);
        QVERIFY(sent.wait(10000));
        // The last message was sent after the jump, so once it is here, the absence of the middle
        // one is not mere delay.
        QVERIFY(QTest::qWaitFor([&] { return lastMessage(reader).value(u"body"_s) == u"Další."_s; }, 10000));
        QStringList bodies;
        for (const QVariant &message : reader.property("messages").toList())
            bodies.append(message.toMap().value(u"body"_s).toString());
        QCOMPARE(bodies, (QStringList{u"První."_s, u"Další."_s}));
        writeScenario("{}");
    }

    // A service that sends its answer a few bytes a second is given up on
    // after the chat's time limit, not after the last byte.
    void tricklingServiceIsGivenUp()
    {
        // 2048 bytes at 4 bytes a second take 512 s.
        writeScenario(R"({"chat": {"actions": {"rooms": {"drip_bytes_per_second": 4, "pad_to": 2048}}}})");
        Confessional chat(network.service(u"chat"_s));
        QElapsedTimer clock;
        clock.start();
        // Becoming visible has to start the request for rooms, as join() is not called here.
        chat.setVisible(true);
        // The whole answer would take over eight minutes.
        QVERIFY(QTest::qWaitFor([&chat] { return !chat.property("error").toString().isEmpty(); }, 40000));
        QCOMPARE(chat.property("error").toString(), u"Se Zpovědnicí se nepodařilo spojit."_s);
        // The wait above allows 40 s, so giving up between 30 and 40 s fails here with the
        // measured time instead of as a bare timeout.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        writeScenario("{}");
    }
};

QTEST_MAIN(TstConfessionalLocalnet)
#include "tst_confessionallocalnet.moc"
