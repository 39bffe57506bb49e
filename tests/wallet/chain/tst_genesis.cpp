/*
 * Table-driven checks of four zarn_genesis functions. Qt Test first runs a slot ending in _data to
 * build rows, then runs the slot of the same name once per row, which fetches the inputs, makes
 * one call and compares the answer. The tables start from an input that is accepted and mostly
 * alter one thing at a time, so a failing row points at the rule that broke.
 */
#include "chain/genesis.h"
#include "common/zarnmainnet.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString address = zarn_mainnet::altar;
// 16 digits repeated 4 times give the 64 lower-case hex digits of the accepted row; the nonce rows
// cut or extend this text.
const QString nonce = u"0123456789abcdef"_s.repeated(4);

// Puts three bars between four fields and none at the end, so a caller that wants a fifth field
// appends its own bar.
QString challenge(const QString &head, const QString &genesis, const QString &who, const QString &tail)
{
    return QStringList { head, genesis, who, tail }.join(u'|');
}

} // namespace

// Which "verify" results count, the proof document, which pool challenges
// are signed and where a proof may be saved.
class TstGenesis : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signatureAccepted_data();
    void signatureAccepted();
    void proof();
    void challengeAccepted_data();
    void challengeAccepted();
    void proofPath_data();
    void proofPath();
};

void TstGenesis::signatureAccepted_data()
{
    QTest::addColumn<QJsonObject>("verification");
    QTest::addColumn<bool>("accepted");
    // An Undefined argument leaves its key out of the object, which lets a row tell a missing
    // field from one with a wrong value.
    const auto result = [](const QJsonValue &good, const QJsonValue &version, const QJsonValue &type) {
        QJsonObject object;
        if (!good.isUndefined())
            object.insert(u"good"_s, good);
        if (!version.isUndefined())
            object.insert(u"version"_s, version);
        if (!type.isUndefined())
            object.insert(u"signature_type"_s, type);
        return object;
    };
    QTest::newRow("good spend v2") << result(true, 2, u"spend"_s) << true;
    QTest::newRow("version 1") << result(true, 1, u"spend"_s) << false;
    QTest::newRow("view key") << result(true, 2, u"view"_s) << false;
    QTest::newRow("Spend") << result(true, 2, u"Spend"_s) << false;
    QTest::newRow("not good") << result(false, 2, u"spend"_s) << false;
    QTest::newRow("good missing") << result(QJsonValue::Undefined, 2, u"spend"_s) << false;
    QTest::newRow("version missing") << result(true, QJsonValue::Undefined, u"spend"_s) << false;
    // The text "2" must not be converted to the number 2; the JSON type counts as well as the
    // value.
    QTest::newRow("version text") << result(true, u"2"_s, u"spend"_s) << false;
    QTest::newRow("type missing") << result(true, 2, QJsonValue::Undefined) << false;
    QTest::newRow("good as text") << result(u"true"_s, 2, u"spend"_s) << false;
}

void TstGenesis::signatureAccepted()
{
    QFETCH(QJsonObject, verification);
    QFETCH(bool, accepted);
    QCOMPARE(zarn_genesis::signatureAccepted(verification), accepted);
}

void TstGenesis::proof()
{
    // The message holds a bar and two quotes. The bar must pass unchanged and the quotes must come
    // out as \", in compact JSON with the keys in this order.
    QCOMPARE(zarn_genesis::proof(u"Z1"_s, u"M|\"x\""_s, u"SigV2abc"_s),
        uR"({"address":"Z1","message":"M|\"x\"","signature":"SigV2abc"})"_s);
}

void TstGenesis::challengeAccepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const QString head = u"ZARN-MANA-POOL-LOGIN/1"_s;
    const QString genesis = zarn_mainnet::genesis;
    QTest::newRow("valid") << challenge(head, genesis, address, nonce) << true;
    // The trailing bar adds an empty fifth field. A split that drops empty parts would count four
    // fields and let this text through.
    QTest::newRow("five fields, last empty") << challenge(head, genesis, address, nonce) + u'|' << false;
    QTest::newRow("three fields") << QStringList { head, genesis, address }.join(u'|') << false;
    QTest::newRow("upper-case nonce") << challenge(head, genesis, address, nonce.toUpper()) << false;
    QTest::newRow("nonce of 63") << challenge(head, genesis, address, nonce.left(63)) << false;
    QTest::newRow("nonce of 65") << challenge(head, genesis, address, nonce + u'0') << false;
    // 63 digits plus "g" keep the length at 64, so a length check alone cannot refuse this row.
    QTest::newRow("nonce not hex") << challenge(head, genesis, address, nonce.left(63) + u'g') << false;
    // In a regular expression "$" also matches before a final line break, so a pattern anchored
    // that way would accept this nonce.
    QTest::newRow("nonce with line break") << challenge(head, genesis, address, nonce + u'\n') << false;
    QTest::newRow("other address") << challenge(head, genesis, zarn_mainnet::founder, nonce) << false;
    QTest::newRow("other network") << challenge(head, QString(64, u'0'), address, nonce) << false;
    QTest::newRow("genesis upper case") << challenge(head, genesis.toUpper(), address, nonce) << false;
    QTest::newRow("other version") << challenge(u"ZARN-MANA-POOL-LOGIN/2"_s, genesis, address, nonce) << false;
    QTest::newRow("lower-case head") << challenge(head.toLower(), genesis, address, nonce) << false;
    QTest::newRow("leading space") << u' ' + challenge(head, genesis, address, nonce) << false;
    QTest::newRow("empty") << QString() << false;
}

void TstGenesis::challengeAccepted()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(zarn_genesis::challengeAccepted(text, address), accepted);
    // No wallet open: nothing is accepted.
    QVERIFY(!zarn_genesis::challengeAccepted(text, QString()));
}

void TstGenesis::proofPath_data()
{
    QTest::addColumn<QUrl>("destination");
    QTest::addColumn<QString>("path");
    QTest::newRow("json") << QUrl::fromLocalFile(u"/tmp/ZARN-genesis-abcdefgh.json"_s)
                          << u"/tmp/ZARN-genesis-abcdefgh.json"_s;
    // The extension matches in any letter case, but the returned path keeps the case it was given.
    QTest::newRow("upper-case JSON") << QUrl::fromLocalFile(u"/tmp/proof.JSON"_s) << u"/tmp/proof.JSON"_s;
    QTest::newRow("mixed case") << QUrl::fromLocalFile(u"/tmp/proof.Json"_s) << u"/tmp/proof.Json"_s;
    QTest::newRow("txt") << QUrl::fromLocalFile(u"/tmp/proof.txt"_s) << QString();
    QTest::newRow("json.txt") << QUrl::fromLocalFile(u"/tmp/proof.json.txt"_s) << QString();
    // The name ends in "json" without a dot, so a check of the last four letters alone would be
    // wrong.
    QTest::newRow("no extension") << QUrl::fromLocalFile(u"/tmp/json"_s) << QString();
    // The path ends in .json here and in the next row, so it is the scheme that must cause the
    // refusal.
    QTest::newRow("https") << QUrl(u"https://127.0.0.1/proof.json"_s) << QString();
    QTest::newRow("content") << QUrl(u"content://documents/proof.json"_s) << QString();
    QTest::newRow("empty") << QUrl() << QString();
}

void TstGenesis::proofPath()
{
    QFETCH(QUrl, destination);
    QFETCH(QString, path);
    QCOMPARE(zarn_genesis::proofPath(destination), path);
}

// No application object is created, so code tested here must not rely on an event loop.
QTEST_APPLESS_MAIN(TstGenesis)
#include "tst_genesis.moc"
