/*
 * Checks how zarn_node::decode judges a signed node-update manifest, from the size of the envelope
 * down to the asset of one platform. Helpers build a valid inner document and change single values
 * in it, and a key pair generated for the run signs the result, so a refused row fails on its
 * content and not on its signature. The table of document_data() drives document(), while
 * envelope() damages sizes, encoding and signature instead. All calls pass the same fixed time,
 * and the test's public key has to be handed to decode, which otherwise uses its default key.
 */
#include "common/zarnmainnet.h"
#include "manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

// Seconds, passed to decode as the current time. The dates in the documents are offsets from it,
// so the results do not change with the real clock.
const qint64 now = 1800000000;
// These texts are compared literally with what decode reports, so a change of wording there must
// be made here too. This one covers schema, serial, genesis, compatibility and the order and span
// of the dates, so the text alone does not tell which check refused.
const QString incompatible = u"Vydání uzlu není kompatibilní s touto ZARN sítí nebo by snížilo verzi."_s;
const QString badSignature = u"Podpis vydavatele ZARN uzlu není platný."_s;
const QString unreadable = u"Podepsaný seznam uzlů nelze ověřit."_s;
const QString expired = u"Platnost podepsaného seznamu uzlů vypršela. Nainstalovaný uzel zůstává zachován."_s;
const QString noPlatform = u"Pro tento systém zatím není ověřený balík uzlu."_s;
const QString badAsset = u"Balík uzlu má neplatný název, velikost nebo kontrolní součet."_s;

// With "1.2.3" and "Windows-x64.zip" the name becomes ZARN-Node-1.2.3-Windows-x64.zip. The two
// digests use different letters, so decoded() would notice them swapped.
QJsonObject asset(const QString &version, const QString &suffix)
{
    return {
        { u"version"_s, version },
        { u"filename"_s, u"ZARN-Node-%1-%2"_s.arg(version, suffix) },
        { u"bytes"_s, 1000 },
        { u"sha256"_s, QString(64, u'a') },
        { u"binary_sha256"_s, QString(64, u'b') },
    };
}

// The baseline that decode accepts for both platforms as long as the minimum serial is at most 7.
// It is valid for 1100 seconds, from 100 before now to 1000 after.
QJsonObject innerDocument()
{
    return {
        { u"schema"_s, u"zarn-node-updates-v1"_s },
        { u"serial"_s, 7 },
        { u"published"_s, now - 100 },
        { u"expires"_s, now + 1000 },
        { u"genesis"_s, zarn_mainnet::genesis },
        { u"compatible_with_existing_data"_s, true },
        { u"assets"_s,
            QJsonObject { { u"linux-x86_64"_s, asset(u"1.2.3"_s, u"linux-x86_64.tar.gz"_s) },
                { u"windows-x64"_s, asset(u"1.2.3"_s, u"Windows-x64.zip"_s) } } },
    };
}

// A publisher key pair made for the test.
struct Publisher
{
    // Both arrays get their full size up front because libsodium writes the keys straight into
    // their memory.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);

    Publisher()
    {
        // sodium_init returns 1 when the library is already set up, which happens with the second
        // Publisher in envelope(), so only a negative result is a failure.
        if (sodium_init() < 0)
            qFatal("libsodium");
        crypto_sign_keypair(
            reinterpret_cast<unsigned char *>(publicKey.data()), reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    QByteArray sign(const QByteArray &bytes) const
    {
        QByteArray signature(crypto_sign_BYTES, 0);
        // The length pointer may be null because a detached signature has the fixed size
        // crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()),
            nullptr,
            reinterpret_cast<const unsigned char *>(bytes.constData()),
            quint64(bytes.size()),
            reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }

    // The inner document travels as base64 text rather than nested JSON, so the signed bytes
    // arrive unchanged. Taking the signature separately lets a test pair bytes with a signature
    // that does not belong to them.
    QByteArray envelope(const QByteArray &inner, const QByteArray &signature) const
    {
        return QJsonDocument(QJsonObject { { u"manifest"_s, QString::fromLatin1(inner.toBase64()) },
                                 { u"signature"_s, QString::fromLatin1(signature.toBase64()) } })
            .toJson(QJsonDocument::Compact);
    }

    QByteArray envelope(const QJsonObject &document) const
    {
        // Serialised once, so that the bytes signed and the bytes wrapped are the same.
        const QByteArray inner = QJsonDocument(document).toJson(QJsonDocument::Compact);
        return envelope(inner, sign(inner));
    }
};

// The object is taken by value, so the caller's stays as it was and many rows can start from one
// good document. An existing key is replaced.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

QJsonObject withLinuxAsset(const QString &key, const QJsonValue &value)
{
    QJsonObject document = innerDocument();
    QJsonObject assets = document.value(u"assets"_s).toObject();
    // toObject returns a copy, so the changed asset has to be put back into the assets, and those
    // into the document. The Windows asset is left alone.
    assets.insert(u"linux-x86_64"_s, with(assets.value(u"linux-x86_64"_s).toObject(), key, value));
    document.insert(u"assets"_s, assets);
    return document;
}

} // namespace

// The signed node-update manifest: signature, network, serial, validity
// window and asset, each refusal with its own text.
class TstManifest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decoded();
    void document_data();
    void document();
    void envelope();
    void builtInKey();

private:
    // Made once with the test object and shared by its test functions.
    Publisher publisher;
};

void TstManifest::decoded()
{
    zarn_node::Manifest out;
    // Starts with old text to show that a successful decode clears it.
    QString error = u"old"_s;
    QVERIFY(zarn_node::decode(
        publisher.envelope(innerDocument()), u"linux-x86_64"_s, now, 7, true, out, error, publisher.publicKey));
    QCOMPARE(error, QString());
    QCOMPARE(out.version, u"1.2.3"_s);
    QCOMPARE(out.filename, u"ZARN-Node-1.2.3-linux-x86_64.tar.gz"_s);
    QCOMPARE(out.sha256, QString(64, u'a'));
    QCOMPARE(out.binary_sha256, QString(64, u'b'));
    QCOMPARE(out.bytes, 1000);
    QCOMPARE(out.serial, 7);
    QCOMPARE(out.object, innerDocument());

    // The same output object is used again, so the second decode must replace the values of the
    // first.
    QVERIFY(zarn_node::decode(
        publisher.envelope(innerDocument()), u"windows-x64"_s, now, 2, true, out, error, publisher.publicKey));
    QCOMPARE(out.filename, u"ZARN-Node-1.2.3-Windows-x64.zip"_s);
}

void TstManifest::document_data()
{
    QTest::addColumn<QJsonObject>("document");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<qint64>("minimumSerial");
    QTest::addColumn<bool>("enforce");
    QTest::addColumn<QString>("error"); // empty: decoded

    const QJsonObject good = innerDocument();
    const QString linux = u"linux-x86_64"_s;
    QTest::newRow("serial equal to the minimum") << good << linux << qint64(7) << true << QString();
    QTest::newRow("serial below the minimum") << good << linux << qint64(8) << true << incompatible;
    // Serial 1 is refused though the minimum is 0, while the row with serial 2 and minimum 1
    // passes: 2 is the lowest serial accepted, whatever the caller asks for.
    QTest::newRow("minimum 0 still needs serial 2")
        << with(good, u"serial"_s, 1) << linux << qint64(0) << true << incompatible;
    QTest::newRow("serial 2 with minimum 1") << with(good, u"serial"_s, 2) << linux << qint64(1) << true << QString();
    QTest::newRow("serial past the limit")
        << with(good, u"serial"_s, 100000001) << linux << qint64(2) << true << incompatible;
    // The right digits in the wrong JSON type are refused and not converted. The compatibility
    // rows ask the same of the boolean.
    QTest::newRow("serial as text") << with(good, u"serial"_s, u"7"_s) << linux << qint64(2) << true << incompatible;
    QTest::newRow("another schema") << with(good, u"schema"_s, u"zarn-node-updates-v2"_s) << linux << qint64(2) << true
                                    << incompatible;
    QTest::newRow("another genesis") << with(good, u"genesis"_s, zarn_mainnet::genesis.toUpper()) << linux << qint64(2)
                                     << true << incompatible;
    QTest::newRow("compatibility as text")
        << with(good, u"compatible_with_existing_data"_s, u"true"_s) << linux << qint64(2) << true << incompatible;
    QTest::newRow("compatibility as 1") << with(good, u"compatible_with_existing_data"_s, 1) << linux << qint64(2)
                                        << true << incompatible;
    // 60 × 86400 is 5184000 seconds, counted from the publishing time and not from now. The next
    // row is one second longer and is refused.
    QTest::newRow("60 days") << with(good, u"expires"_s, now - 100 + 5184000) << linux << qint64(2) << true
                             << QString();
    QTest::newRow("60 days and a second")
        << with(good, u"expires"_s, now - 100 + 5184001) << linux << qint64(2) << true << incompatible;
    // Enforcement is off here and the row is still refused: it waives the comparison with the
    // clock, not the order of the two dates.
    QTest::newRow("published after it expires")
        << with(with(good, u"published"_s, now + 2000), u"expires"_s, now + 1000) << linux << qint64(2) << false
        << incompatible;
    QTest::newRow("published in 300 s") << with(good, u"published"_s, now + 300) << linux << qint64(2) << true
                                        << QString();
    // The document would still run for 699 seconds, so it is the lead of 301 seconds that refuses
    // it. A lead of 300 passes.
    QTest::newRow("published in 301 s") << with(good, u"published"_s, now + 301) << linux << qint64(2) << true
                                        << expired;
    QTest::newRow("published in 301 s, not enforced")
        << with(good, u"published"_s, now + 301) << linux << qint64(2) << false << QString();
    // The expiry second itself no longer counts as valid.
    QTest::newRow("expires now") << with(good, u"expires"_s, now) << linux << qint64(2) << true << expired;
    QTest::newRow("expires now, not enforced")
        << with(good, u"expires"_s, now) << linux << qint64(2) << false << QString();
    // A platform decode does not know has its own text, unlike a known platform whose asset is
    // absent, as in the last row.
    QTest::newRow("unknown platform") << good << u"darwin-arm64"_s << qint64(2) << true << noPlatform;
    QTest::newRow("version 1.2") << withLinuxAsset(u"version"_s, u"1.2"_s) << linux << qint64(2) << true << badAsset;
    QTest::newRow("version 12345.0.0") << withLinuxAsset(u"version"_s, u"12345.0.0"_s) << linux << qint64(2) << true
                                       << badAsset;
    QTest::newRow(".tgz") << withLinuxAsset(u"filename"_s, u"ZARN-Node-1.2.3-linux-x86_64.tgz"_s) << linux << qint64(2)
                          << true << badAsset;
    QTest::newRow("0 bytes") << withLinuxAsset(u"bytes"_s, 0) << linux << qint64(2) << true << badAsset;
    // 134217728 is 128 × 1024 × 1024, the largest size accepted.
    QTest::newRow("128 MiB") << withLinuxAsset(u"bytes"_s, 134217728) << linux << qint64(2) << true << QString();
    QTest::newRow("128 MiB and a byte") << withLinuxAsset(u"bytes"_s, 134217729) << linux << qint64(2) << true
                                        << badAsset;
    QTest::newRow("upper-case sha256") << withLinuxAsset(u"sha256"_s, QString(64, u'A')) << linux << qint64(2) << true
                                       << badAsset;
    // A default QJsonValue is null, so the key stays in the object with a null value.
    QTest::newRow("binary hash missing") << withLinuxAsset(u"binary_sha256"_s, QJsonValue()) << linux << qint64(2)
                                         << true << badAsset;
    QTest::newRow("no asset for the platform")
        << with(good, u"assets"_s, QJsonObject { { u"windows-x64"_s, asset(u"1.2.3"_s, u"Windows-x64.zip"_s) } })
        << linux << qint64(2) << true << badAsset;
}

void TstManifest::document()
{
    QFETCH(QJsonObject, document);
    QFETCH(QString, platform);
    QFETCH(qint64, minimumSerial);
    QFETCH(bool, enforce);
    QFETCH(QString, error);

    zarn_node::Manifest out;
    // A mark to check that a refused manifest leaves the caller's object untouched.
    out.version = u"installed"_s;
    QString reported;
    const bool decoded = zarn_node::decode(
        publisher.envelope(document), platform, now, minimumSerial, enforce, out, reported, publisher.publicKey);
    QCOMPARE(reported, error);
    QCOMPARE(decoded, error.isEmpty());
    if (!decoded)
        QCOMPARE(out.version, u"installed"_s);
}

// The envelope and the signature: sizes, base64 and any changed byte.
void TstManifest::envelope()
{
    // Returns just the error text, so an empty string means accepted. The minimum serial of 2 is
    // met by the document's 7.
    const auto decodeEnvelope = [this](const QByteArray &envelope) {
        zarn_node::Manifest out;
        QString error;
        zarn_node::decode(envelope, u"linux-x86_64"_s, now, 2, true, out, error, publisher.publicKey);
        return error;
    };
    const QByteArray inner = QJsonDocument(innerDocument()).toJson(QJsonDocument::Compact);
    const QByteArray signature = publisher.sign(inner);

    // Padding outside the two members counts towards the 64 KiB.
    const QByteArray good = publisher.envelope(inner, signature);
    QByteArray padded = good;
    // Inserted after the opening brace, the new member puts its empty value's closing quote at
    // index 8. The filling inserted there lands inside the string and keeps the JSON valid.
    padded.insert(1, "\"pad\":\"\",");
    padded.insert(8, QByteArray(65536 - padded.size(), 'x'));
    QCOMPARE(padded.size(), 65536);
    QCOMPARE(decodeEnvelope(padded), QString());
    // The signed bytes are untouched, so the one extra byte of envelope is all that can cause the
    // refusal.
    padded.insert(8, "x");
    QCOMPARE(decodeEnvelope(padded), unreadable);
    QCOMPARE(decodeEnvelope(QByteArray()), unreadable);

    // 32768 inner bytes are verified, one more is refused even when signed.
    QJsonObject large = innerDocument();
    large.insert(u"notes"_s, QString());
    // The size with empty notes. Each "n" adds one byte to the compact JSON, so 32768 - base
    // letters give exactly 32768 bytes.
    const qsizetype base = QJsonDocument(large).toJson(QJsonDocument::Compact).size();
    large.insert(u"notes"_s, QString(32768 - base, u'n'));
    QByteArray largeInner = QJsonDocument(large).toJson(QJsonDocument::Compact);
    QCOMPARE(largeInner.size(), 32768);
    QCOMPARE(decodeEnvelope(publisher.envelope(largeInner, publisher.sign(largeInner))), QString());
    // 32768 and 32769 bytes both take 43692 base64 characters, so the envelope does not grow and
    // stays below its own limit. What refuses this one is the limit on the inner bytes.
    large.insert(u"notes"_s, QString(32769 - base, u'n'));
    largeInner = QJsonDocument(large).toJson(QJsonDocument::Compact);
    QCOMPARE(decodeEnvelope(publisher.envelope(largeInner, publisher.sign(largeInner))), badSignature);

    // A signature is 64 bytes; one byte less or more is refused.
    QCOMPARE(decodeEnvelope(publisher.envelope(inner, signature.left(63))), badSignature);
    QCOMPARE(decodeEnvelope(publisher.envelope(inner, signature + "x")), badSignature);
    QByteArray changed = inner;
    // Flipping one bit in the middle keeps the length, so no size check can be the cause.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
    QCOMPARE(decodeEnvelope(publisher.envelope(changed, signature)), badSignature);
    const QByteArray notBase64 = QJsonDocument(
        QJsonObject { { u"manifest"_s, u"***"_s }, { u"signature"_s, QString::fromLatin1(signature.toBase64()) } })
                                     .toJson(QJsonDocument::Compact);
    QCOMPARE(decodeEnvelope(notBase64), badSignature);
    const QByteArray urlSafe = QJsonDocument(
        QJsonObject { { u"manifest"_s, QString::fromLatin1(inner.toBase64()) },
            { u"signature"_s, QString::fromLatin1(signature.toBase64(QByteArray::Base64UrlEncoding)) } })
                                   .toJson(QJsonDocument::Compact);
    // The two alphabets differ only in the characters for 62 and 63. A signature without either
    // reads the same in both and would be accepted, and as the key changes with each run, the
    // check is made only when the texts differ.
    if (signature.toBase64() != signature.toBase64(QByteArray::Base64UrlEncoding))
        QCOMPARE(decodeEnvelope(urlSafe), badSignature);

    // Signed by another publisher.
    const Publisher other;
    // The envelope is well formed and correctly signed, but decode is given the first publisher's
    // key.
    QCOMPARE(decodeEnvelope(other.envelope(innerDocument())), badSignature);
}

// The program's own key is a build setting; the placeholder verifies nothing.
void TstManifest::builtInKey()
{
    // 64 hexadecimal digits spell the 32 bytes of an Ed25519 public key.
    QCOMPARE(zarn_mainnet::nodeSigningKey.size(), 64);
    zarn_node::Manifest out;
    QString error;
    if (zarn_mainnet::nodeSigningKey == QString(64, u'0')) {
        // No key is passed, so decode takes its default. decoded() shows that the same envelope
        // passes under the test's own key.
        QVERIFY(!zarn_node::decode(publisher.envelope(innerDocument()), u"linux-x86_64"_s, now, 2, true, out, error));
        QCOMPARE(error, badSignature);
    }
}

QTEST_APPLESS_MAIN(TstManifest)
#include "tst_manifest.moc"
