// The mining controller: payout address rule, settings and their clamps,
// the event log, and sessions that reach a scripted pool on the fixed ports
// through the worker thread.
#include "mining.h"

#include "embeddedminer.h"
#include "fakepool.h"
#include "localpool.h"

#include <QSettings>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// A valid address has 95 characters and starts with Z; the refusal rows are cut from this one.
const QString address = QStringLiteral(
    "Z9UqnbAtSz71qe7jyTwSdgcPv4RHrz28MD6R5UeggZN68Q1uZodnZhDH33S2posM4zdeQnxKvzPo6XMEwFQy87yGUDdfuRK");
const QString other = QStringLiteral(
    "ZGQ9uy8XaZ9E6GA4EQrkg12He6LHPKRcMfPjZfqdggKZBe1kniN4fQ7coTUHpQRCgPDqxRLg37Hqhhg9sF52jvGXFSF3FMQ");
// Status texts are compared word for word. These two say "Connecting to the pool…" and "Mining
// stopped."
const QString connecting = QStringLiteral("Připojuji se k poolu…");
const QString stopped = QStringLiteral("Těžba zastavena.");

// Reduces the log to its message texts, newest first, the order in which the controller keeps it.
QStringList messages(const Mining &mining)
{
    QStringList out;
    for (const QVariant &event : mining.events())
        out.append(event.toMap().value(QStringLiteral("message")).toString());
    return out;
}

} // namespace

class TstMining : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QSettings() builds its storage location from the organisation name, so a separate name keeps
    // the tests away from a user's real settings.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("ZARN-Mining-Test")); }
    // Runs before each test function and each data row, so a stored address or auto-start flag
    // cannot leak into the next one.
    void init() { QSettings().clear(); }

    void refusedAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("94 characters") << address.left(94);
        QTest::newRow("96 characters") << address + QLatin1Char('a');
        QTest::newRow("wrong leading character") << QLatin1Char('A') + address.mid(1);
        // Base58 leaves out these four look-alike characters. One replaces the character at index
        // 50, so the length stays 95 and the alphabet alone causes the refusal.
        for (const char *letter : {"0", "O", "I", "l"})
            QTest::newRow(letter) << address.left(50) + QLatin1String(letter) + address.mid(51);
        QTest::newRow("empty") << QString();
    }

    void refusedAddress()
    {
        QFETCH(QString, text);
        Mining mining;
        // The spy is attached before both calls, because a refused address must also pass without
        // a change signal.
        QSignalSpy changed(&mining, &Mining::changed);
        mining.start(text);
        mining.rememberAddress(text);
        QVERIFY(!mining.active());
        QVERIFY(mining.events().isEmpty());
        QVERIFY(mining.startupAddress().isEmpty());
        QVERIFY(changed.isEmpty());
    }

    void settingsLoadClamped()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("mining/threads"), 100000);
        settings.setValue(QStringLiteral("mining/algorithm"), 7);
        settings.setValue(QStringLiteral("mining/cpu"), 3);
        settings.setValue(QStringLiteral("mining/mobileProfile"), 9);
        settings.setValue(QStringLiteral("mining/publicAddress"), QStringLiteral("not checked"));
        // Written out before the controller is built, since its constructor is what loads the
        // settings.
        settings.sync();
        Mining mining;
        // Loading pulls stored numbers into range: 7 becomes algorithm 2 and a limit of 3 becomes
        // 10. A mobile profile of 9 comes back as 0.
        QCOMPARE(mining.threads(), mining.maxThreads());
        QCOMPARE(mining.algorithm(), 2);
        QCOMPARE(mining.limit(), 10);
        QCOMPARE(mining.mobileProfile(), 0);
        // The stored address is handed back without a check, unlike one given to
        // rememberAddress(), so code that uses it must not assume it is well formed.
        QCOMPARE(mining.startupAddress(), QStringLiteral("not checked"));
        // The algorithm decides the port: 2 leads to 43435 and 0 to 43433.
        QCOMPARE(mining.endpoint(), Mining::poolHost() + QStringLiteral(":43435"));

        settings.setValue(QStringLiteral("mining/algorithm"), -4);
        settings.setValue(QStringLiteral("mining/threads"), 0);
        settings.setValue(QStringLiteral("mining/cpu"), 150);
        settings.sync();
        // A second controller is needed to see the new values pass through loading, this time
        // mostly at the lower bounds.
        Mining again;
        QCOMPARE(again.algorithm(), 0);
        QCOMPARE(again.threads(), 1);
        QCOMPARE(again.limit(), 100);
        QCOMPARE(again.endpoint(), Mining::poolHost() + QStringLiteral(":43433"));
    }

    void setters()
    {
        Mining mining;
        mining.setThreads(0);
        QCOMPARE(mining.threads(), 1);
        mining.setThreads(1000);
        QCOMPARE(mining.threads(), mining.maxThreads());
        mining.setLimit(5);
        QCOMPARE(mining.limit(), 10);
        mining.setLimit(150);
        QCOMPARE(mining.limit(), 100);
        // Out-of-range algorithms are ignored here, not clamped as they are on loading: 3 and -1
        // both leave the default of 2.
        mining.setAlgorithm(3);
        mining.setAlgorithm(-1);
        QCOMPARE(mining.algorithm(), 2);
        mining.setSolo(true);
        mining.setMineOnStartup(true);
        // Solo is already on when the spy starts, so setting it again must not signal. Neither
        // must the mobile profile, which stays 0.
        QSignalSpy changed(&mining, &Mining::changed);
        mining.setMobileProfile(3);
        mining.setSolo(true);
        QVERIFY(changed.isEmpty());
        QCOMPARE(mining.mobileProfile(), 0);

        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("mining/threads")).toInt(), mining.maxThreads());
        // The clamped value is what gets stored, 100 and not the 150 that was asked for.
        QCOMPARE(settings.value(QStringLiteral("mining/cpu")).toInt(), 100);
        QCOMPARE(settings.value(QStringLiteral("mining/solo")).toBool(), true);
        QCOMPARE(settings.value(QStringLiteral("mining/autoStart")).toBool(), true);
        // Both algorithm calls were ignored, so nothing was written and the default stays out of
        // the settings.
        QVERIFY(!settings.contains(QStringLiteral("mining/algorithm")));
    }

    void rememberAndSwitch()
    {
        {
            // The inner scope destroys this controller, so the next one can know the address only
            // from the settings.
            Mining mining;
            mining.rememberAddress(address);
            QCOMPARE(mining.startupAddress(), address);
            // An empty address is ignored and does not erase the remembered one. Forgetting takes
            // switchWallet(), which clears both the controller and the settings.
            mining.rememberAddress(QString()); // a wallet closed
            QCOMPARE(mining.startupAddress(), address);
        }
        Mining mining;
        QCOMPARE(mining.startupAddress(), address);
        mining.switchWallet();
        QVERIFY(mining.startupAddress().isEmpty());
        QVERIFY(!QSettings().contains(QStringLiteral("mining/publicAddress")));
        // Auto-start alone is not enough: without a remembered address no session begins.
        mining.setMineOnStartup(true);
        mining.startIfEnabled();
        QVERIFY(!mining.active());
    }

    // A session reaches the pool through the worker thread with the login
    // and password forms; the event log keeps a repeated status once and is
    // emptied only by a start.
    void sessionAndAlgorithmSwitch()
    {
        // The pools are declared before the controller, so they are destroyed after it and outlive
        // its connections.
        FakePool randomx(43435);
        FakePool sha(43433);
        QVERIFY(randomx.listening() && sha.listening());
        Mining mining;
        mining.setSolo(true);
        mining.rememberAddress(address);
        mining.setMineOnStartup(true);
        mining.startIfEnabled();
        QVERIFY(mining.active());
        QCOMPARE(mining.payoutAddress(), address);
        // No event loop has run since the start, so the worker's reports cannot have arrived and
        // the log holds exactly this line.
        QCOMPARE(messages(mining), QStringList{connecting});
        mining.start(other); // already active
        QCOMPARE(mining.payoutAddress(), address);

        // QTRY_COMPARE keeps processing events until the value matches, which lets the sockets and
        // the worker thread deliver.
        QTRY_COMPARE(randomx.lines().size(), 1);
        const QJsonObject params = randomx.lastRequest().value(QStringLiteral("params")).toObject();
        // The login is the address with a ".desktop" suffix, and solo mode travels as the
        // password.
        QCOMPARE(params.value(QStringLiteral("login")).toString(), address + QStringLiteral(".desktop"));
        QCOMPARE(params.value(QStringLiteral("pass")).toString(), QStringLiteral("solo"));
        QTRY_COMPARE(messages(mining), (QStringList{QStringLiteral("Přihlašuji miner do poolu…"), connecting}));

        randomx.write("garbage\ngarbage\n");
        QTRY_COMPARE(mining.status(), QStringLiteral("Pool poslal neplatnou odpověď."));
        // The wait above ends at the first match, so this pause gives a second copy of the same
        // notice time to appear before the count.
        QTest::qWait(100);
        QCOMPARE(messages(mining).count(QStringLiteral("Pool poslal neplatnou odpověď.")), 1);

        // These three setters do nothing during a session: the defaults of 1 thread and a 50
        // percent limit remain, and solo stays on.
        mining.setThreads(2);
        mining.setLimit(20);
        mining.setSolo(false);
        QCOMPARE(mining.threads(), 1);
        QCOMPARE(mining.limit(), 50);
        QVERIFY(mining.solo());

        // Unlike those setters, the algorithm may change during a session. The controller starts a
        // new session on the other port, which empties the log, and the old connection closes.
        mining.setAlgorithm(0);
        QVERIFY(mining.active());
        QCOMPARE(mining.endpoint(), Mining::poolHost() + QStringLiteral(":43433"));
        QCOMPARE(messages(mining), QStringList{connecting});
        QTRY_COMPARE(sha.lines().size(), 1);
        QCOMPARE(sha.lastRequest().value(QStringLiteral("method")).toString(), QStringLiteral("mining.subscribe"));
        QTRY_COMPARE(randomx.last()->state(), QAbstractSocket::UnconnectedState);

        mining.stop();
        QVERIFY(!mining.active());
        QVERIFY(mining.payoutAddress().isEmpty());
        QCOMPARE(mining.status(), stopped);
        QCOMPARE(messages(mining).constFirst(), stopped);
        // Stopping twice must not log twice, so the count is taken between the two calls.
        const int logged = int(mining.events().size());
        mining.stop();
        QCOMPARE(mining.events().size(), logged);
        QTRY_COMPARE(sha.last()->state(), QAbstractSocket::UnconnectedState);
        // Signals already queued by the worker could still arrive after stop(). The pause lets
        // them, and the newest line must still be the stop.
        QTest::qWait(100);
        QCOMPARE(messages(mining).constFirst(), stopped); // nothing late from the ended session
    }

    // Notices with details are all kept, up to fifty. The pool client
    // gathers notices of one kind per interval, so each reply here is
    // answered before the next is sent; the interval is cut from the
    // program's second, which would make this a minute's wait.
    void eventLimit()
    {
        const int interval = EmbeddedMiner::setNoticeIntervalForTests(20);
        // The setter returns the previous interval. The guard puts it back even when a failed
        // check leaves the function early, so later tests run with the normal pace.
        const auto restore = qScopeGuard([interval] { EmbeddedMiner::setNoticeIntervalForTests(interval); });
        FakePool randomx(43435);
        Mining mining;
        mining.start(address);
        QTRY_COMPARE(randomx.lines().size(), 1);
        for (int i = 0; i < 60; ++i) {
            const QByteArray detail = "n" + QByteArray::number(i);
            randomx.write("{\"id\":" + QByteArray::number(10 + i) + ",\"error\":\"" + detail + "\"}\n");
            // Waiting for each detail keeps notices of the same kind from being gathered into one
            // line.
            QTRY_COMPARE(mining.events().value(0).toMap().value(QStringLiteral("detail")).toString(),
                         QString::fromLatin1(detail));
        }
        QCOMPARE(mining.events().size(), 50);
        // Of n0 to n59 the newest fifty remain, so the oldest kept is n10, at the end of the list.
        QCOMPARE(mining.events().constLast().toMap().value(QStringLiteral("detail")).toString(), QStringLiteral("n10"));
        const QVariantMap newest = mining.events().constFirst().toMap();
        QCOMPARE(newest.value(QStringLiteral("message")).toString(), QStringLiteral("Pool odmítl požadavek."));
        QVERIFY(QTime::fromString(newest.value(QStringLiteral("time")).toString(), QStringLiteral("HH:mm:ss")).isValid());
        // An event has three entries: time, message and detail.
        QCOMPARE(newest.size(), 3);
    }

    // A build without a pool host has nothing to mine at: no endpoint, and
    // neither a start nor a launch-time start begins a session.
    void noPoolHost()
    {
        // An explicit empty host stands for such a build, whatever host this one was built with.
        // The default constructor, checked below, follows poolHost().
        Mining mining {QString()};
        QVERIFY(!mining.poolAvailable());
        QVERIFY(mining.endpoint().isEmpty());
        QSignalSpy changed(&mining, &Mining::changed);
        mining.start(address);
        mining.rememberAddress(address);
        mining.setMineOnStartup(true);
        mining.startIfEnabled();
        QVERIFY(!mining.active());
        QVERIFY(mining.events().isEmpty());
        QVERIFY(mining.status().isEmpty());

        Mining built;
        QCOMPARE(built.poolAvailable(), !Mining::poolHost().isEmpty());
    }

    // A pool whose work makes nearly every hash a share: the controller gets
    // about a line per kind and second for its log, shares numbered "#n",
    // however fast the pool answers.
    void trivialPoolLogsAtAPace()
    {
        LocalPool pool(43433, {QStringLiteral("--algorithms"), QStringLiteral("0"), QStringLiteral("--trivial")});
        QVERIFY2(pool.port(0) == 43433, "the pool stand-in starts on the SHA-256d port");
        Mining mining {QStringLiteral("127.0.0.1")};
        mining.setAlgorithm(0);
        mining.setLimit(10);
        mining.start(address);
        // The measurement starts after the first accepted share, so connecting and the first
        // hashes do not count towards the window. The spies are created after it for the same
        // reason.
        QTRY_VERIFY_WITH_TIMEOUT(mining.accepted() >= 1, 60000);
        QSignalSpy events(&mining, &Mining::eventsChanged);
        QSignalSpy changed(&mining, &Mining::changed);
        // A window of the pool's pace: the bound follows the seconds that
        // really passed, however busy the machine.
        QElapsedTimer window;
        window.start();
        QTest::qWait(5000);
        const qsizetype logged = events.size();
        const qsizetype published = changed.size();
        // Rounds up to whole seconds: 5000 ms gives 5 and 5001 ms gives 6. The time is read after
        // the counts, so it covers all that was counted.
        const qint64 seconds = (window.elapsed() + 999) / 1000;
        mining.stop();
        qInfo("%lld log lines and %lld changes in %lld s", qlonglong(logged), qlonglong(published), seconds);
        // Accepted shares and the easy-pool report: two kinds a second.
        QVERIFY2(logged <= 2 * (seconds + 1), qPrintable(QString::number(logged)));
        QVERIFY2(published <= 2 * (seconds + 1), qPrintable(QString::number(published)));
        bool gathered = false;
        for (const QVariant &event : mining.events()) {
            const QVariantMap map = event.toMap();
            const QString message = map.value(QStringLiteral("message")).toString();
            const QString detail = map.value(QStringLiteral("detail")).toString();
            if (message == QStringLiteral("Podíl přijat."))
                QVERIFY2(detail.startsWith(QLatin1Char('#')), qPrintable(detail));
            // Shares accepted within one interval are merged under the plural message, with a
            // count before the number. At least one such line must exist, or the pace was not
            // tested.
            gathered |= message == QStringLiteral("Podíly přijaty.") && detail.contains(QStringLiteral("× · #"));
        }
        QVERIFY(gathered);
    }
};

// Signals across threads, sockets and the QTRY waits need an event loop, so a core application is
// created, without a GUI.
QTEST_GUILESS_MAIN(TstMining)

#include "tst_mining.moc"
