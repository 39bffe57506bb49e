// Mining for real against the localnet pool, which hashes every share again
// itself: each algorithm gets accepted shares and no invalid one, also when
// the pool rejects, drops the connection or floods a line.
#include "embeddedminer.h"

#include "localpool.h"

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
        QTest::newRow("sha256d") << 0 << QString();
        QTest::newRow("scrypt") << 1 << QString();
        QTest::newRow("randomx") << 2 << QString();
        QTest::newRow("sha256d, rejected shares") << 0 << QStringLiteral("reject");
        QTest::newRow("scrypt, dropped connection") << 1 << QStringLiteral("disconnect");
        QTest::newRow("sha256d, oversize line") << 0 << QStringLiteral("oversize");
        QTest::newRow("randomx, rejected shares") << 2 << QStringLiteral("reject");
    }

    void mines()
    {
        QFETCH(int, algorithm);
        QFETCH(QString, fault);
        LocalPool pool(0, fault.isEmpty() ? QStringList() : QStringList{QStringLiteral("--fault"), fault});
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
        // Every share the pool refused for its own reasons failed its check.
        int verified = 0;
        for (const QByteArray &line : log.split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QStringLiteral("event")).toString() != QLatin1String("share"))
                continue;
            const QString reason = entry.value(QStringLiteral("reason")).toString();
            QVERIFY2(entry.value(QStringLiteral("accepted")).toBool()
                         || reason == QLatin1String("Rejected by the fault switch"),
                     line.constData());
            verified += entry.value(QStringLiteral("accepted")).toBool();
        }
        QVERIFY(verified >= 3);
        if (fault == QLatin1String("reject")) {
            QVERIFY(rejected >= 1);
            QVERIFY(log.contains("Rejected by the fault switch"));
        } else {
            QCOMPARE(rejected, 0);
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
};

QTEST_GUILESS_MAIN(TstPoolMining)

#include "tst_poolmining.moc"
