/*
 * Checks three functions that decide steps of a synchronisation: which height to probe between two
 * others, whether one more round still fits into a branch, and whether a node's reply confirms a
 * write. Each _data slot fills a table, and Qt Test runs the slot of the same name once per row.
 * The slots share no state and need no order, node or application object.
 */
#include "syncplan.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// The pure rules of a synchronisation plan.
class TstSyncPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void probeHeight_data();
    void probeHeight();
    void branchFits_data();
    void branchFits();
    void confirmsWrite_data();
    void confirmsWrite();
};

void TstSyncPlan::probeHeight_data()
{
    QTest::addColumn<qint64>("lo");
    QTest::addColumn<qint64>("hi");
    QTest::addColumn<qint64>("mid");
    // The middle rounds up. Rounding down would give 0 here, the lower bound itself, and a search
    // between neighbours would not get narrower.
    QTest::newRow("neighbours take the upper") << 0LL << 1LL << 1LL;
    QTest::newRow("odd range") << 0LL << 149LL << 75LL;
    QTest::newRow("even range") << 99LL << 149LL << 124LL;
    // Adding the two bounds would overflow qint64. Half their distance of 6, added to the lower
    // one, gives the expected value.
    QTest::newRow("near the top of qint64") << 9223372036854775800LL << 9223372036854775806LL << 9223372036854775803LL;
}

void TstSyncPlan::probeHeight()
{
    QFETCH(qint64, lo);
    QFETCH(qint64, hi);
    QFETCH(qint64, mid);
    QCOMPARE(zarn_peer::probeHeight(lo, hi), mid);
    QVERIFY(mid > lo && mid <= hi);
}

void TstSyncPlan::branchFits_data()
{
    QTest::addColumn<qsizetype>("rounds");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("empty") << qsizetype(0) << 0LL << 100LL << true;
    // The count is of rounds already held: 511 and this one make 512, which is allowed.
    QTest::newRow("512th round") << qsizetype(511) << 0LL << 100LL << true;
    QTest::newRow("513th round") << qsizetype(512) << 0LL << 100LL << false;
    // 67108000 and 864 add up to 67108864, exactly 64 MiB, so the limit is inclusive.
    QTest::newRow("exactly 64 MiB") << qsizetype(3) << 67108000LL << 864LL << true;
    QTest::newRow("one above 64 MiB") << qsizetype(3) << 67108000LL << 865LL << false;
}

void TstSyncPlan::branchFits()
{
    QFETCH(qsizetype, rounds);
    QFETCH(qint64, bytes);
    QFETCH(qint64, size);
    QFETCH(bool, fits);
    QCOMPARE(zarn_peer::branchFits(rounds, bytes, size), fits);
}

void TstSyncPlan::confirmsWrite_data()
{
    const QString hash = QString(64, u'b');
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("as expected") << QJsonObject { { u"next_height"_s, 106 }, { u"last_block"_s, hash } } << true;
    QTest::newRow("one short") << QJsonObject { { u"next_height"_s, 105 }, { u"last_block"_s, hash } } << false;
    QTest::newRow("other tip") << QJsonObject { { u"next_height"_s, 106 }, { u"last_block"_s, QString(64, u'c') } }
                               << false;
    QTest::newRow("height as text") << QJsonObject { { u"next_height"_s, u"106"_s }, { u"last_block"_s, hash } }
                                    << false;
    // The height must be a whole JSON number; 106.5 is not to be cut down to the expected 106.
    QTest::newRow("fractional height") << QJsonObject { { u"next_height"_s, 106.5 }, { u"last_block"_s, hash } }
                                       << false;
    QTest::newRow("no tip") << QJsonObject { { u"next_height"_s, 106 } } << false;
}

void TstSyncPlan::confirmsWrite()
{
    QFETCH(QJsonObject, result);
    QFETCH(bool, confirmed);
    QCOMPARE(zarn_peer::confirmsWrite(result, 106, QString(64, u'b')), confirmed);
}

QTEST_APPLESS_MAIN(TstSyncPlan)
#include "tst_syncplan.moc"
