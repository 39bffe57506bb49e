/*
 * Checks the rules for payment notices as plain functions, with no wallet, settings or event loop.
 * notice() gets what was remembered, the history rows, the current time and the alerts switch, and
 * returns how many payments to announce along with what to remember next. The helpers build short
 * inputs, the _data slots list the cases and the slots named like them compare every field of the
 * result. The time is fixed at 1000000, so all stamps can be read against it.
 */
#include "paymentnotifier.h"

#include <QCryptographicHash>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A 64-character transaction id told apart by its number.
QString txid(int n)
{
    return u"%1"_s.arg(n, 64, 16, QLatin1Char('0'));
}

// Takes the id as text and not as a number, so a case can pass an id of the wrong length.
QVariantMap row(const QString &id, qint64 timestamp, bool incoming = true, bool failed = false)
{
    return { { u"id"_s, id }, { u"timestamp"_s, timestamp }, { u"incoming"_s, incoming }, { u"failed"_s, failed } };
}

// Keeps the order given, which matters because the recorded ids are compared as lists.
QStringList ids(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list.append(txid(n));
    return list;
}

// An empty watermark means that no load has been completed yet, which is different from a low one.
zarn_notice::Memory memory(qint64 from, std::optional<qint64> watermark, const QStringList &recorded)
{
    return { from, watermark, recorded };
}

} // namespace

// Test data is held as QVariant, so the type has to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(zarn_notice::Memory)

class TstPaymentNotifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiptGroup_data();
    void receiptGroup();
    void notice_data();
    void notice();
    void idsKeepTheNewest512();
};

void TstPaymentNotifier::receiptGroup_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("android");
    QTest::addColumn<QString>("group");
    // The digest is written out, so the function is measured against a fixed value and not against
    // a second call of the same hash. The android row differs in its first word alone.
    QTest::newRow("desktop") << u"abc"_s << false
                             << u"desktop/receipts/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad/"_s;
    QTest::newRow("android") << u"abc"_s << true
                             << u"android/receipts/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad/"_s;
    // The hash is of the UTF-8 bytes (c3 a1 for U+00E1).
    QTest::newRow("utf-8") << u"\u00e1"_s << false
                           << u"desktop/receipts/"_s
            + QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xc3\xa1"), QCryptographicHash::Sha256).toHex())
            + u"/"_s;
}

void TstPaymentNotifier::receiptGroup()
{
    QFETCH(QString, address);
    QFETCH(bool, android);
    QFETCH(QString, group);
    QCOMPARE(zarn_notice::receiptGroup(address, android), group);
}

void TstPaymentNotifier::notice_data()
{
    QTest::addColumn<zarn_notice::Memory>("stored");
    QTest::addColumn<QVariantList>("rows");
    QTest::addColumn<bool>("alerts");
    QTest::addColumn<int>("announce");
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<qint64>("from"); // -1: not written
    QTest::addColumn<qint64>("watermark");

    const qint64 now = 1000000;
    // Nothing stored at all, as for a wallet that is loaded for the first time.
    const zarn_notice::Memory fresh;
    // A wallet whose first run was at 900000 and whose newest payment came
    // at 950000.
    const zarn_notice::Memory known = memory(900000, 950000, ids({ 1, 2, 3 }));
    // Payment 1 is older than the first run at 900000 yet recorded in known, so the cases also
    // show that recorded ids are kept whatever their age.
    const QVariantList old { row(txid(3), 950000), row(txid(2), 920000), row(txid(1), 800000) };
    // Puts newer rows in front, as a history with the newest payment first would have them.
    const auto with = [&old](std::initializer_list<QVariantMap> newer) {
        QVariantList rows;
        for (const QVariantMap &r : newer)
            rows.append(r);
        return rows + old;
    };

    // Both times become 1000000 although the newest row is from 950000, and the ids follow the row
    // order 3, 2, 1.
    QTest::newRow("first run takes stock") << fresh << old << true << 0 << ids({ 3, 2, 1 }) << now << now;
    // The watermark is the later of the current time and the newest stamp, here 1000060, while the
    // first run stays at 1000000.
    QTest::newRow("first run, payment stamped after now")
        << fresh << QVariantList { row(txid(4), now + 60) } << true << 0 << ids({ 4 }) << now << now + 60;
    QTest::newRow("first run with an empty history")
        << fresh << QVariantList() << true << 0 << QStringList() << now << now;
    // Without a watermark the run is a baseline again; ids older than the
    // first run are not recorded.
    QTest::newRow("watermark missing") << memory(900000, std::nullopt, {}) << old << true << 0 << ids({ 3, 2 })
                                       << qint64(-1) << now;
    // Stored ids keep their own order 1, 2, 3, although the rows come as 3, 2, 1.
    QTest::newRow("nothing new") << known << old << true << 0 << ids({ 1, 2, 3 }) << qint64(-1) << qint64(950000);
    QTest::newRow("one new payment") << known << with({ row(txid(4), 960000) }) << true << 1 << ids({ 1, 2, 3, 4 })
                                     << qint64(-1) << qint64(960000);
    // New ids are appended in row order, 5 before 4, and the watermark takes the highest stamp,
    // 970000.
    QTest::newRow("two new payments") << known << with({ row(txid(5), 970000), row(txid(4), 960000) }) << true << 2
                                      << ids({ 1, 2, 3, 5, 4 }) << qint64(-1) << qint64(970000);
    // The first of the two rows records the id, so the second is already known within the same
    // load.
    QTest::newRow("same id twice in one load") << known << with({ row(txid(4), 960000), row(txid(4), 960000) }) << true
                                               << 1 << ids({ 1, 2, 3, 4 }) << qint64(-1) << qint64(960000);
    // The limit is inclusive: 950000 is announced, while 949999 in the next case is neither
    // announced nor recorded. Payments sharing a stamp are told apart by their ids.
    QTest::newRow("stamped at the watermark")
        << known << with({ row(txid(4), 950000) }) << true << 1 << ids({ 1, 2, 3, 4 }) << qint64(-1) << qint64(950000);
    QTest::newRow("older than the watermark")
        << known << with({ row(txid(4), 949999) }) << true << 0 << ids({ 1, 2, 3 }) << qint64(-1) << qint64(950000);
    // The stored watermark of 100 lies below the first run, so 900000 applies instead: the row at
    // 899999 is dropped and the watermark is raised.
    QTest::newRow("older than the first run") << memory(900000, 100, {}) << QVariantList { row(txid(4), 899999) }
                                              << true << 0 << QStringList() << qint64(-1) << qint64(900000);
    // A known id is not announced again, but its later stamp still moves the watermark up to
    // 990000.
    QTest::newRow("recorded id with a later stamp")
        << known << with({ row(txid(3), 990000) }) << true << 0 << ids({ 1, 2, 3 }) << qint64(-1) << qint64(990000);
    QTest::newRow("alerts off records without announcing")
        << known << with({ row(txid(4), 960000) }) << false << 0 << ids({ 1, 2, 3, 4 }) << qint64(-1) << qint64(960000);
    QTest::newRow("watermark never decreases") << memory(900000, 990000, ids({ 1, 2, 3 })) << old << true << 0
                                               << ids({ 1, 2, 3 }) << qint64(-1) << qint64(990000);
    // A row that does not count leaves the watermark at 950000 too, despite its stamp of 960000.
    // Otherwise it could hide an incoming payment stamped in between.
    QTest::newRow("outgoing") << known << with({ row(txid(4), 960000, false) }) << true << 0 << ids({ 1, 2, 3 })
                              << qint64(-1) << qint64(950000);
    QTest::newRow("failed") << known << with({ row(txid(4), 960000, true, true) }) << true << 0 << ids({ 1, 2, 3 })
                            << qint64(-1) << qint64(950000);
    // A first run of -1 counts as not set and is replaced by the current time. The row is dropped
    // even though a first load records whatever else is valid.
    QTest::newRow("zero timestamp") << memory(-1, std::nullopt, {}) << QVariantList { row(txid(4), 0) } << true << 0
                                    << QStringList() << now << now;
    QTest::newRow("63-character id") << known << with({ row(txid(4).mid(1), 960000) }) << true << 0 << ids({ 1, 2, 3 })
                                     << qint64(-1) << qint64(950000);
    QTest::newRow("65-character id") << known << with({ row(txid(4) + u"0"_s, 960000) }) << true << 0
                                     << ids({ 1, 2, 3 }) << qint64(-1) << qint64(950000);
    // Absent keys read as an empty id and a zero stamp, so the row is passed over.
    QTest::newRow("row without keys") << known << with({ QVariantMap() }) << true << 0 << ids({ 1, 2, 3 }) << qint64(-1)
                                      << qint64(950000);
}

void TstPaymentNotifier::notice()
{
    QFETCH(zarn_notice::Memory, stored);
    QFETCH(QVariantList, rows);
    QFETCH(bool, alerts);
    QFETCH(int, announce);
    QFETCH(QStringList, recorded);
    QFETCH(qint64, from);
    QFETCH(qint64, watermark);

    const zarn_notice::Outcome outcome = zarn_notice::notice(stored, rows, 1000000, alerts);
    QCOMPARE(outcome.announce, announce);
    QCOMPARE(outcome.ids, recorded);
    // The outcome holds a first run only when one has to be written; -1 stands for none, as in the
    // data column.
    QCOMPARE(outcome.from.value_or(-1), from);
    QCOMPARE(outcome.watermark, watermark);
}

void TstPaymentNotifier::idsKeepTheNewest512()
{
    QStringList stored;
    for (int n = 1; n <= 515; ++n)
        stored.append(txid(n));
    const zarn_notice::Memory known = memory(900000, 950000, stored);

    // The list is cut even when the history is empty: of 515 ids the first three go, which leaves
    // 4 to 515.
    zarn_notice::Outcome outcome = zarn_notice::notice(known, {}, 1000000, true);
    QCOMPARE(outcome.ids, stored.mid(3));

    // A new payment pushes out the oldest one.
    const QStringList full = stored.mid(3);
    // The list is full with 4 to 515; adding 999 makes 513, so 4 is dropped and 5 becomes the
    // first.
    outcome = zarn_notice::notice(memory(900000, 950000, full), { row(txid(999), 960000) }, 1000000, true);
    QCOMPARE(outcome.announce, 1);
    QCOMPARE(outcome.ids.size(), 512);
    QCOMPARE(outcome.ids.first(), txid(5));
    QCOMPARE(outcome.ids.last(), txid(999));
}

// Plain functions need no application object, so none is created.
QTEST_APPLESS_MAIN(TstPaymentNotifier)
#include "tst_paymentnotifier.moc"
