#include "eventloop.h"
#include "nativewallet.h"
#include "rpc/walletrpc.h"
#include "shard.h"
#include "wallet/localchild.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The child process and the JSON-RPC client, against the localnet stand-in.
class TstNativeWalletRpc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startRunsChildInPrivateSession();
    void replyOutcomes_data();
    void replyOutcomes();
    void transportFailure();
    void droppedConnectionFailsAtOnce_data();
    void droppedConnectionFailsAtOnce();
    void heldRequestEndsAtTheTimeOut();
    void lateReplyAfterLockIsDropped();
    void lockOnClosedWallet();
    void childEndingBeforeLogin();
    void destructionEndsChild();
    void destructionWithCallUnderWay();

private:
    // Starts the child and waits until it is logged in.
    bool startChild(NativeWallet &wallet);
    QString status(const NativeWallet &wallet) const { return wallet.property("status").toString(); }

    QTemporaryDir scratch;
    QString book;
    QString scenario;
    QString log;
    int run = 0;
};

void TstNativeWalletRpc::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(scratch.isValid());
    zarn_test::useControlFiles(scratch.path(), scenario, log);
}

void TstNativeWalletRpc::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    book = scratch.filePath(u"book-%1"_s.arg(++run)); // not created: start() makes it
    QVERIFY(zarn_test::writeScenario(scenario, {}));
    QFile::remove(log);
}

void TstNativeWalletRpc::cleanup()
{
    // Whatever a test did, nothing of the child may be left behind.
    QTRY_VERIFY(zarn_test::childProcesses(book).isEmpty());
}

bool TstNativeWalletRpc::startChild(NativeWallet &wallet)
{
    int started = 0;
    wallet.start([&started] { ++started; });
    // The stand-in is a Python program; give it time on a loaded machine.
    const bool ok = QTest::qWaitFor([&] { return started > 0 || !status(wallet).isEmpty(); }, 20000) && started == 1;
    if (!ok)
        qWarning("child not started: %s", qUtf8Printable(status(wallet)));
    return ok;
}

void TstNativeWalletRpc::startRunsChildInPrivateSession()
{
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(startChild(wallet));
    QVERIFY(status(wallet).isEmpty());

    QCOMPARE(QFile::permissions(book) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList sessions = zarn_test::sessionDirectories(book);
    QCOMPARE(sessions.size(), 1);
    const QList<qint64> children = zarn_test::childProcesses(book);
    QCOMPARE(children.size(), 1);

    // Its own arguments, and no login option among them: the child makes up
    // its login and writes it into the session directory.
    const QStringList arguments = zarn_test::commandLine(children.first());
    QVERIFY(arguments.size() > 17);
    const QStringList own = arguments.mid(arguments.size() - 17);
    const quint16 port = own.at(5).toUShort();
    QCOMPARE(own, zarn_rpc::childArguments(QFileInfo(book).absoluteFilePath(), port, own.at(7).mid(10).toUShort()));
    QVERIFY(!arguments.join(u' ').contains(u"login"_s));
    QVERIFY(QFile::exists(QDir(book).filePath(sessions.first() + u'/' + zarn_rpc::loginFileName(port))));

    // A logged-in child is reused at once, without a new process or session.
    int again = 0;
    wallet.start([&again] { ++again; });
    QCOMPARE(again, 1);
    QCOMPARE(zarn_test::childProcesses(book), children);
    QCOMPARE(zarn_test::sessionDirectories(book), sessions);

    // Calls are authenticated with the child's login.
    bool answered = false;
    wallet.call(u"get_version"_s, {}, [&](const QJsonObject &result) { answered = result.contains(u"version"_s); });
    QTRY_VERIFY(answered);

    wallet.lock();
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
    QVERIFY(zarn_test::processGone(children.first()));
    QVERIFY(status(wallet).isEmpty()); // the wallet was never open
}

void TstNativeWalletRpc::replyOutcomes_data()
{
    QTest::addColumn<QJsonObject>("rule"); // the stand-in's fault for "get_version"
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("code");

    QTest::newRow("result") << QJsonObject() << true << 0;
    QTest::newRow("RPC error") << QJsonObject { { u"error"_s, QJsonObject { { u"code"_s, -13 } } } } << false << -13;
    QTest::newRow("HTTP 500") << QJsonObject { { u"http_status"_s, 500 } } << false << 0;
    QTest::newRow("HTTP 404") << QJsonObject { { u"http_status"_s, 404 } } << false << 0;
    QTest::newRow("not JSON") << QJsonObject { { u"reply"_s, u"non_json"_s } } << false << 0;
    QTest::newRow("empty body") << QJsonObject { { u"reply"_s, u"empty"_s } } << false << 0;
    QTest::newRow("result not an object") << QJsonObject { { u"reply"_s, u"result_not_object"_s } } << false << 0;
    QTest::newRow("result and error") << QJsonObject { { u"reply"_s, u"result_and_error"_s },
        { u"error"_s, QJsonObject { { u"code"_s, -7 } } } }
                                      << false << -7;
}

void TstNativeWalletRpc::replyOutcomes()
{
    QFETCH(QJsonObject, rule);
    QFETCH(bool, accepted);
    QFETCH(int, code);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(startChild(wallet));
    QVERIFY(zarn_test::writeScenario(scenario, zarn_test::walletRule(u"get_version"_s, rule)));
    const QString defaultText = u"Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu."_s;

    // All three continuations: on error takes every refusal, with code 0 for
    // transport and HTTP failures; on failure is then never called. They
    // run on the caller's thread, though the replies are read on another.
    int results = 0, failures = 0, errors = 0, lastCode = 12345;
    QThread *ranOn = nullptr;
    wallet.call(
        u"get_version"_s,
        {},
        [&](const QJsonObject &) {
            ++results;
            ranOn = QThread::currentThread();
        },
        [&] { ++failures; },
        [&](int value) {
            ++errors;
            lastCode = value;
            ranOn = QThread::currentThread();
        });
    QTRY_COMPARE(results + failures + errors, 1);
    QCOMPARE(ranOn, QThread::currentThread());
    QCOMPARE(results, accepted ? 1 : 0);
    QCOMPARE(errors, accepted ? 0 : 1);
    QCOMPARE(failures, 0);
    if (!accepted)
        QCOMPARE(lastCode, code);

    // Without on error, on failure takes the refusal.
    results = failures = 0;
    wallet.call(
        u"get_version"_s, {}, [&](const QJsonObject &) { ++results; }, [&] { ++failures; });
    QTRY_COMPARE(results + failures, 1);
    QCOMPARE(failures, accepted ? 0 : 1);

    // Without either, the wallet reports the failure itself.
    results = 0;
    wallet.call(u"get_version"_s, {}, [&](const QJsonObject &) { ++results; });
    if (accepted) {
        QTRY_COMPARE(results, 1);
        QVERIFY(status(wallet).isEmpty());
    } else {
        QTRY_COMPARE(status(wallet), defaultText);
        QCOMPARE(results, 0);
        QVERIFY(!wallet.property("busy").toBool());
    }
    // A refused reply never ends the session.
    QCOMPARE(zarn_test::childProcesses(book).size(), 1);
}

void TstNativeWalletRpc::transportFailure()
{
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(startChild(wallet));
    wallet.lock();
    // Nobody listens on the old port any more: the connection is refused.
    int results = 0, failures = 0, code = 12345;
    wallet.call(
        u"get_version"_s,
        {},
        [&](const QJsonObject &) { ++results; },
        [&] { ++failures; },
        [&](int value) { code = value; });
    QTRY_COMPARE(code, 0);
    QCOMPARE(results, 0);
    QCOMPARE(failures, 0);
    wallet.call(u"get_version"_s, {}, [&](const QJsonObject &) { ++results; });
    QTRY_COMPARE(status(wallet), u"Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu."_s);
    QCOMPARE(results, 0);
}

void TstNativeWalletRpc::droppedConnectionFailsAtOnce_data()
{
    QTest::addColumn<QJsonObject>("faults"); // the stand-in's "wallet" scenario section
    QTest::addColumn<bool>("keptAlive"); // an answered call went first on the connection
    QTest::addColumn<int>("carriedOut"); // how often the child runs "get_version"

    const auto rule = [](const QJsonObject &fault, const QJsonObject &more = {}) {
        QJsonObject section = more;
        section.insert(u"methods"_s, QJsonObject { { u"get_version"_s, fault } });
        return section;
    };
    const QJsonObject drop { { u"drop"_s, true } };
    const QJsonObject dropAfterWork { { u"drop"_s, true }, { u"perform"_s, true } };
    // A child that lets a replayed Digest nonce count through: only the
    // client keeps the request from running twice.
    const QJsonObject replay { { u"accept_replayed_nonce"_s, true } };
    const QJsonObject afterBody { { u"transport"_s,
        QJsonObject { { u"after_body"_s, QJsonObject { { u"drop"_s, true }, { u"times"_s, 1 } } } } } };
    QTest::newRow("dropped, new connection") << rule(drop) << false << 1;
    QTest::newRow("dropped, kept-alive connection") << rule(drop) << true << 1;
    QTest::newRow("dropped after doing the work") << rule(dropAfterWork) << true << 1;
    QTest::newRow("dropped once") << rule(QJsonObject { { u"drop"_s, true }, { u"times"_s, 1 } }) << false << 1;
    QTest::newRow("cut short") << rule(QJsonObject { { u"reply"_s, u"cut_short"_s } }) << true << 1;
    QTest::newRow("replay accepted, dropped after the work, kept alive") << rule(dropAfterWork, replay) << true << 1;
    QTest::newRow("replay accepted, dropped after the work, new connection")
        << rule(dropAfterWork, replay) << false << 1;
    QTest::newRow("replay accepted, dropped once, kept alive")
        << rule(QJsonObject { { u"drop"_s, true }, { u"perform"_s, true }, { u"times"_s, 1 } }, replay) << true << 1;
    QTest::newRow("dropped after the body, new connection") << afterBody << false << 0;
    QTest::newRow("dropped after the body, kept alive") << afterBody << true << 0;
}

// The child closes the connection without a (whole) answer. Qt would send
// the request again on a new connection; the child may have carried it out,
// though, so the call fails at once as a transport failure, and the request
// reaches the child at most once, even when the child would accept the
// repeated Digest nonce count.
void TstNativeWalletRpc::droppedConnectionFailsAtOnce()
{
    QFETCH(QJsonObject, faults);
    QFETCH(bool, keptAlive);
    QFETCH(int, carriedOut);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(startChild(wallet));
    if (keptAlive) {
        bool answered = false;
        wallet.call(u"get_version"_s, {}, [&](const QJsonObject &) { answered = true; });
        QTRY_VERIFY(answered);
        QFile::remove(log);
    }
    QVERIFY(zarn_test::writeScenario(scenario, { { u"wallet"_s, faults } }));

    int results = 0, failures = 0, code = 12345;
    QElapsedTimer elapsed;
    elapsed.start();
    wallet.call(
        u"get_version"_s,
        {},
        [&](const QJsonObject &) { ++results; },
        [&] { ++failures; },
        [&](int value) { code = value; });
    QTRY_COMPARE_WITH_TIMEOUT(code, 0, 20000);
    QVERIFY2(elapsed.elapsed() < 15000, "the call ran on towards its time-out");
    QCOMPARE(failures, 0);

    // The session goes on: the next call is answered. A resend would have
    // gone out before it, while this thread's loop ran on: once the child
    // has answered the next call, the log holds any resend as well.
    QVERIFY(zarn_test::settle());
    QVERIFY(zarn_test::writeScenario(scenario, {}));
    bool answered = false;
    wallet.call(u"get_version"_s, {}, [&](const QJsonObject &) { answered = true; });
    QTRY_VERIFY(answered);
    QCOMPARE(zarn_test::requests(log, u"get_version"_s).size(), carriedOut + 1);
    QCOMPARE(results, 0);
}

void TstNativeWalletRpc::heldRequestEndsAtTheTimeOut()
{
    // Five seconds for the call instead of the program's minute.
    struct ImpatientWallet : zarn_test::OfflineWallet
    {
        using OfflineWallet::OfflineWallet;
        int callTimeout(const QString &) const override { return 5000; }
    };
    ImpatientWallet wallet(book);
    QVERIFY(startChild(wallet));
    // The child keeps the request without answering: the call ends at its
    // time-out, as a transport failure.
    const int timeout = wallet.callTimeout(u"get_version"_s);
    QVERIFY(zarn_test::writeScenario(
        scenario, zarn_test::walletRule(u"get_version"_s, { { u"delay_ms"_s, timeout + 30000 } })));
    int results = 0, code = 12345;
    QElapsedTimer elapsed;
    elapsed.start();
    wallet.call(
        u"get_version"_s, {}, [&](const QJsonObject &) { ++results; }, {}, [&](int value) { code = value; });
    QTRY_COMPARE_WITH_TIMEOUT(code, 0, timeout + 15000);
    QVERIFY(elapsed.elapsed() >= timeout - 1000);
    QCOMPARE(results, 0);
    QCOMPARE(zarn_test::requests(log, u"get_version"_s).size(), 1);
}

void TstNativeWalletRpc::lateReplyAfterLockIsDropped()
{
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(startChild(wallet));
    // The child ignores the terminate request, so lock() has to kill it; the
    // delayed reply is written meanwhile and reaches the client only after
    // the lock.
    QJsonObject faults = zarn_test::walletRule(u"get_version"_s, { { u"delay_ms"_s, 300 } });
    QJsonObject walletFaults = faults.value(u"wallet"_s).toObject();
    walletFaults.insert(u"ignore_sigterm"_s, true);
    faults.insert(u"wallet"_s, walletFaults);
    QVERIFY(zarn_test::writeScenario(scenario, faults));

    int late = 0;
    wallet.call(
        u"get_version"_s, {}, [&](const QJsonObject &) { ++late; }, [&] { ++late; }, [&](int) { ++late; });
    QTRY_COMPARE(zarn_test::requests(log, u"get_version"_s).size(), 1);
    const QList<qint64> children = zarn_test::childProcesses(book);
    QSignalSpy closed(&wallet, &NativeWallet::closed);
    wallet.lock();
    QCOMPARE(closed.size(), 1);
    QVERIFY(zarn_test::processGone(children.first()));
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());

    // A call of the next session is answered; by then the late reply of the
    // old one has long been read, and it did nothing.
    QVERIFY(zarn_test::writeScenario(scenario, {}));
    QVERIFY(startChild(wallet));
    bool answered = false;
    wallet.call(u"get_version"_s, {}, [&](const QJsonObject &) { answered = true; });
    QTRY_VERIFY(answered);
    QCOMPARE(late, 0);
    QVERIFY(status(wallet).isEmpty());
    wallet.lock();
}

void TstNativeWalletRpc::lockOnClosedWallet()
{
    zarn_test::OfflineWallet wallet(book);
    const qint64 token = wallet.currentSessionToken();
    QSignalSpy closed(&wallet, &NativeWallet::closed);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.lock();
    QCOMPARE(wallet.currentSessionToken(), token + 1);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(changed.size(), 1);
    QVERIFY(status(wallet).isEmpty());
}

void TstNativeWalletRpc::childEndingBeforeLogin()
{
    // Without a readable network file the stand-in ends before it writes its
    // login: the start failed (the engine never ran, so it did not "stop"),
    // the session ends and nothing is left behind.
    const QByteArray network = qgetenv("ZARN_LOCALNET_NETWORK");
    qputenv("ZARN_LOCALNET_NETWORK", QFile::encodeName(scratch.filePath(u"missing.json"_s)));
    zarn_test::OfflineWallet wallet(book);
    int started = 0;
    wallet.start([&started] { ++started; });
    qputenv("ZARN_LOCALNET_NETWORK", network);
    QTRY_VERIFY_WITH_TIMEOUT(!status(wallet).isEmpty(), 20000);
    QCOMPARE(status(wallet), u"Místní jádro ZARN se nepodařilo spustit."_s);
    QCOMPARE(started, 0);
    QVERIFY(!wallet.property("busy").toBool());
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
}

void TstNativeWalletRpc::destructionEndsChild()
{
    auto wallet = std::make_unique<zarn_test::OfflineWallet>(book);
    QVERIFY(startChild(*wallet));
    const QList<qint64> children = zarn_test::childProcesses(book);
    QCOMPARE(children.size(), 1);
    wallet.reset();
    QVERIFY(zarn_test::processGone(children.first()));
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
}

void TstNativeWalletRpc::destructionWithCallUnderWay()
{
    // The child holds the reply: the wallet goes with the call still under
    // way on the exchanges' thread, and nothing of it runs afterwards.
    auto wallet = std::make_unique<zarn_test::OfflineWallet>(book);
    QVERIFY(startChild(*wallet));
    QVERIFY(zarn_test::writeScenario(
        scenario, zarn_test::walletRule(u"get_version"_s, { { u"delay_ms"_s, 60000 } })));
    int late = 0;
    wallet->call(
        u"get_version"_s, {}, [&](const QJsonObject &) { ++late; }, [&] { ++late; }, [&](int) { ++late; });
    QTRY_COMPARE(zarn_test::requests(log, u"get_version"_s).size(), 1);
    const QList<qint64> children = zarn_test::childProcesses(book);
    wallet.reset();
    QVERIFY(zarn_test::processGone(children.first()));
    QCoreApplication::processEvents();
    QCOMPARE(late, 0);
}

QTEST_MAIN(TstNativeWalletRpc)
#include "tst_nativewalletrpc.moc"
