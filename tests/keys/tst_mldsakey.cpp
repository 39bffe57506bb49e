/*
 * Checks ML-DSA-65 key pairs made from a fixed seed, from fresh randomness and from stored private
 * key octets. Keys from a known seed are compared with fixed values, while signing is judged by
 * whether verify accepts the result, since two signatures of one message differ. Tests with a
 * _data slot run once for each row that slot adds, and no state is kept between tests.
 */
#include "mldsakey.h"
#include "pqbackup.h"

#include <QCryptographicHash>
#include <QTest>

using namespace Qt::StringLiterals;

class TstMlDsaKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownAnswer();
    void signAndVerify();
    void verifyRefuses_data();
    void verifyRefuses();
    void privateKeyForms_data();
    void privateKeyForms();
    void seedLength();
};

// NIST ACVP ML-DSA-keyGen-FIPS204, ML-DSA-65 case 27: the public key made
// from the seed, given by its SHA3-256 (the owner id) and its SHA-256.
void TstMlDsaKey::knownAnswer()
{
    const auto key
        = MlDsaKey::fromSeed(QByteArray::fromHex("E67D4E94E36225F5E360DBE043099A96078174A054631BC673100D218A71C448"));
    QVERIFY(key);
    const QByteArray publicKey = key->publicKey();
    QCOMPARE(publicKey.size(), 1952);
    QCOMPARE(publicKey.first(16).toHex(), "a11e04721b8d823aebfd8cd4663cc5e8"_ba);
    QCOMPARE(
        zarn_pq_backup::owner(*key).toHex(), "b319bedc685ea4439bb46385b6f08ddd2930371eaae602330a206fb8840fcbd9"_ba);
    QCOMPARE(QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toHex(),
        "244e54052b0472b7dee049d0987f7578e409cc6962a0af8abe595bd9d256fe75"_ba);
    // Signing is randomised, so there are no fixed bytes to compare with: the length and
    // acceptance by verify are checked instead.
    const QByteArray signature = key->sign("known answer");
    QCOMPARE(signature.size(), 3309);
    QVERIFY(MlDsaKey::verify(publicKey, "known answer", signature));
}

void TstMlDsaKey::signAndVerify()
{
    const auto key = MlDsaKey::generate();
    QVERIFY(key);
    QCOMPARE(key->publicKey().size(), MlDsaKey::publicKeySize);
    const QByteArray first = key->sign("message");
    const QByteArray second = key->sign("message");
    QCOMPARE(first.size(), MlDsaKey::signatureSize);
    QVERIFY(MlDsaKey::verify(key->publicKey(), "message", first));
    QVERIFY(MlDsaKey::verify(key->publicKey(), "message", second));
    QVERIFY2(first != second, "signatures are hedged with fresh randomness");
    QVERIFY(MlDsaKey::generate()->publicKey() != key->publicKey());
}

void TstMlDsaKey::verifyRefuses_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("other message") << 0;
    QTest::newRow("flipped signature byte") << 1;
    QTest::newRow("signature one byte short") << 2;
    QTest::newRow("signature one byte long") << 3;
    QTest::newRow("other public key") << 4;
    QTest::newRow("public key one byte short") << 5;
}

void TstMlDsaKey::verifyRefuses()
{
    QFETCH(int, change);
    const auto key = MlDsaKey::generate();
    QByteArray message = "message";
    QByteArray signature = key->sign(message);
    QByteArray publicKey = key->publicKey();
    switch (change) {
    case 0:
        // The changed message keeps its length of seven bytes, so the refusal has to come from the
        // signature check itself.
        message = "massage";
        break;
    case 1:
        // One flipped bit at index 1000, inside the 3309 bytes, leaves the length right.
        signature[1000] = char(signature[1000] ^ 0x01);
        break;
    case 2:
        signature.chop(1);
        break;
    case 3:
        signature.append('\0');
        break;
    case 4:
        // A well-formed key of the right length that did not make this signature.
        publicKey = MlDsaKey::generate()->publicKey();
        break;
    case 5:
        publicKey.chop(1);
        break;
    }
    QVERIFY(!MlDsaKey::verify(publicKey, message, signature));
}

void TstMlDsaKey::privateKeyForms_data()
{
    const QByteArray seed = QByteArray::fromHex("8AB6448BF58F897D528A8DE9F8E59329AC929A9CDE7EDF3E27E01BC9EF128A67");
    const auto key = MlDsaKey::fromSeed(seed);
    const QByteArray both = key->privateKey();
    // Skips the SEQUENCE header (4 bytes), the header of the seed's OCTET STRING (2 bytes) and the
    // 32 seed bytes. What is left is the expanded key with its own OCTET STRING header.
    const QByteArray expanded = both.sliced(6 + 32);

    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("seed and expanded key") << both << true;
    // 0x80 is the context tag [0] and 0x20 the length, 32.
    QTest::newRow("seed alone") << QByteArray("\x80\x20" + seed) << true;
    QTest::newRow("expanded key alone") << expanded << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one byte short") << both.chopped(1) << false;
    QTest::newRow("one byte more") << QByteArray(both + '\0') << false;
    // The length byte says 31 to match the shortened seed, so the encoding is consistent and just
    // the seed size is wrong.
    QTest::newRow("seed alone, one byte short") << QByteArray("\x80\x1f" + seed.chopped(1)) << false;
    QTest::newRow("seed as a plain octet string") << QByteArray("\x04\x20" + seed) << false;
    QByteArray otherExpanded = both;
    // The DER stays well formed; the mismatch shows only when the seed is expanded again and
    // compared.
    otherExpanded[both.size() - 1] = char(otherExpanded.back() ^ 0x01);
    QTest::newRow("expanded key not the seed's") << otherExpanded << false;
    QByteArray badHead = both;
    // 0x31 is the tag of a SET, where a SEQUENCE has 0x30.
    badHead[0] = '\x31';
    QTest::newRow("not a sequence") << badHead << false;
}

void TstMlDsaKey::privateKeyForms()
{
    QFETCH(QByteArray, octets);
    QFETCH(bool, accepted);
    const auto expected
        = MlDsaKey::fromSeed(QByteArray::fromHex("8AB6448BF58F897D528A8DE9F8E59329AC929A9CDE7EDF3E27E01BC9EF128A67"));
    const auto key = MlDsaKey::fromPrivateKey(octets);
    // Accepted octets must also give the same key pair as the seed they were built from, which is
    // the one in privateKeyForms_data.
    QCOMPARE(bool(key), accepted);
    if (key)
        QCOMPARE(key->publicKey(), expected->publicKey());
}

void TstMlDsaKey::seedLength()
{
    QVERIFY(!MlDsaKey::fromSeed(QByteArray(31, '\x01')));
    QVERIFY(!MlDsaKey::fromSeed(QByteArray(33, '\x01')));
    QVERIFY(MlDsaKey::fromSeed(QByteArray(32, '\x01')));
}

// Runs without an application object. The moc output is included below because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_APPLESS_MAIN(TstMlDsaKey)
#include "tst_mldsakey.moc"
