// The pool client's session against a scripted pool: refused starts, the
// opening request of each dialect, line framing, the receive limit and the
// reconnection after a loss, and the replies that route to notices.
#include "embeddedminer.h"

#include "eventloop.h"
#include "fakepool.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using zarn_classic::Algorithm;

namespace {

const QString login = QStringLiteral("Zlogin.desktop");
const QString reconnecting = QStringLiteral("V cestě ti stojí peklo. Obnovuji spojení…");

QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &arguments : spy)
        out.append(arguments.at(0).toString());
    return out;
}

QStringList notices(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &arguments : spy)
        out.append(arguments.at(0).toString() + QLatin1Char('|') + arguments.at(1).toString());
    return out;
}

} // namespace

class TstPoolSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedStart_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("login");
        QTest::newRow("blank host") << QStringLiteral("   ") << 1 << login;
        QTest::newRow("port 0") << QStringLiteral("127.0.0.1") << 0 << login;
        QTest::newRow("blank login") << QStringLiteral("127.0.0.1") << 1 << QStringLiteral(" ");
    }

    void refusedStart()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, login);
        EmbeddedMiner miner;
        QSignalSpy status(&miner, &EmbeddedMiner::status);
        QSignalSpy preparation(&miner, &EmbeddedMiner::preparationChanged);
        QVERIFY(!miner.start(host, quint16(port), login, QStringLiteral("x"), 1, 50, 0, Algorithm::RandomX));
        QVERIFY(status.isEmpty());
        QVERIFY(preparation.isEmpty());
    }

    void stopWithoutSession()
    {
        EmbeddedMiner miner;
        QSignalSpy preparation(&miner, &EmbeddedMiner::preparationChanged);
        QSignalSpy runtime(&miner, &EmbeddedMiner::runtimeChanged);
        QSignalSpy stats(&miner, &EmbeddedMiner::stats);
        QSignalSpy stopped(&miner, &EmbeddedMiner::stopped);
        miner.stop();
        QCOMPARE(preparation.size(), 1);
        QCOMPARE(preparation.at(0), (QVariantList{false, 0}));
        QCOMPARE(runtime.size(), 1);
        QCOMPARE(runtime.at(0).at(0).toString(), QString());
        QVERIFY(stats.isEmpty());
        QVERIFY(stopped.isEmpty());
    }

    // The first line each dialect sends, byte for byte: compact JSON with
    // the members in key order.
    void openingRequest_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("randomx") << 2
                                 << QByteArray("{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"login\",\"params\":{\"agent\":"
                                               "\"ZARN-Wallet/1.0.23\",\"algo\":[\"rx/0\"],\"login\":\"Zlogin.desktop\","
                                               "\"pass\":\"solo\"}}");
        QTest::newRow("sha256d") << 0
                                 << QByteArray("{\"id\":1,\"method\":\"mining.subscribe\",\"params\":[\"ZARN-Wallet/"
                                               "1.0.23\"]}");
    }

    void openingRequest()
    {
        QFETCH(int, algorithm);
        QFETCH(QByteArray, line);
        FakePool pool;
        EmbeddedMiner miner;
        QSignalSpy status(&miner, &EmbeddedMiner::status);
        QVERIFY(miner.start(QStringLiteral(" 127.0.0.1 "), pool.port(), QStringLiteral(" Zlogin.desktop "),
                            QStringLiteral("solo"), 1, 50, 0, Algorithm(algorithm)));
        QTRY_COMPARE(pool.lines().size(), 1);
        QCOMPARE(pool.lines().at(0), line);
        QCOMPARE(texts(status),
                 (QStringList{QStringLiteral("Připojuji se k poolu…"), QStringLiteral("Přihlašuji miner do poolu…")}));
    }

    // Login replies of the RandomX dialect and what they lead to.
    void loginReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("started");
        const QString noWorker = QStringLiteral("Pool nevrátil worker ID.");
        const QString invalidJob = QStringLiteral("Pool poslal neplatný mining job.");
        QTest::newRow("error null, no job") << QByteArray("{\"id\":1,\"error\":null,\"result\":{\"id\":\"w1\"}}")
                                            << QStringList{invalidJob} << true;
        QTest::newRow("worker id missing") << QByteArray("{\"id\":1,\"result\":{\"status\":\"OK\"}}")
                                           << QStringList{noWorker} << false;
        QTest::newRow("worker id a number") << QByteArray("{\"id\":1,\"result\":{\"id\":7}}") << QStringList{noWorker}
                                            << false;
        QTest::newRow("empty result") << QByteArray("{\"id\":1,\"result\":{}}") << QStringList() << false;
        QTest::newRow("result not an object") << QByteArray("{\"id\":1,\"result\":\"OK\"}") << QStringList() << false;
        QTest::newRow("not json") << QByteArray("{\"id\":1,") << QStringList{QStringLiteral("Pool poslal neplatnou odpověď.")}
                                  << false;
        QTest::newRow("array") << QByteArray("[1,2]") << QStringList{QStringLiteral("Pool poslal neplatnou odpověď.")}
                               << false;
    }

    void loginReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, errors);
        QFETCH(bool, started);
        FakePool pool;
        EmbeddedMiner miner;
        QSignalSpy error(&miner, &EmbeddedMiner::error);
        QSignalSpy startedSpy(&miner, &EmbeddedMiner::started);
        QSignalSpy status(&miner, &EmbeddedMiner::status);
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), pool.port(), login, QStringLiteral("x"), 1, 50, 0,
                            Algorithm::RandomX));
        QTRY_COMPARE(pool.lines().size(), 1);
        pool.write(reply + '\n');
        // A marker behind the reply shows that everything before it was read.
        pool.write("{\"id\":5,\"error\":\"marker\"}\n");
        QSignalSpy notice(&miner, &EmbeddedMiner::notice);
        QTRY_COMPARE(notice.size(), 1);
        QCOMPARE(texts(error), errors);
        QCOMPARE(startedSpy.size(), started ? 1 : 0);
        QCOMPARE(texts(status).contains(QStringLiteral("Těžba běží")), started);
        QCOMPARE(pool.connections.size(), 1);
    }

    // Two messages in one segment, one message in pieces, CRLF and blank
    // lines: every complete line is one message.
    void framing()
    {
        FakePool pool;
        EmbeddedMiner miner;
        QSignalSpy notice(&miner, &EmbeddedMiner::notice);
        QSignalSpy error(&miner, &EmbeddedMiner::error);
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), pool.port(), login, QStringLiteral("x"), 1, 50, 0,
                            Algorithm::RandomX));
        QTRY_COMPARE(pool.lines().size(), 1);
        pool.write("{\"id\":7,\"error\":{\"message\":\"one\"}}\n{\"id\":8,\"error\":[0,\"two\"]}\r\n\r\n\n");
        QTRY_COMPARE(notice.size(), 2);
        // The pool flushes each write into the client's socket, whose reader
        // runs on this thread: a settled loop has read it, in two reads.
        pool.write("{\"id\":9,\"err");
        QVERIFY(zarn_test::settle());
        pool.write("or\":\"three\"}");
        QVERIFY(zarn_test::settle());
        QCOMPARE(notice.size(), 2);
        pool.write("\n");
        QTRY_COMPARE(notice.size(), 3);
        QCOMPARE(notices(notice),
                 (QStringList{QStringLiteral("Pool odmítl požadavek.|one"), QStringLiteral("Pool odmítl požadavek.|two"),
                              QStringLiteral("Pool odmítl požadavek.|three")}));
        QVERIFY(error.isEmpty());
    }

    // More than 128 KiB without a line end drops the connection; the client
    // connects again after three seconds and logs in afresh.
    void oversizeLineReconnects()
    {
        FakePool pool;
        EmbeddedMiner miner;
        QSignalSpy status(&miner, &EmbeddedMiner::status);
        QSignalSpy notice(&miner, &EmbeddedMiner::notice);
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), pool.port(), login, QStringLiteral("x"), 1, 50, 0,
                            Algorithm::RandomX));
        QTRY_COMPARE(pool.lines().size(), 1);
        pool.write(QByteArray(131072, 'x'));
        // All of it is with the client once the pool's socket has nothing
        // left to write; a settled loop has read it.
        QTRY_COMPARE(pool.last()->bytesToWrite(), 0);
        QVERIFY(zarn_test::settle());
        QVERIFY(!texts(status).contains(reconnecting));
        pool.write("y{\"id\":7,\"error\":\"late\"}\n");
        QTRY_VERIFY(texts(status).contains(reconnecting));
        QVERIFY(notice.isEmpty());
        QCOMPARE(pool.connections.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pool.connections.size(), 2, 10000);
        QTRY_COMPARE(pool.lines().size(), 1);
        QCOMPARE(pool.lastRequest().value(QStringLiteral("method")).toString(), QStringLiteral("login"));
    }

    // A pool that closes the connection, and one that is not there at all:
    // both are retried every three seconds.
    void lostConnectionReconnects()
    {
        auto pool = std::make_unique<FakePool>();
        const quint16 port = pool->port();
        EmbeddedMiner miner;
        QSignalSpy status(&miner, &EmbeddedMiner::status);
        QSignalSpy error(&miner, &EmbeddedMiner::error);
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), port, login, QStringLiteral("x"), 1, 50, 0,
                            Algorithm::Sha256d));
        QTRY_COMPARE(pool->lines().size(), 1);
        pool.reset();
        QTRY_VERIFY(texts(status).contains(reconnecting));
        QTRY_VERIFY_WITH_TIMEOUT(texts(error).contains(reconnecting), 10000);
        pool = std::make_unique<FakePool>(port);
        QVERIFY(pool->listening());
        QTRY_COMPARE_WITH_TIMEOUT(pool->lines().size(), 1, 10000);
        QCOMPARE(pool->lastRequest().value(QStringLiteral("method")).toString(), QStringLiteral("mining.subscribe"));
    }

    // Stratum: subscribe, authorise, a job without a difficulty, and a
    // refused subscription that drops the connection.
    void stratumHandshake()
    {
        FakePool pool;
        EmbeddedMiner miner;
        QSignalSpy error(&miner, &EmbeddedMiner::error);
        QSignalSpy started(&miner, &EmbeddedMiner::started);
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), pool.port(), login, QStringLiteral("pw"), 1, 50, 0,
                            Algorithm::Sha256d));
        QTRY_COMPARE(pool.lines().size(), 1);
        pool.write("{\"id\":1,\"result\":[[],\"0a0b\",4],\"error\":null}\n");
        QTRY_COMPARE(pool.lines().size(), 2);
        QCOMPARE(pool.lines().at(1), QByteArray("{\"id\":2,\"method\":\"mining.authorize\",\"params\":[\"Zlogin.desktop\","
                                                "\"pw\"]}"));
        pool.write("{\"id\":2,\"result\":true,\"error\":null}\n");
        QTRY_COMPARE(started.size(), 1);
        const QJsonArray params{QStringLiteral("j1"), QString(64, QLatin1Char('0')), QString(), QString(),
                                QJsonArray(), QStringLiteral("20000000"), QStringLiteral("1d00ffff"),
                                QStringLiteral("5f5e1000"), true};
        pool.send({{QStringLiteral("id"), QJsonValue()}, {QStringLiteral("method"), QStringLiteral("mining.notify")},
                   {QStringLiteral("params"), params}});
        QTRY_COMPARE(texts(error), QStringList{QStringLiteral("Pool poslal neplatný mining job.")});

        pool.write("{\"id\":1,\"result\":[[],\"0a0b\",4],\"error\":[20,\"no\",null]}\n");
        QTRY_COMPARE(pool.last()->state(), QAbstractSocket::UnconnectedState);
    }

    // A burst of short job lines, together far over the 128 KiB line limit,
    // is read line by line: no line is too long, so the connection stays.
    void jobBurstKeepsTheConnection()
    {
        FakePool pool;
        EmbeddedMiner miner;
        QSignalSpy status(&miner, &EmbeddedMiner::status);
        QSignalSpy error(&miner, &EmbeddedMiner::error);
        QSignalSpy started(&miner, &EmbeddedMiner::started);
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), pool.port(), login, QStringLiteral("x"), 1, 10, 0,
                            Algorithm::Sha256d));
        QTRY_COMPARE(pool.lines().size(), 1);
        pool.write("{\"id\":1,\"result\":[[],\"0a0b\",4],\"error\":null}\n");
        QTRY_COMPARE(pool.lines().size(), 2);
        // A hard difficulty: the threads find no share to send meanwhile.
        pool.write("{\"id\":2,\"result\":true,\"error\":null}\n"
                   "{\"id\":null,\"method\":\"mining.set_difficulty\",\"params\":[1000000000]}\n");
        QTRY_COMPARE(started.size(), 1);
        QByteArray burst;
        for (int i = 0; burst.size() < 2 * 1024 * 1024; ++i)
            burst += "{\"id\":null,\"method\":\"mining.notify\",\"params\":[\"j" + QByteArray::number(i) + "\",\""
                + QByteArray(64, '0') + "\",\"00\",\"00\",[],\"20000000\",\"1d00ffff\",\"5f5e1000\",true]}\n";
        // Behind the burst, a job with a parameter missing: its error shows
        // that every line before it was read.
        burst += "{\"id\":null,\"method\":\"mining.notify\",\"params\":[\"bad\"]}\n";
        pool.write(burst);
        QTRY_VERIFY_WITH_TIMEOUT(texts(error).contains(QStringLiteral("Pool poslal neplatný mining job.")), 60000);
        QVERIFY2(!texts(status).contains(reconnecting), qPrintable(texts(status).join(QLatin1Char('|'))));
        QCOMPARE(pool.connections.size(), 1);
        QCOMPARE(pool.last()->state(), QAbstractSocket::ConnectedState);
    }
};

QTEST_GUILESS_MAIN(TstPoolSession)

#include "tst_poolsession.moc"
