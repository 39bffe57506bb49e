/*
 * Checks the pure functions of zarn_inbox one by one, with no network and no wallet: the texts to
 * be signed, the acceptance of replies and RPC results, size limits, retry delays, the index list,
 * sealing and the JSON files. Most checks are tables of boundary values, where a pair of rows on
 * either side of a limit pins down its exact place. The key and file tests run as one sequence
 * instead, because opening and key derivation consume the secrets handed to them. The tests share
 * only two constant ids, so each can run alone once libsodium is initialised.
 */
#include "services/inbox/inboxprotocol.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace Qt::StringLiterals;

// Qt Test runs each slot once per row of the slot with the same name plus "_data". QFETCH finds a
// value by column name and type, so a renamed or retyped column must change in both slots.
class TstInboxProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the other slots, and a failure here keeps them from running.
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }
    void signedLines();
    void reply_data();
    void reply();
    void rpcResults_data();
    void rpcResults();
    void sealedSizes_data();
    void sealedSizes();
    void backOff();
    void indexIds_data();
    void indexIds();
    void inboxKey();
    void journalFiles();
};

namespace {

const QString txid = QString(64, u'a');
// Same length as txid and different only in the case of its last digit, so a refusal can come from
// nothing but the case.
const QString upperTxid = QString(63, u'a') + u'A';

} // namespace

void TstInboxProtocol::signedLines()
{
    // The exact text matters, since a signature covers every byte: a versioned tag line, then the
    // arguments in call order, joined by single newlines with none at the end. A change to the
    // order or to a separator would make signer and verifier disagree.
    QCOMPARE(zarn_inbox::keyMessage(u"A"_s, u"K"_s), u"ZARN-VOICE-REGISTER-1\nA\nK"_s);
    QCOMPARE(zarn_inbox::proofMessage(u"T"_s, u"I"_s, u"D"_s, u"ogg"_s), u"ZARN-VOICE-PROOF-1\nT\nI\nD\nogg"_s);
    QCOMPARE(zarn_inbox::uploadMessage(u"F"_s, u"T"_s, u"I"_s, u"D"_s, u"K"_s, u"mp3"_s, u"P"_s),
        u"ZARN-VOICE-UPLOAD-1\nF\nT\nI\nD\nK\nmp3\nP"_s);
    QCOMPARE(zarn_inbox::indexMessage(u"A"_s, u"17"_s, u"N"_s), u"ZARN-VOICE-INDEX-1\nA\n17\nN"_s);
    QCOMPARE(zarn_inbox::inboxMessage(u"A"_s, u"I"_s, u"17"_s, u"N"_s), u"ZARN-VOICE-INBOX-1\nA\nI\n17\nN"_s);
    // The well-known SHA-256 test vector for "abc", written as lower-case hex.
    QCOMPARE(zarn_inbox::hash("abc"), u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    QVERIFY(zarn_inbox::hex64(txid));
    QVERIFY(!zarn_inbox::hex64(upperTxid));
    QVERIFY(!zarn_inbox::hex64(txid + u'a'));
    // A pattern ending in $ would let this through, because $ also matches before a final newline.
    // The nonce pattern below uses \z for the same reason.
    QVERIFY(!zarn_inbox::hex64(txid + u'\n'));
    const QString nonce = zarn_inbox::nonce();
    QVERIFY(QRegularExpression(u"\\A[0-9a-f]{32}\\z"_s).match(nonce).hasMatch());
    QVERIFY(nonce != zarn_inbox::nonce());
}

void TstInboxProtocol::reply_data()
{
    QTest::addColumn<bool>("networkError");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("ok true") << false << 200 << R"({"ok":true})"_ba << true;
    QTest::newRow("ok string") << false << 200 << R"({"ok":"true"})"_ba << false;
    QTest::newRow("ok number") << false << 200 << R"({"ok":1})"_ba << false;
    QTest::newRow("ok missing") << false << 200 << "{}"_ba << false;
    QTest::newRow("ok false") << false << 200 << R"({"ok":false})"_ba << false;
    QTest::newRow("not json") << false << 200 << "<html>"_ba << false;
    // The body is a good one here and in the next two rows, so the status or the network error
    // alone must cause the refusal.
    QTest::newRow("status 302") << false << 302 << R"({"ok":true})"_ba << false;
    QTest::newRow("status 500") << false << 500 << R"({"ok":true})"_ba << false;
    QTest::newRow("network error") << true << 200 << R"({"ok":true})"_ba << false;
    QByteArray limit = R"({"ok":true,"pad":""})"_ba;
    // Fills the empty "pad" string up to the limit. The text has 20 bytes, so position 18 lies
    // between the two quotes, and 1048576 - 20 = 1048556 letters bring it to exactly 1048576.
    limit.insert(limit.size() - 2, QByteArray(zarn_inbox::replyLimit - limit.size(), 'x'));
    QCOMPARE(limit.size(), zarn_inbox::replyLimit);
    QTest::newRow("1048576 bytes") << false << 200 << limit << true;
    // Whitespace after the object leaves the JSON valid, so this row fails by its size and not by
    // its syntax.
    QTest::newRow("1048577 bytes") << false << 200 << (limit + ' ') << false;
}

void TstInboxProtocol::reply()
{
    QFETCH(bool, networkError);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QCOMPARE(zarn_inbox::acceptedReply(networkError, status, body).has_value(), accepted);
}

// The "check" column picks the function under test. The first two kinds carry their string under
// "value", the other two pass the whole object.
void TstInboxProtocol::rpcResults_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<bool>("accepted");

    // The prefix counts towards the limit: 5 + 115 = 120 characters, and likewise 10 + 2390 = 2400
    // for the proof below.
    const QString sig = u"SigV2"_s + QString(115, u'x');
    QTest::newRow("signature 120") << u"signature"_s << QJsonObject { { u"value"_s, sig } } << true;
    QTest::newRow("signature 121") << u"signature"_s << QJsonObject { { u"value"_s, sig + u'x' } } << false;
    QTest::newRow("signature case") << u"signature"_s << QJsonObject { { u"value"_s, u"sigV2abc"_s } } << false;
    const QString proof = u"OutProofV2"_s + QString(2390, u'x');
    QTest::newRow("proof 2400") << u"proof"_s << QJsonObject { { u"value"_s, proof } } << true;
    QTest::newRow("proof 2401") << u"proof"_s << QJsonObject { { u"value"_s, proof + u'x' } } << false;
    QTest::newRow("proof in-proof") << u"proof"_s << QJsonObject { { u"value"_s, u"InProofV2abc"_s } } << false;

    QTest::newRow("verify good") << u"verify"_s
                                 << QJsonObject { { u"good"_s, true },
                                        { u"signature_type"_s, u"spend"_s },
                                        { u"old"_s, false } }
                                 << true;
    QTest::newRow("verify old") << u"verify"_s
                                << QJsonObject { { u"good"_s, true },
                                       { u"signature_type"_s, u"spend"_s },
                                       { u"old"_s, true } }
                                << false;
    QTest::newRow("verify view key") << u"verify"_s
                                     << QJsonObject { { u"good"_s, true }, { u"signature_type"_s, u"view"_s } }
                                     << false;
    QTest::newRow("verify bad") << u"verify"_s
                                << QJsonObject { { u"good"_s, false }, { u"signature_type"_s, u"spend"_s } } << false;
    // A string "true" does not count as the boolean, just as with "ok" in the service's replies.
    QTest::newRow("verify good as string")
        << u"verify"_s << QJsonObject { { u"good"_s, u"true"_s }, { u"signature_type"_s, u"spend"_s } } << false;

    QTest::newRow("proof received") << u"check"_s << QJsonObject { { u"good"_s, true }, { u"received"_s, 5 } } << true;
    // A valid proof is not enough: it must also show an amount above zero, and a missing amount is
    // refused like zero.
    QTest::newRow("proof received 0") << u"check"_s << QJsonObject { { u"good"_s, true }, { u"received"_s, 0 } }
                                      << false;
    QTest::newRow("proof received absent") << u"check"_s << QJsonObject { { u"good"_s, true } } << false;
    QTest::newRow("proof not good") << u"check"_s << QJsonObject { { u"good"_s, false }, { u"received"_s, 5 } }
                                    << false;
}

void TstInboxProtocol::rpcResults()
{
    QFETCH(QString, check);
    QFETCH(QJsonObject, result);
    QFETCH(bool, accepted);
    // Empty for the "verify" and "check" rows, whose branches do not use it.
    const QString value = result.value(u"value"_s).toString();
    if (check == u"signature"_s)
        QCOMPARE(zarn_inbox::acceptedSignature(value), accepted);
    else if (check == u"proof"_s)
        QCOMPARE(zarn_inbox::acceptedProof(value), accepted);
    else if (check == u"verify"_s)
        QCOMPARE(zarn_inbox::keyVerified(result), accepted);
    else
        QCOMPARE(zarn_inbox::paymentProven(result), accepted);
}

// Sizes are those of the sealed bytes, which are 48 longer than the plaintext (see inboxKey). So
// 51 leaves 3 bytes of content and 512048 leaves 512000. The limit depends on the format: 512048
// passes as mp3 but not as ogg.
void TstInboxProtocol::sealedSizes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("envelope 50") << u"payment-v1"_s << 50 << false;
    QTest::newRow("envelope 51") << u"payment-v1"_s << 51 << true;
    QTest::newRow("envelope 704048") << u"payment-v1"_s << 704048 << true;
    QTest::newRow("envelope 704049") << u"payment-v1"_s << 704049 << false;
    QTest::newRow("mp3 176") << u"mp3"_s << 176 << false;
    QTest::newRow("mp3 512048") << u"mp3"_s << 512048 << true;
    QTest::newRow("ogg 512048") << u"ogg"_s << 512048 << false;
    QTest::newRow("ogg 256048") << u"ogg"_s << 256048 << true;
    QTest::newRow("m4a 177") << u"m4a"_s << 177 << true;
    QTest::newRow("other format") << u"wav"_s << 1000 << false;
}

void TstInboxProtocol::sealedSizes()
{
    QFETCH(QString, format);
    QFETCH(int, size);
    QFETCH(bool, allowed);
    QCOMPARE(zarn_inbox::sealedSizeAllowed(format, size), allowed);
}

void TstInboxProtocol::backOff()
{
    // After the n-th failure in a row (held at 5): 30, 60, 120, 240, 300, 300.
    int failures = 0;
    QList<qint64> waits;
    for (int i = 0; i < 6; ++i) {
        // The counter runs 1, 2, 3, 4, 5, 5. The delay doubles from 30 up to 240, and the fifth
        // step gives 300 instead of 480.
        failures = qMin(failures + 1, zarn_inbox::failureCap);
        waits.append(zarn_inbox::retryDelay(failures));
    }
    QCOMPARE(waits, (QList<qint64> { 30, 60, 120, 240, 300, 300 }));
}

void TstInboxProtocol::indexIds_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("count"); // -1: reply dropped
    QJsonArray full;
    for (int i = 0; i < 2000; ++i)
        full.append(QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')));
    // The ids are the numbers 0 to 1999 as 64 zero-padded lower-case hex digits. They must all
    // differ, because the result is a set and its size is compared.
    QTest::newRow("2000 ids") << QJsonObject { { u"ids"_s, full } } << 2000;
    QJsonArray over = full;
    over.append(txid);
    QTest::newRow("2001 ids") << QJsonObject { { u"ids"_s, over } } << -1;
    // One bad entry drops the whole reply, the valid id beside it included.
    QTest::newRow("one upper-case id") << QJsonObject { { u"ids"_s, QJsonArray { txid, upperTxid } } } << -1;
    QTest::newRow("number") << QJsonObject { { u"ids"_s, QJsonArray { 5 } } } << -1;
    // Unlike a bad entry, an "ids" that is no array gives an empty set and not a dropped reply.
    QTest::newRow("not an array") << QJsonObject { { u"ids"_s, u"x"_s } } << 0;
    QTest::newRow("duplicates") << QJsonObject { { u"ids"_s, QJsonArray { txid, txid } } } << 1;
}

void TstInboxProtocol::indexIds()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, count);
    const std::optional<QSet<QString>> ids = zarn_inbox::indexIds(reply);
    // Separates a dropped reply from an accepted but empty one: count 0 still needs a value.
    QCOMPARE(ids.has_value(), count >= 0);
    if (ids)
        QCOMPARE(ids->size(), count);
}

void TstInboxProtocol::inboxKey()
{
    const QString viewKey = QString(63, u'0') + u'1';
    std::optional<QByteArray> seed = zarn_inbox::inboxSeed(viewKey);
    QVERIFY(seed && seed->size() == 32);
    // Must come before keyPair(), which empties the seed it is given.
    QCOMPARE(*zarn_inbox::inboxSeed(viewKey), *seed); // the same wallet has the same key everywhere
    // Turns the zeros into "A", which keeps the length at 64 and leaves only upper-case digits to
    // refuse.
    QVERIFY(!zarn_inbox::inboxSeed(viewKey.toUpper().replace(u'0', u'A')));
    QVERIFY(!zarn_inbox::inboxSeed(viewKey.left(62)));

    std::optional<zarn_inbox::KeyPair> keys = zarn_inbox::keyPair(*seed);
    QVERIFY(keys);
    QVERIFY(seed->isEmpty()); // wiped
    const QByteArray plaintext = R"({"text":"abc","version":1})"_ba;
    const std::optional<QByteArray> sealed = zarn_inbox::seal(plaintext, keys->publicKey);
    QVERIFY(sealed);
    QCOMPARE(sealed->size(), plaintext.size() + 48);
    QVERIFY(*sealed != *zarn_inbox::seal(plaintext, keys->publicKey)); // fresh ephemeral keys

    // open() wipes the secret key it is given, so each opening gets a copy and *keys stays usable.
    zarn_inbox::KeyPair copy = *keys;
    QCOMPARE(zarn_inbox::open(*sealed, copy).value_or(QByteArray()), plaintext);
    QVERIFY(copy.secretKey.isEmpty());

    QByteArray otherSeed = *zarn_inbox::inboxSeed(QString(64, u'2'));
    zarn_inbox::KeyPair other = *zarn_inbox::keyPair(otherSeed);
    QVERIFY(!zarn_inbox::open(*sealed, other));
    QByteArray tampered = *sealed;
    // The sealed text has 26 + 48 = 74 bytes, so index 60 is inside it. One flipped bit must be
    // enough to make opening fail.
    tampered[60] = char(tampered[60] ^ 1);
    // The earlier opening emptied this copy. Without a new one the next check would fail for want
    // of a key and say nothing about the changed byte.
    copy = *keys;
    QVERIFY(!zarn_inbox::open(tampered, copy));
}

void TstInboxProtocol::journalFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"voice.json"_s);
    const QJsonObject record { { u"id"_s, txid }, { u"to"_s, u"Z"_s } };
    QVERIFY(zarn_inbox::writeVoiceJson(path, record));
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // In Qt's permission flags 0x0070 is the group and 0x0007 the others.
    QCOMPARE(int(permissions & 0x0077), 0); // nothing for group and others
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Pins the bytes on disk: compact JSON with the keys in sorted order and no newline at the
    // end.
    QCOMPARE(file.readAll(), (R"({"id":")" + txid.toLatin1() + R"(","to":"Z"})"));
    QCOMPARE(zarn_inbox::readVoiceJson(path), record);

    QVERIFY(QFile::link(path, dir.filePath(u"link.json"_s)));
    // The link points to the valid file just read, so the empty result comes from the link itself.
    // Callers get the same empty object for a missing file.
    QVERIFY(zarn_inbox::readVoiceJson(dir.filePath(u"link.json"_s)).isEmpty());
    QVERIFY(zarn_inbox::readVoiceJson(dir.filePath(u"missing.json"_s)).isEmpty());
    // A write into a folder that does not exist fails; nothing is created.
    QVERIFY(!zarn_inbox::writeVoiceJson(dir.filePath(u"none/voice.json"_s), record));
    QVERIFY(!QDir(dir.filePath(u"none"_s)).exists());
}

QTEST_APPLESS_MAIN(TstInboxProtocol)
#include "tst_inboxprotocol.moc"
