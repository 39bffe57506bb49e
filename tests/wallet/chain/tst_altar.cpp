/*
 * Checks the price table of offerings and the parser of a parish record by comparing plain values.
 * Acceptance rows mostly start from one valid record, change a single member and hand over the
 * bytes, so a refusal can be laid to that member. The expected wallet and the clock are passed in
 * as fixed values, which keeps the results the same on whatever day the tests run. QtTest fills a
 * table through each _data method and then calls the method of the same name once per row.
 */
#include "chain/altar.h"
#include "common/zarnmainnet.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString wallet = zarn_mainnet::altar;
// Given to the parser in place of the real clock; the limits on `observed` are written relative to
// it.
constexpr qint64 now = 1800000000;

// A valid record for `wallet` observed at `now`, with `changes` applied
// (a null value removes the member).
QJsonObject record(const QJsonObject &changes = {})
{
    // The unknown member `comment` is there on purpose: the "valid" row also shows that an extra
    // member does no harm.
    QJsonObject parish { { u"format"_s, u"ZARN-PARISH-1"_s },
        { u"address"_s, wallet },
        { u"genesis"_s, zarn_mainnet::genesis },
        { u"aura"_s, 3 },
        { u"guardians"_s, 2 },
        { u"pending_count"_s, 4 },
        { u"observed"_s, now - 60 },
        { u"budget"_s, QJsonObject { { u"available_atoms"_s, 250000000 } } },
        { u"karma"_s, u"normal"_s },
        { u"comment"_s, u"other members are ignored"_s } };
    // A change replaces a member whole, nested objects included: { aura: 8 } leaves the other nine
    // members as they were. Because null means removal here, a record holding a literal JSON null
    // cannot be made this way.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            parish.remove(it.key());
        else
            parish.insert(it.key(), it.value());
    }
    return parish;
}

QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

// The record padded with spaces to exactly `size` bytes.
QByteArray padded(qint64 size)
{
    // Blanks after the closing brace are legal JSON, so the size alone decides between the 16384
    // and 16385 byte rows. `size` has to be larger than the compact record, otherwise nothing is
    // appended and the result is longer than asked.
    QByteArray data = QJsonDocument(record()).toJson(QJsonDocument::Compact);
    data.append(QByteArray(size - data.size(), ' '));
    return data;
}

// A change for record() that puts a new budget object in place, with the given amount as its only
// member.
QJsonObject budget(const QJsonValue &atoms)
{
    return { { u"budget"_s, QJsonObject { { u"available_atoms"_s, atoms } } } };
}

} // namespace

// Test columns and QFETCH carry their values through Qt's meta-type system, which this makes the
// enum known to.
Q_DECLARE_METATYPE(zarn_altar::Karma)

// The table of offerings and the checks of a parish record.
class TstAltar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void price_data();
    void price();
    void offeringRow();
    void parishAccepted_data();
    void parishAccepted();
    void parishValues();
    void karma_data();
    void karma();
};

void TstAltar::price_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("price");
    QTest::newRow("blessing") << u"blessing"_s << 2;
    QTest::newRow("sermon") << u"sermon"_s << 3;
    QTest::newRow("cleansing") << u"cleansing"_s << 5;
    QTest::newRow("redemption") << u"redemption"_s << 10;
    QTest::newRow("candle") << u"candle"_s << 1;
    // A price of 0 means no such offering. The key has to match exactly: another case, a leading
    // blank or nothing at all finds no row.
    QTest::newRow("capital") << u"Candle"_s << 0;
    QTest::newRow("spaces") << u" candle"_s << 0;
    QTest::newRow("empty") << QString() << 0;
    // Offerings also have numeric codes, such as 11004 for redemption below, but a number is not
    // accepted as a key.
    QTest::newRow("code") << u"11005"_s << 0;
}

void TstAltar::price()
{
    QFETCH(QString, key);
    QFETCH(int, price);
    QCOMPARE(zarn_altar::price(key), price);
}

void TstAltar::offeringRow()
{
    const std::optional<zarn_altar::Offering> row = zarn_altar::offering(u"redemption"_s);
    // QVERIFY leaves the method on failure, so the dereference below is reached only with a value.
    QVERIFY(row);
    QCOMPARE(QLatin1String(row->code), "11004"_L1);
    QVERIFY(!zarn_altar::offering(u"REDEMPTION"_s));
    QVERIFY(zarn_mainnet::isMainnetAddress(zarn_altar::recipient()));
}

void TstAltar::parishAccepted_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("valid") << bytes(record()) << true;
    // The limit is inclusive: 16384 bytes pass and one more blank is refused.
    QTest::newRow("exactly 16384 bytes") << padded(16384) << true;
    QTest::newRow("16385 bytes") << padded(16385) << false;
    QTest::newRow("not json") << QByteArray("ZARN-PARISH-1") << false;
    QTest::newRow("json array") << QByteArray("[1]") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("other format") << bytes(record({ { u"format"_s, u"ZARN-PARISH-2"_s } })) << false;
    QTest::newRow("format missing") << bytes(record({ { u"format"_s, QJsonValue::Null } })) << false;
    // This address belongs to the same network, so the refusal comes from comparing it with the
    // wallet asked for.
    QTest::newRow("other address") << bytes(record({ { u"address"_s, zarn_mainnet::founder } })) << false;
    QTest::newRow("address in lower case") << bytes(record({ { u"address"_s, wallet.toLower() } })) << false;
    QTest::newRow("other genesis") << bytes(record({ { u"genesis"_s, QString(64, u'0') } })) << false;
    QTest::newRow("genesis in upper case")
        << bytes(record({ { u"genesis"_s, zarn_mainnet::genesis.toUpper() } })) << false;
    // Aura runs from 0 to 7, both ends included. The text "3" and the fraction 3.5 are refused,
    // not converted or rounded.
    QTest::newRow("aura 0") << bytes(record({ { u"aura"_s, 0 } })) << true;
    QTest::newRow("aura 7") << bytes(record({ { u"aura"_s, 7 } })) << true;
    QTest::newRow("aura 8") << bytes(record({ { u"aura"_s, 8 } })) << false;
    QTest::newRow("aura -1") << bytes(record({ { u"aura"_s, -1 } })) << false;
    QTest::newRow("aura text") << bytes(record({ { u"aura"_s, u"3"_s } })) << false;
    QTest::newRow("aura fraction") << bytes(record({ { u"aura"_s, 3.5 } })) << false;
    QTest::newRow("guardians 0") << bytes(record({ { u"guardians"_s, 0 } })) << true;
    QTest::newRow("guardians missing") << bytes(record({ { u"guardians"_s, QJsonValue::Null } })) << false;
    QTest::newRow("pending_count 0") << bytes(record({ { u"pending_count"_s, 0 } })) << true;
    QTest::newRow("pending_count -2") << bytes(record({ { u"pending_count"_s, -2 } })) << false;
    // A record may be up to 120 seconds ahead of the reader's clock: 1800000120 passes and
    // 1800000121 does not.
    QTest::newRow("observed 100 s ahead") << bytes(record({ { u"observed"_s, now + 100 } })) << true;
    QTest::newRow("observed 120 s ahead") << bytes(record({ { u"observed"_s, now + 120 } })) << true;
    QTest::newRow("observed 121 s ahead") << bytes(record({ { u"observed"_s, now + 121 } })) << false;
    // Age alone is no reason to refuse: this time lies 800000000 seconds, some 25 years, before
    // `now`.
    QTest::newRow("observed years ago") << bytes(record({ { u"observed"_s, 1000000000 } })) << true;
    QTest::newRow("observed 0") << bytes(record({ { u"observed"_s, 0 } })) << false;
    QTest::newRow("available 0") << bytes(record(budget(0))) << true;
    // One million coins are 100000000000000 atoms, so a coin has 100000000 atoms. The upper limit
    // itself is still accepted.
    QTest::newRow("available one million coins") << bytes(record(budget(qint64(100000000000000)))) << true;
    QTest::newRow("available above") << bytes(record(budget(qint64(100000000000001)))) << false;
    QTest::newRow("available negative") << bytes(record(budget(-1))) << false;
    QTest::newRow("budget missing") << bytes(record({ { u"budget"_s, QJsonValue::Null } })) << false;
    QTest::newRow("budget not an object") << bytes(record({ { u"budget"_s, 5 } })) << false;
    QTest::newRow("karma warning") << bytes(record({ { u"karma"_s, u"warning"_s } })) << true;
    QTest::newRow("karma purgatory") << bytes(record({ { u"karma"_s, u"purgatory"_s } })) << true;
    QTest::newRow("karma Normal") << bytes(record({ { u"karma"_s, u"Normal"_s } })) << false;
    QTest::newRow("karma missing") << bytes(record({ { u"karma"_s, QJsonValue::Null } })) << false;
}

void TstAltar::parishAccepted()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, accepted);
    QCOMPARE(zarn_altar::parishRecord(data, wallet, now).has_value(), accepted);
}

void TstAltar::parishValues()
{
    const std::optional<zarn_altar::Parish> parish = zarn_altar::parishRecord(bytes(record()), wallet, now);
    QVERIFY(parish);
    QCOMPARE(parish->aura, 3);
    QCOMPARE(parish->guardians, 2);
    // The member `pending_count` arrives as `waiting`, and `available_atoms` inside `budget` as
    // `room`.
    QCOMPARE(parish->waiting, 4);
    QCOMPARE(parish->observed, now - 60);
    QCOMPARE(parish->room, 250000000);
    // No wallet open: nothing matches.
    QVERIFY(!zarn_altar::parishRecord(bytes(record({ { u"address"_s, QString() } })), QString(), now));
}

void TstAltar::karma_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<zarn_altar::Karma>("karma");
    QTest::newRow("normal") << u"normal"_s << zarn_altar::Karma::Normal;
    QTest::newRow("warning") << u"warning"_s << zarn_altar::Karma::Warning;
    QTest::newRow("purgatory") << u"purgatory"_s << zarn_altar::Karma::Purgatory;
}

void TstAltar::karma()
{
    QFETCH(QString, text);
    QFETCH(zarn_altar::Karma, karma);
    // The changed member is the only difference from the valid record, so these rows tell the
    // three accepted words apart by their enum value, which parishAccepted() does not look at.
    const std::optional<zarn_altar::Parish> parish
        = zarn_altar::parishRecord(bytes(record({ { u"karma"_s, text } })), wallet, now);
    QVERIFY(parish);
    QCOMPARE(parish->karma, karma);
}

// Runs without an application object, so nothing tested here may depend on an event loop.
QTEST_APPLESS_MAIN(TstAltar)
#include "tst_altar.moc"
