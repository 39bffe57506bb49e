/*
 * Calls the functions of zarn_staking directly with hand-made values, without a wallet, a network
 * or an event loop. Slots ending in _data fill a table, and the slot of the same name runs once
 * for each of its rows. The helper position() builds an element as the child sends it, and row()
 * builds an entry as the page holds it. zarn_staking::positions() is tested on the first form and
 * zarn_staking::openPosition() on the second.
 */
#include "chain/staking.h"
#include "tamramount.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A well-formed id: 64 lowercase hexadecimal digits. openPosition() has a local variable of the
// same name and reaches this one as ::deposit.
const QString deposit = QString(64, u'a');

// Starts from a valid element and applies the changes, so that a test row can spoil a single field
// and the outcome rests on that field alone.
QJsonObject position(const QJsonObject &changes = {})
{
    QJsonObject element { { u"deposit_txid"_s, deposit },
        { u"output_index"_s, 0 },
        { u"principal"_s, 150000000 },
        { u"term_days"_s, 30 },
        { u"withdrawal_txid"_s, QString() } };
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null stands for "leave this key out", so this helper cannot produce an element that
        // holds a JSON null.
        if (it.value().isNull())
            element.remove(it.key());
        else
            element.insert(it.key(), it.value());
    }
    return element;
}

// Amount and days are fixed, since the search is by id and output and looks for a row without a
// withdrawal.
QVariantMap row(const QString &id, int output, const QString &withdrawal)
{
    return { { u"id"_s, id },
        { u"output"_s, output },
        { u"amount"_s, u"1"_s },
        { u"days"_s, 10 },
        { u"withdrawal"_s, withdrawal } };
}

} // namespace

// The decisions of staking: when it may run, the allowed terms, the stake
// rows read from the child's list and the position a withdrawal takes.
class TstStaking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void synchronized_data();
    void synchronized();
    void termAllowed_data();
    void termAllowed();
    void positions_data();
    void positions();
    void rowFields();
    void openPosition_data();
    void openPosition();
};

void TstStaking::synchronized_data()
{
    QTest::addColumn<bool>("syncReady");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("expected");
    // The count includes block 0: 10000 blocks end at block 9999, one short of the activation
    // height, and 10001 blocks end at block 10000.
    QTest::newRow("highest block 9999") << true << 10000LL << false;
    QTest::newRow("highest block 10000") << true << 10001LL << true;
    // The count is far past the height, so only the missing synchronization can make the answer
    // false.
    QTest::newRow("not in step") << false << 20000LL << false;
    QTest::newRow("count unknown") << true << -1LL << false;
}

void TstStaking::synchronized()
{
    QFETCH(bool, syncReady);
    QFETCH(qint64, count);
    QFETCH(bool, expected);
    QCOMPARE(zarn_staking::synchronized(syncReady, count), expected);
}

void TstStaking::termAllowed_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("allowed");
    for (const int days : { 10, 30, 90, 180, 365 })
        QTest::addRow("%d", days) << days << true;
    // The neighbours 364 and 366 and the negative -10 would expose a check by range or by absolute
    // value in place of the exact list.
    for (const int days : { 0, -10, 1, 45, 364, 366 })
        QTest::addRow("%d", days) << days << false;
}

void TstStaking::termAllowed()
{
    QFETCH(int, days);
    QFETCH(bool, allowed);
    QCOMPARE(zarn_staking::termAllowed(days), allowed);
}

void TstStaking::positions_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("active");
    // An undefined value leaves "active" out altogether, which the tests keep apart from an
    // explicit value of the wrong type.
    const auto with = [](const QJsonArray &positions, const QJsonValue &active) {
        QJsonObject result { { u"positions"_s, positions } };
        if (!active.isUndefined())
            result.insert(u"active"_s, active);
        return result;
    };
    QTest::newRow("one position") << with({ position() }, true) << 1 << true;
    QTest::newRow("active missing") << with({ position() }, QJsonValue::Undefined) << 1 << false;
    // Only a real JSON true counts as active. The text "true" does not, yet the position beside it
    // is still read.
    QTest::newRow("active not a bool") << with({ position() }, u"true"_s) << 1 << false;
    QTest::newRow("positions missing") << QJsonObject { { u"active"_s, true } } << 0 << true;
    QTest::newRow("id of 63") << with({ position({ { u"deposit_txid"_s, QString(63, u'a') } }) }, true) << 0 << true;
    QTest::newRow("id of 65") << with({ position({ { u"deposit_txid"_s, QString(65, u'a') } }) }, true) << 0 << true;
    QTest::newRow("id of 64, not hexadecimal")
        << with({ position({ { u"deposit_txid"_s, QString(64, u'z') } }) }, true) << 0 << true;
    // Capitals are valid hexadecimal but are refused, so ids have a single spelling and can be
    // compared exactly.
    QTest::newRow("id in capitals") << with({ position({ { u"deposit_txid"_s, QString(64, u'A') } }) }, true) << 0
                                    << true;
    QTest::newRow("withdrawal id") << with({ position({ { u"withdrawal_txid"_s, QString(64, u'b') } }) }, true) << 1
                                   << true;
    // An empty withdrawal id is fine and means open, but a malformed one drops the whole row, so
    // that the position is not shown as open by mistake.
    QTest::newRow("withdrawal id not hexadecimal")
        << with({ position({ { u"withdrawal_txid"_s, QString(64, u'x') } }) }, true) << 0 << true;
    QTest::newRow("withdrawal id of 300000")
        << with({ position({ { u"withdrawal_txid"_s, QString(300000, u'b') } }) }, true) << 0 << true;
    QTest::newRow("output -1") << with({ position({ { u"output_index"_s, -1 } }) }, true) << 0 << true;
    // Index 0 is valid, so a missing index must not be read as 0, which is what
    // QJsonValue::toInt() gives by default.
    QTest::newRow("output missing") << with({ position({ { u"output_index"_s, QJsonValue::Null } }) }, true) << 0
                                    << true;
    QTest::newRow("principal 0") << with({ position({ { u"principal"_s, 0 } }) }, true) << 0 << true;
    QTest::newRow("principal missing") << with({ position({ { u"principal"_s, QJsonValue::Null } }) }, true) << 0
                                       << true;
    // Text is not converted to a number, even when it consists of digits.
    QTest::newRow("principal text") << with({ position({ { u"principal"_s, u"5"_s } }) }, true) << 0 << true;
    QTest::newRow("term 0") << with({ position({ { u"term_days"_s, 0 } }) }, true) << 0 << true;
    QTest::newRow("term missing") << with({ position({ { u"term_days"_s, QJsonValue::Null } }) }, true) << 0 << true;
    // The bare number is passed over and reading goes on with the next element.
    QTest::newRow("element not an object") << with({ 5, position() }, true) << 1 << true;
    QTest::newRow("bad among good") << with(
        { position(), position({ { u"principal"_s, 0 } }), position({ { u"output_index"_s, 1 } }) }, true)
                                    << 2 << true;
}

void TstStaking::positions()
{
    QFETCH(QJsonObject, result);
    QFETCH(int, rows);
    QFETCH(bool, active);
    const zarn_staking::Positions parsed = zarn_staking::positions(result);
    QCOMPARE(parsed.rows.size(), rows);
    QCOMPARE(parsed.active, active);
}

// A row carries the child's values under the page's keys, in the child's
// order, the principal as amount text.
void TstStaking::rowFields()
{
    const QString withdrawal = QString(64, u'b');
    const QJsonObject result { { u"active"_s, true },
        { u"positions"_s,
            QJsonArray { position({ { u"output_index"_s, 3 }, { u"withdrawal_txid"_s, withdrawal } }),
                position(
                    { { u"deposit_txid"_s, QString(64, u'c') }, { u"term_days"_s, 365 }, { u"principal"_s, 1 } }) } } };
    const QVariantList rows = zarn_staking::positions(result).rows;
    QCOMPARE(rows.size(), 2);
    // The whole map is compared, so a missing, additional or renamed key fails too.
    const QVariantMap first { { u"id"_s, deposit },
        { u"output"_s, 3 },
        { u"amount"_s, zarn_amount::amountText(150000000) },
        { u"days"_s, 30 },
        { u"withdrawal"_s, withdrawal } };
    QCOMPARE(rows.at(0).toMap(), first);
    QCOMPARE(rows.at(1).toMap().value(u"id"_s).toString(), QString(64, u'c'));
    // The smallest possible principal must keep its last decimal place in the text.
    QCOMPARE(rows.at(1).toMap().value(u"amount"_s).toString(), zarn_amount::amountText(1));
    QCOMPARE(rows.at(1).toMap().value(u"withdrawal"_s).toString(), QString());
}

void TstStaking::openPosition_data()
{
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("found"); // index into the rows below, -1: none
    QTest::newRow("open") << deposit << 1 << 1;
    QTest::newRow("withdrawn") << deposit << 0 << -1;
    // The pair occurs twice in the rows: index 2 is withdrawn and index 3 is open. The search must
    // go on past the withdrawn one instead of stopping at the first match.
    QTest::newRow("withdrawn, an open twin later") << QString(64, u'c') << 0 << 3;
    QTest::newRow("unknown deposit") << QString(64, u'd') << 1 << -1;
    QTest::newRow("unknown output") << deposit << 2 << -1;
    QTest::newRow("case differs") << QString(64, u'A') << 1 << -1;
}

void TstStaking::openPosition()
{
    QFETCH(QString, deposit);
    QFETCH(int, output);
    QFETCH(int, found);
    const QVariantList rows { row(::deposit, 0, QString(64, u'e')),
        row(::deposit, 1, QString()),
        row(QString(64, u'c'), 0, QString(64, u'f')),
        row(QString(64, u'c'), 0, QString()) };
    const std::optional<QVariantMap> position = zarn_staking::openPosition(rows, deposit, output);
    QCOMPARE(position.has_value(), found >= 0);
    // The comparison above has already tied a result to found >= 0, so the index is never -1 here.
    if (position)
        QCOMPARE(*position, rows.at(found).toMap());
}

// Creates no application object, so the functions tested here must keep working without one.
QTEST_APPLESS_MAIN(TstStaking)
#include "tst_staking.moc"
