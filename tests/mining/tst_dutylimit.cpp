// The rest a hashing thread owes under a duty limit: short batches gather
// their rest until a pause is worth its own cost, a late wake-up is repaid
// by later hashing, and that credit is capped.
#include "dutylimit.h"

#include <QTest>

#include <chrono>

using namespace std::chrono;
using zarn_pool::DutyLimit;

// Makes the list type known to Qt's meta-type system, through which the steps column is stored and
// fetched.
Q_DECLARE_METATYPE(QList<qint64>)

class TstDutyLimit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restOwed_data()
    {
        // steps: microseconds hashed (positive) or rested (negative), in order.
        QTest::addColumn<int>("duty");
        // Each row gives the balance after its last step: owed is the exact debt, due the part to
        // be rested now, which stays zero while the debt is under 2000 us.
        QTest::addColumn<QList<qint64>>("steps");
        QTest::addColumn<qint64>("owed");
        QTest::addColumn<qint64>("due");

        // Parentheses matter: this is one step of 175, while braces would make two steps, 1 and
        // 175.
        const QList<qint64> shaBatch(1, 175); // 256 SHA-256d hashes
        QTest::newRow("one short batch at 50 % waits") << 50 << shaBatch << qint64(175) << qint64(0);
        QTest::newRow("twelve short batches rest at once")
            << 50 << QList<qint64>(12, 175) << qint64(2100) << qint64(2100);
        QTest::newRow("just under the minimum") << 50 << QList<qint64> { 1999 } << qint64(1999) << qint64(0);
        // Rest owed is work * (100 - duty) / duty: 18000 * 10 / 90 = 2000, just enough to be due.
        QTest::newRow("90 % owes a ninth") << 90 << QList<qint64> { 18000 } << qint64(2000) << qint64(2000);
        QTest::newRow("25 % owes three times") << 25 << QList<qint64> { 1000 } << qint64(3000) << qint64(3000);
        QTest::newRow("10 % owes nine times") << 10 << QList<qint64> { 300 } << qint64(2700) << qint64(2700);
        QTest::newRow("a RandomX hash rests at once")
            << 50 << QList<qint64> { 140000 } << qint64(140000) << qint64(140000);
        QTest::newRow("100 % never rests") << 100 << QList<qint64> { 1000000 } << qint64(0) << qint64(0);
        // The formula would divide by zero here, so 0 has to be handled apart and owes nothing,
        // like 100.
        QTest::newRow("0 % is no limit") << 0 << QList<qint64> { 1000000 } << qint64(0) << qint64(0);
        QTest::newRow("rest taken is paid off") << 50 << QList<qint64> { 3000, -3000 } << qint64(0) << qint64(0);
        // The balance runs 2000, -500, 500, 1500: the 500 us overslept cancel part of the later
        // debt, which ends below the minimum.
        QTest::newRow("oversleep is worked off first")
            << 50 << QList<qint64> { 2000, -2500, 1000, 1000 } << qint64(1500) << qint64(0);
        QTest::newRow("interrupted rest stays owed")
            << 50 << QList<qint64> { 30000, -20000 } << qint64(10000) << qint64(10000);
        // Resting a full second would leave a credit of 998000 us, but it is cut to 100000. The
        // next 100000 us of work use that up, and the last 2000 are owed in full.
        QTest::newRow("credit capped at 100 ms")
            << 50 << QList<qint64> { 2000, -1000000, 100000, 2000 } << qint64(2000) << qint64(2000);
    }

    void restOwed()
    {
        QFETCH(int, duty);
        QFETCH(QList<qint64>, steps);
        QFETCH(qint64, owed);
        QFETCH(qint64, due);
        DutyLimit limit;
        for (const qint64 step : steps) {
            // The sign picks the call; a rest is negated because rested() takes a positive
            // duration.
            if (step > 0)
                limit.worked(microseconds(step), duty);
            else
                limit.rested(microseconds(-step));
        }
        // Both sides are compared as nanosecond counts, so a fraction of a microsecond would fail
        // the row too.
        QCOMPARE(limit.owed().count(), nanoseconds(microseconds(owed)).count());
        QCOMPARE(limit.due().count(), nanoseconds(microseconds(due)).count());
    }
};

QTEST_APPLESS_MAIN(TstDutyLimit)

#include "tst_dutylimit.moc"
