// Mining for real against the localnet pool, which hashes every share again
// itself: each algorithm gets accepted shares and no invalid one, also when
// the pool rejects, drops the connection, floods a line or sends a burst of
// jobs; and a pool whose work makes nearly every hash a share gets shares
// and the window notices at a bounded pace.
#include "embeddedminer.h"

#include "localpool.h"
#include "sharepace.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using zarn_classic::Algorithm;

namespace {

// A main-network address of the form the pool checks.
const QString payout = QStringLiteral(
    "Z9UqnbAtSz71qe7jyTwSdgcPv4RHrz28MD6R5UeggZN68Q1uZodnZhDH33S2posM4zdeQnxKvzPo6XMEwFQy87yGUDdfuRK");

// RandomX prepares its cache first, which takes long on a busy machine.
constexpr int shareTimeoutMs = 240000;

int lastInt(const QSignalSpy &spy, int index)
{
    return spy.isEmpty() ? 0 : spy.constLast().at(index).toInt();
}

} // namespace

class TstPoolMining : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mines_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("options"); // further options of the pool
        QTest::newRow("sha256d") << 0 << QString() << QStringList();
        QTest::newRow("scrypt") << 1 << QString() << QStringList();
        QTest::newRow("randomx") << 2 << QString() << QStringList();
        QTest::newRow("sha256d, rejected shares") << 0 << QStringLiteral("reject") << QStringList();
        QTest::newRow("scrypt, dropped connection") << 1 << QStringLiteral("disconnect") << QStringList();
        QTest::newRow("sha256d, oversize line") << 0 << QStringLiteral("oversize") << QStringList();
        QTest::newRow("randomx, rejected shares") << 2 << QStringLiteral("reject") << QStringList();
        // Short job lines, together far over the line limit, in one write.
        QTest::newRow("sha256d, burst of jobs")
            << 0 << QString() << QStringList{QStringLiteral("--job-burst"), QStringLiteral("2048")};
    }

    void mines()
    {
        QFETCH(int, algorithm);
        QFETCH(QString, fault);
        QFETCH(QStringList, options);
        LocalPool pool(0, (fault.isEmpty() ? QStringList() : QStringList{QStringLiteral("--fault"), fault}) + options);
        QVERIFY2(pool.port(algorithm) != 0, "the pool stand-in starts");

        EmbeddedMiner miner;
        QSignalSpy stats(&miner, &EmbeddedMiner::stats);
        QSignalSpy notice(&miner, &EmbeddedMiner::notice);
        QSignalSpy status(&miner, &EmbeddedMiner::status);
        QSignalSpy safety(&miner, &EmbeddedMiner::safetyStopped);
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), pool.port(algorithm), payout + QStringLiteral(".desktop"),
                            QStringLiteral("x"), 2, 100, 0, Algorithm(algorithm)));
        QTRY_VERIFY_WITH_TIMEOUT(lastInt(stats, 1) >= 3 || !safety.isEmpty(), shareTimeoutMs);
        QVERIFY(safety.isEmpty());
        miner.stop();

        const int rejected = lastInt(stats, 2);
        const QByteArray log = pool.log();
        // Every share the pool refused for its own reasons failed its check,
        // except, in a burst, a stale one: the pool replaces its job
        // thousands of times in one write, and a share the miner found for
        // the newest job it had read so far reaches the pool after the rest.
        int verified = 0;
        int stale = 0;
        bool burst = false;
        for (const QByteArray &line : log.split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            burst |= entry.value(QStringLiteral("event")).toString() == QLatin1String("burst")
                && entry.value(QStringLiteral("size")).toInt() > 131072;
            if (entry.value(QStringLiteral("event")).toString() != QLatin1String("share"))
                continue;
            const QString reason = entry.value(QStringLiteral("reason")).toString();
            const bool accepted = entry.value(QStringLiteral("accepted")).toBool();
            const bool staleInBurst = !options.isEmpty() && entry.value(QStringLiteral("stale")).toBool();
            QVERIFY2(accepted || reason == QLatin1String("Rejected by the fault switch") || staleInBurst,
                     line.constData());
            verified += accepted;
            stale += !accepted && staleInBurst;
        }
        QVERIFY(verified >= 3);
        QCOMPARE(burst, !options.isEmpty());
        if (fault == QLatin1String("reject")) {
            QVERIFY(rejected >= 1);
            QVERIFY(log.contains("Rejected by the fault switch"));
        } else {
            // The miner's count may lag the pool's log, never exceed it.
            QVERIFY2(rejected <= stale, qPrintable(QStringLiteral("%1 rejected, %2 stale").arg(rejected).arg(stale)));
        }
        bool reconnected = false;
        for (const auto &arguments : status)
            reconnected |= arguments.at(0).toString() == QStringLiteral("V cestě ti stojí peklo. Obnovuji spojení…");
        QCOMPARE(reconnected, fault == QLatin1String("disconnect") || fault == QLatin1String("oversize"));
        if (algorithm == 2) {
            // Share replies carry the pool's feedback: its message once.
            int angels = 0;
            for (const auto &arguments : notice)
                angels += arguments.at(0).toString() == QStringLiteral("Padl ti anděl.");
            QVERIFY(angels >= 1);
        }
    }

    // Work so easy that nearly every hash is a share: the pool gets at most
    // about eight shares a second, the window about one notice a second per
    // kind, the log numbers shares "#n" whichever dialect, the easy pool is
    // reported, and a stop ends the session within a second.
    void trivialDifficulty_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::newRow("sha256d") << 0;
        QTest::newRow("scrypt") << 1;
    }

    void trivialDifficulty()
    {
        QFETCH(int, algorithm);
        LocalPool pool(0, {QStringLiteral("--trivial")});
        QVERIFY2(pool.port(algorithm) != 0, "the pool stand-in starts");

        EmbeddedMiner miner;
        QSignalSpy stats(&miner, &EmbeddedMiner::stats);
        QSignalSpy notice(&miner, &EmbeddedMiner::notice);
        // One thread at 10 % duty still finds thousands of shares a second.
        QElapsedTimer session;
        session.start();
        QVERIFY(miner.start(QStringLiteral("127.0.0.1"), pool.port(algorithm), payout + QStringLiteral(".desktop"),
                            QStringLiteral("x"), 1, 10, 0, Algorithm(algorithm)));
        QTRY_VERIFY_WITH_TIMEOUT(lastInt(stats, 1) >= 1, 60000);
        QByteArray log = pool.log();
        const qsizetype noticesBefore = notice.size();
        const qsizetype statsBefore = stats.size();
        QElapsedTimer window;
        window.start();
        QTest::qWait(6000);
        const qint64 seconds = (window.elapsed() + 999) / 1000;
        const qsizetype notices = notice.size() - noticesBefore;
        const qsizetype statsSent = stats.size() - statsBefore;

        QElapsedTimer stopping;
        stopping.start();
        miner.stop();
        const qint64 stopMs = stopping.elapsed();
        qInfo("stop took %lld ms; %lld notices and %lld statistics in %lld s", stopMs, qlonglong(notices),
              qlonglong(statsSent), seconds);
        QVERIFY2(stopMs < 1000, qPrintable(QString::number(stopMs)));

        log += pool.log();
        int shares = 0;
        for (const QByteArray &line : log.split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QStringLiteral("event")).toString() == QLatin1String("share"))
                ++shares;
        }
        // A burst of eight, then eight a second over the whole session.
        const qint64 sessionSeconds = (session.elapsed() + 999) / 1000;
        QVERIFY2(shares <= zarn_pool::SharePace::sharesPerSecond * (sessionSeconds + 1),
                 qPrintable(QString::number(shares)));
        // Kinds here: accepted shares and the easy-pool report; statistics
        // with each flush and every three seconds.
        QVERIFY2(notices <= 2 * (seconds + 1), qPrintable(QString::number(notices)));
        QVERIFY2(statsSent <= 2 * (seconds + 1), qPrintable(QString::number(statsSent)));

        bool easy = false;
        for (const auto &arguments : notice) {
            const QString message = arguments.at(0).toString();
            const QString detail = arguments.at(1).toString();
            easy |= message.startsWith(QStringLiteral("Pool zadává příliš snadnou práci"));
            if (message == QStringLiteral("Podíl přijat."))
                QVERIFY2(detail.startsWith(QLatin1Char('#')), qPrintable(detail));
            if (message == QStringLiteral("Podíly přijaty."))
                QVERIFY2(detail.contains(QStringLiteral("× · #")), qPrintable(detail));
        }
        QVERIFY(easy);
    }
};

QTEST_GUILESS_MAIN(TstPoolMining)

#include "tst_poolmining.moc"
