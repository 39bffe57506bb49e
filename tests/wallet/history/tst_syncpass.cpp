/*
 * Checks the pure functions that decide what a wallet sync pass does next, whether the wallet
 * counts as ready, and what the JSON replies mean. Qt Test runs a _data slot first to fill a
 * table, then calls the slot of the same name once per row, which fetches the columns and compares
 * the function's result with the expected one. Small builders make the JSON inputs, so a row
 * states only what matters to it. No state is shared between rows. Refused replies are written in
 * the tables as sentinel values such as -1 or "-".
 */
#include "common/zarnmainnet.h"
#include "history/syncpass.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using zarn_sync::Step;

// Lets Step travel through QVariant, which addColumn<Step> and QFETCH rely on. The macro
// specialises a Qt template, so it has to stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(zarn_sync::Step)

namespace {

// Malformed JSON yields an empty object instead of an error, so a typo in a row that expects
// refusal would go unnoticed. Check the text of such rows with care.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

QJsonArray array(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

// The result is always marked as mana. Rows that need an ordinary output, or one with members left
// out, write their JSON directly instead.
QJsonObject manaOutput(qint64 amount, bool unlocked, bool frozen = false, bool spent = false)
{
    return { { u"amount"_s, amount },
        { u"unlocked"_s, unlocked },
        { u"frozen"_s, frozen },
        { u"spent"_s, spent },
        { u"zarn_mana"_s, true } };
}

// Starts from an output that meets every condition of the genesis search, then applies the
// changes. A row therefore shows just the member that makes its output differ.
QJsonObject genesisOutput(const QJsonObject &changes)
{
    QJsonObject output { { u"tx_hash"_s, zarn_mainnet::genesis_transaction },
        { u"block_height"_s, 0 },
        { u"spent"_s, false },
        { u"key_image"_s, QString(64, u'a') } };
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // Null stands for "leave this member out", since a default QJsonValue() is null. As a
        // result this helper cannot build an output that holds a literal null.
        if (it.value().isNull())
            output.remove(it.key());
        else
            output.insert(it.key(), it.value());
    }
    return output;
}

} // namespace

// The decisions of the sync loop: the step a pass takes, the sync verdict,
// and how the balance, mana and founder replies are read.
class TstSyncPass : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nextStep_data();
    void nextStep();
    void ready_data();
    void ready();
    void parseHeight_data();
    void parseHeight();
    void parseBalance_data();
    void parseBalance();
    void manaSums_data();
    void manaSums();
    void unspentGenesisKeyImage_data();
    void unspentGenesisKeyImage();
    void transferFailed_data();
    void transferFailed();
    void keyImageStatus_data();
    void keyImageStatus();
};

// The rows fix an order of precedence. Differing heights or an earlier failure lead to Scan;
// otherwise an owed refresh or a verified height other than the wallet's leads to Balance; only
// then is the wallet InStep.
void TstSyncPass::nextStep_data()
{
    QTest::addColumn<qint64>("wallet");
    QTest::addColumn<qint64>("network");
    QTest::addColumn<qint64>("verified");
    QTest::addColumn<bool>("refreshRequested");
    QTest::addColumn<bool>("syncError");
    QTest::addColumn<Step>("step");

    // The LL suffixes matter: Qt Test requires the streamed type to match the column type, and
    // qint64 is long long. A plain 120 would be an int and abort the test.
    QTest::newRow("behind the network") << 120LL << 125LL << 120LL << false << false << Step::Scan;
    // A wallet ahead of the network must scan too, so the heights are compared for inequality and
    // not just for being behind.
    QTest::newRow("ahead of the network") << 126LL << 125LL << 125LL << false << false << Step::Scan;
    QTest::newRow("after a failure, heights equal") << 125LL << 125LL << 125LL << false << true << Step::Scan;
    // Differs from "verified, refresh still owed" only in syncError, which shows that a failure
    // outranks the refresh request and turns Balance into Scan.
    QTest::newRow("refresh asked, heights equal") << 125LL << 125LL << 125LL << true << true << Step::Scan;
    QTest::newRow("scanned, not yet verified") << 125LL << 125LL << 120LL << false << false << Step::Balance;
    QTest::newRow("verified, refresh still owed") << 125LL << 125LL << 125LL << true << false << Step::Balance;
    QTest::newRow("never verified") << 125LL << 125LL << -1LL << false << false << Step::Balance;
    QTest::newRow("in step") << 125LL << 125LL << 125LL << false << false << Step::InStep;
}

void TstSyncPass::nextStep()
{
    QFETCH(qint64, wallet);
    QFETCH(qint64, network);
    QFETCH(qint64, verified);
    QFETCH(bool, refreshRequested);
    QFETCH(bool, syncError);
    QFETCH(Step, step);
    // The braces fill the members by position. Three heights and then two flags share their types,
    // so swapping neighbours would still compile and test the wrong case.
    QCOMPARE(zarn_sync::nextStep({ wallet, network, verified, refreshRequested, syncError }), step);
}

// The first row is the one ready case. The others depart from it to show that a single unmet
// condition is enough to withhold the verdict.
void TstSyncPass::ready_data()
{
    QTest::addColumn<qint64>("wallet");
    QTest::addColumn<qint64>("network");
    QTest::addColumn<qint64>("verified");
    QTest::addColumn<bool>("syncError");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("statusEmpty");
    QTest::addColumn<bool>("passInProgress");
    QTest::addColumn<bool>("ready");

    QTest::newRow("in step") << 125LL << 125LL << 125LL << false << true << true << false << true;
    QTest::newRow("closed") << 125LL << 125LL << 125LL << false << false << true << false << false;
    // All three heights agree here, as they do at zero in the next row, so equality alone is not
    // enough: the network height must also be above 0.
    QTest::newRow("network unknown") << -1LL << -1LL << -1LL << false << true << true << false << false;
    QTest::newRow("network zero") << 0LL << 0LL << 0LL << false << true << true << false << false;
    QTest::newRow("wallet behind") << 124LL << 125LL << 125LL << false << true << true << false << false;
    QTest::newRow("verified at another height") << 125LL << 125LL << 124LL << false << true << true << false << false;
    QTest::newRow("status text shown") << 125LL << 125LL << 125LL << false << true << false << false << false;
    QTest::newRow("after a failure") << 125LL << 125LL << 125LL << true << true << true << false << false;
    QTest::newRow("pass running") << 125LL << 125LL << 125LL << false << true << true << true << false;
}

void TstSyncPass::ready()
{
    QFETCH(qint64, wallet);
    QFETCH(qint64, network);
    QFETCH(qint64, verified);
    QFETCH(bool, syncError);
    QFETCH(bool, open);
    QFETCH(bool, statusEmpty);
    QFETCH(bool, passInProgress);
    QFETCH(bool, ready);
    // A refresh still owed does not count against the verdict by itself: it
    // always comes with syncError.
    QCOMPARE(
        zarn_sync::ready({ wallet, network, verified, false, syncError }, open, statusEmpty, passInProgress), ready);
}

// Accepted heights run from 0 to maxHeight - 1. Anything else, whether out of range, fractional,
// of another type or absent, comes back as -1.
void TstSyncPass::parseHeight_data()
{
    QTest::addColumn<QJsonValue>("height"); // undefined: no "height" member
    QTest::addColumn<qint64>("parsed");
    QTest::newRow("a height") << QJsonValue(120) << qint64(120);
    QTest::newRow("0") << QJsonValue(0) << qint64(0);
    // Together with the next row this pins the upper bound: maxHeight - 1 is returned unchanged,
    // while maxHeight itself is refused.
    QTest::newRow("largest") << QJsonValue(zarn_sync::maxHeight - 1) << zarn_sync::maxHeight - 1;
    QTest::newRow("2^40") << QJsonValue(zarn_sync::maxHeight) << qint64(-1);
    // The cast comes before the shift because shifting a plain int by 62 bits would be undefined.
    QTest::newRow("2^62") << QJsonValue(qint64(1) << 62) << qint64(-1);
    QTest::newRow("negative") << QJsonValue(-5) << qint64(-1);
    QTest::newRow("fractional") << QJsonValue(12.5) << qint64(-1);
    QTest::newRow("text") << QJsonValue(u"120"_s) << qint64(-1);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(-1);
}

void TstSyncPass::parseHeight()
{
    QFETCH(QJsonValue, height);
    QFETCH(qint64, parsed);
    QJsonObject result;
    // For the "missing" row the object stays empty, so the parser meets an absent member and not a
    // strange value.
    if (!height.isUndefined())
        result.insert(u"height"_s, height);
    QCOMPARE(zarn_sync::parseHeight(result), parsed);
}

void TstSyncPass::parseBalance_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<qint64>("total"); // -1: refused
    QTest::addColumn<qint64>("unlocked");

    QTest::newRow("all unlocked") << object(R"({"balance": 700, "unlocked_balance": 700})") << 700LL << 700LL;
    QTest::newRow("partly locked") << object(R"({"balance": 700, "unlocked_balance": 5})") << 700LL << 5LL;
    QTest::newRow("empty wallet") << object(R"({"balance": 0, "unlocked_balance": 0})") << 0LL << 0LL;
    QTest::newRow("more unlocked than total") << object(R"({"balance": 5, "unlocked_balance": 7})") << -1LL << -1LL;
    // Here -7 is not more than -5, so the check of unlocked against total would let it pass. The
    // row is refused for its sign alone.
    QTest::newRow("negative") << object(R"({"balance": -5, "unlocked_balance": -7})") << -1LL << -1LL;
    QTest::newRow("unlocked missing") << object(R"({"balance": 5})") << -1LL << -1LL;
    // Reading the absent balance as 0 would make this look like a valid empty wallet, 0 of 0. It
    // must be refused instead.
    QTest::newRow("balance missing") << object(R"({"unlocked_balance": 0})") << -1LL << -1LL;
    QTest::newRow("fractional") << object(R"({"balance": 5.5, "unlocked_balance": 1})") << -1LL << -1LL;
    QTest::newRow("text") << object(R"({"balance": "5", "unlocked_balance": 1})") << -1LL << -1LL;
    // This is 2^63 - 1, which a double cannot hold exactly. The row passes only if the amount
    // stays a 64-bit integer from the JSON text to the result.
    QTest::newRow("largest amount") << object(R"({"balance": 9223372036854775807, "unlocked_balance": 1})")
                                    << 9223372036854775807LL << 1LL;
}

void TstSyncPass::parseBalance()
{
    QFETCH(QJsonObject, result);
    QFETCH(qint64, total);
    QFETCH(qint64, unlocked);
    const std::optional<zarn_sync::Balance> balance = zarn_sync::parseBalance(result);
    // A total of -1 means no value is expected. The amounts are compared only when there is one,
    // so the unlocked column of a refused row is just a filler.
    QCOMPARE(balance.has_value(), total >= 0);
    if (balance) {
        QCOMPARE(balance->total, total);
        QCOMPARE(balance->unlocked, unlocked);
    }
}

void TstSyncPass::manaSums_data()
{
    QTest::addColumn<QJsonArray>("outputs");
    QTest::addColumn<qint64>("available"); // -1: unknown
    QTest::addColumn<qint64>("waiting");

    const qint64 coin = 100000000;
    QTest::newRow("no outputs") << QJsonArray() << 0LL << 0LL;
    // The 3 coins unlocked are available and the 2 locked are waiting. The 1 coin already spent
    // appears in neither sum, although it is unlocked.
    QTest::newRow("unlocked, locked and spent") << QJsonArray {
        manaOutput(3 * coin, true), manaOutput(2 * coin, false), manaOutput(1 * coin, true, false, true)
    } << 3 * coin << 2 * coin;
    // The output is unlocked, yet frozen takes precedence and moves all 4 coins to waiting.
    QTest::newRow("frozen counts as waiting") << QJsonArray { manaOutput(4 * coin, true, true) } << 0LL << 4 * coin;
    // The mana member is present but false, so the output is skipped and the sums remain known, at
    // 0 and 0.
    QTest::newRow("ordinary outputs add nothing")
        << array(R"([{"amount": 500, "unlocked": true, "zarn_mana": false}])") << 0LL << 0LL;
    QTest::newRow("missing flags: not spent, locked, not frozen")
        << array(R"([{"amount": 500, "zarn_mana": true}])") << 0LL << 500LL;
    QTest::newRow("missing amount counts 0") << array(R"([{"unlocked": true, "zarn_mana": true}])") << 0LL << 0LL;
    // One output that lacks the member makes the whole answer unknown. The 3 coins counted from
    // the first output are not reported as a partial sum.
    QTest::newRow("one output without the mana member")
        << QJsonArray { manaOutput(3 * coin, true), QJsonObject { { u"amount"_s, 1 } } } << -1LL << -1LL;
}

void TstSyncPass::manaSums()
{
    QFETCH(QJsonArray, outputs);
    QFETCH(qint64, available);
    QFETCH(qint64, waiting);
    const std::optional<zarn_sync::Mana> mana = zarn_sync::manaSums(outputs);
    QCOMPARE(mana.has_value(), available >= 0);
    if (mana) {
        QCOMPARE(mana->available, available);
        QCOMPARE(mana->waiting, waiting);
    }
}

void TstSyncPass::unspentGenesisKeyImage_data()
{
    QTest::addColumn<QJsonArray>("outputs");
    // The marker is "-" and not an empty string, because an empty key image is a possible result
    // of a successful search.
    QTest::addColumn<QString>("keyImage"); // "-": none found

    const QString first = QString(64, u'a');
    QTest::newRow("unspent at block 0") << QJsonArray { genesisOutput({}) } << first;
    QTest::newRow("first of two") << QJsonArray { genesisOutput({}),
        genesisOutput({ { u"key_image"_s, QString(64, u'b') } }) }
                                  << first;
    QTest::newRow("spent one skipped") << QJsonArray { genesisOutput({ { u"spent"_s, true } }),
        genesisOutput({ { u"key_image"_s, u"B"_s } }) }
                                       << u"B"_s;
    // Without the flag an output cannot be shown to be unspent, so it is passed over. In manaSums
    // a missing flag means the opposite, not spent.
    QTest::newRow("spent missing counts as spent")
        << QJsonArray { genesisOutput({ { u"spent"_s, QJsonValue() } }) } << u"-"_s;
    QTest::newRow("another block") << QJsonArray { genesisOutput({ { u"block_height"_s, 1 } }) } << u"-"_s;
    // A missing height must not be read as 0, or the output would pass for one in block 0.
    QTest::newRow("height missing") << QJsonArray { genesisOutput({ { u"block_height"_s, QJsonValue() } }) } << u"-"_s;
    // The transaction id has to match in letter case as well.
    QTest::newRow("id in upper case") << QJsonArray {
        genesisOutput({ { u"tx_hash"_s, zarn_mainnet::genesis_transaction.toUpper() } })
    } << u"-"_s;
    // The output is still found, and its key image comes back empty. Callers can thus tell this
    // apart from finding no output.
    QTest::newRow("key image missing") << QJsonArray { genesisOutput({ { u"key_image"_s, QJsonValue() } }) }
                                       << QString();
    QTest::newRow("nothing") << QJsonArray() << u"-"_s;
}

void TstSyncPass::unspentGenesisKeyImage()
{
    QFETCH(QJsonArray, outputs);
    QFETCH(QString, keyImage);
    const std::optional<QString> found = zarn_sync::unspentGenesisKeyImage(outputs);
    QCOMPARE(found.has_value(), keyImage != u"-"_s);
    if (found)
        QCOMPARE(*found, keyImage);
}

// Only a reply with status "OK" and exactly one number from 0 to 2 is passed on. Every other shape
// gives -1, including the empty object that stands for a failed read.
void TstSyncPass::keyImageStatus_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("status");

    QTest::newRow("unspent") << object(R"({"status": "OK", "spent_status": [0]})") << 0;
    QTest::newRow("spent in a block") << object(R"({"status": "OK", "spent_status": [1]})") << 1;
    QTest::newRow("spent in the pool") << object(R"({"status": "OK", "spent_status": [2]})") << 2;
    QTest::newRow("unknown value") << object(R"({"status": "OK", "spent_status": [3]})") << -1;
    QTest::newRow("negative value") << object(R"({"status": "OK", "spent_status": [-1]})") << -1;
    QTest::newRow("text value") << object(R"({"status": "OK", "spent_status": ["1"]})") << -1;
    // Both values agree, yet the reply is refused: one status is expected, and a longer list is
    // not cut down to its first entry.
    QTest::newRow("two values") << object(R"({"status": "OK", "spent_status": [1, 1]})") << -1;
    QTest::newRow("no values") << object(R"({"status": "OK", "spent_status": []})") << -1;
    QTest::newRow("status not OK") << object(R"({"status": "ok", "spent_status": [0]})") << -1;
    QTest::newRow("failed read") << QJsonObject() << -1;
}

void TstSyncPass::keyImageStatus()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, status);
    QCOMPARE(zarn_sync::keyImageStatus(reply), status);
}

void TstSyncPass::transferFailed_data()
{
    QTest::addColumn<QJsonObject>("transfers");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("failed");

    const QString sent = QString(64, u'a');
    const QJsonObject entry { { u"txid"_s, sent } };
    // The entry without a txid comes first, so the search has to go past it to reach the match.
    QTest::newRow("listed failed") << QJsonObject { { u"failed"_s, QJsonArray { QJsonObject {}, entry } } } << sent
                                   << true;
    // The id is listed, but under "pending". Only the "failed" list counts as a failure.
    QTest::newRow("still pending") << QJsonObject { { u"pending"_s, QJsonArray { entry } } } << sent << false;
    QTest::newRow("another failed") << QJsonObject { { u"failed"_s, QJsonArray { entry } } } << QString(64, u'b')
                                    << false;
    // The empty id equals the empty txid in the list, yet the answer must be false: with nothing
    // sent, nothing can have failed.
    QTest::newRow("nothing sent") << QJsonObject { { u"failed"_s, QJsonArray { QJsonObject { { u"txid"_s, u""_s } } } } }
                                  << QString() << false;
    // The matching entry stands directly under "failed" instead of inside an array, and is not
    // taken as a match.
    QTest::newRow("failed not a list") << QJsonObject { { u"failed"_s, entry } } << sent << false;
}

void TstSyncPass::transferFailed()
{
    QFETCH(QJsonObject, transfers);
    QFETCH(QString, id);
    QFETCH(bool, failed);
    QCOMPARE(zarn_sync::transferFailed(transfers, id), failed);
}

// The tested functions work on plain values and need no application object, so this main creates
// none. The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TstSyncPass)
#include "tst_syncpass.moc"
