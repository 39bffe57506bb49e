/*
 * Follows one identity from its creation under a password derived from a random recovery secret,
 * through the sealed record and the written code, back to a key that signs. initTestCase prepares
 * the secret, identity, record and code once, and the other tests read or copy them. Opening a
 * record and verifying its identity are separate steps: the first depends on the secret and the
 * record's tag, the second on the key, owner, digest and password agreeing.
 */
#include "pqbackup.h"
#include "pqidentity.h"

#include <QCryptographicHash>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zarn_pq_setup;

namespace {

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

// The whole road of a backup: a new identity sealed into a record under a
// recovery secret, the code written down, and later the record opened with
// the typed code and the key proven.
class TstPqIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip();
    void wrongRecoveryCode();
    void retaggedRecord_data();
    void retaggedRecord();
    void verifyRefuses_data();
    void verifyRefuses();
    void createRefusesShortPassword();

private:
    // Optional because drawing random bytes can fail; initTestCase stops there, before anything
    // dereferences it.
    std::optional<RecoverySecret> secret;
    IdentityFile identity;
    QByteArray record;
    QString code;
};

void TstPqIdentity::initTestCase()
{
    QVERIFY(cryptoAvailable());
    secret = RecoverySecret::random();
    QVERIFY(secret);
    // The password is derived from the secret and is not part of the record, so the recovery code
    // is all a user has to keep.
    QByteArray password = pkcs8Password(*secret);
    const auto created = createIdentity(password);
    QVERIFY(created);
    identity = *created;
    record = sealRecord(identity, *secret);
    // A record adds a fixed 105 bytes to the encrypted key.
    QCOMPARE(record.size(), 105 + identity.der.size());
    code = recoveryCode(*secret);
}

void TstPqIdentity::roundTrip()
{
    // The code as a user might type it: upper case, blanks for dashes, and white space at both
    // ends.
    const QString typed = u"  "_s + code.toUpper().replace(u'-', u' ') + u"\n"_s;
    const auto parsed = parseRecoveryCode(typed);
    QVERIFY(parsed);
    const auto opened = openRecord(record, *parsed);
    QVERIFY(opened);
    QCOMPARE(opened->owner, identity.owner);
    QCOMPARE(opened->digest, identity.digest);
    QCOMPARE(opened->der, identity.der);
    // Derived anew from the typed code and not from the original secret, which shows that the code
    // carries the whole secret.
    const QByteArray password = pkcs8Password(*parsed);
    QVERIFY(verifyIdentity(opened->der, opened->owner, opened->digest, password));

    const auto key = zarn_pq_backup::restore(opened->der, { opened->owner, opened->digest }, password);
    QVERIFY(key);
    // The owner is the SHA3-256 of the public key, so it can be recomputed from the restored key
    // alone.
    QCOMPARE(QCryptographicHash::hash(key->publicKey(), QCryptographicHash::Sha3_256), identity.owner);
    const QByteArray signature = key->sign("restored");
    QCOMPARE(signature.size(), 3309);
    QVERIFY(MlDsaKey::verify(key->publicKey(), "restored", signature));
}

void TstPqIdentity::wrongRecoveryCode()
{
    const auto other = RecoverySecret::random();
    // The other code is well formed and its check digits are right, so parsing succeeds and the
    // record is what refuses it.
    const auto parsed = parseRecoveryCode(recoveryCode(*other));
    QVERIFY(parsed);
    QVERIFY(!openRecord(record, *parsed));
}

// Someone holding the code can re-seal a changed record; the key checks
// still refuse it.
void TstPqIdentity::retaggedRecord_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("owner changed") << 0;
    QTest::newRow("digest changed") << 1;
    QTest::newRow("key changed, digest kept") << 2;
    QTest::newRow("key and digest of another identity") << 3;
}

void TstPqIdentity::retaggedRecord()
{
    QFETCH(int, field);
    // A copy, so that the shared identity stays intact for the other rows and tests.
    IdentityFile changed = identity;
    switch (field) {
    case 0:
        changed.owner[0] = char(changed.owner[0] ^ 1);
        break;
    case 1:
        changed.digest[0] = char(changed.digest[0] ^ 1);
        break;
    case 2:
        changed.der[changed.der.size() - 1] = char(changed.der.back() ^ 1);
        break;
    case 3: {
        // Encrypted under the same password and with its own matching digest, this key decrypts
        // without trouble. Only the owner, still that of the first identity, gives it away.
        const auto other = createIdentity(pkcs8Password(*secret));
        QVERIFY(other);
        changed.der = other->der;
        changed.digest = other->digest;
        break;
    }
    }
    const auto opened = openRecord(sealRecord(changed, *secret), *secret);
    // The tag is computed over the changed fields, so opening must succeed; otherwise the check
    // below would prove nothing about the key.
    QVERIFY(opened);
    QVERIFY(!verifyIdentity(opened->der, opened->owner, opened->digest, pkcs8Password(*secret)));
}

void TstPqIdentity::verifyRefuses_data()
{
    QTest::addColumn<QByteArray>("der");
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<bool>("otherPassword");
    QTest::newRow("password of another code") << identity.der << identity.owner << identity.digest << true;
    // An empty owner or digest is refused and does not mean that the comparison is skipped.
    QTest::newRow("no owner") << identity.der << QByteArray() << identity.digest << false;
    QTest::newRow("no digest") << identity.der << identity.owner << QByteArray() << false;
    // The digest is the right one for empty input, which leaves the missing key as the reason to
    // refuse.
    QTest::newRow("no key") << QByteArray() << identity.owner << sha256({}) << false;
}

void TstPqIdentity::verifyRefuses()
{
    QFETCH(QByteArray, der);
    QFETCH(QByteArray, owner);
    QFETCH(QByteArray, digest);
    QFETCH(bool, otherPassword);
    const QByteArray password = otherPassword ? pkcs8Password(*RecoverySecret::random()) : pkcs8Password(*secret);
    QVERIFY(!verifyIdentity(der, owner, digest, password));
}

void TstPqIdentity::createRefusesShortPassword()
{
    // One byte less than the 32 that pkcs8Password returns.
    QVERIFY(!createIdentity(QByteArray(31, 'p')));
}

QTEST_APPLESS_MAIN(TstPqIdentity)
#include "tst_pqidentity.moc"
