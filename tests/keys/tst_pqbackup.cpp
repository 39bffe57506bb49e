/*
 * Tests encrypted PKCS#8 backups of a key: creating them, restoring them against a pinned owner
 * and digest, and saving them to disk. One backup is created in initTestCase, before the other
 * slots, and the data slots derive their damaged variants from copies of it. To learn which
 * encryption parameters restore accepts, encrypt builds further backups directly with OpenSSL. The
 * remaining tests cover the file side, where a save must leave neither a changed older file nor a
 * temporary one, and the choice of a path and file name.
 */
#include "pqbackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

using namespace Qt::StringLiterals;
using namespace zarn_pq_backup;

namespace {

// Exactly 32 bytes, the shortest length the tests show as accepted; dropping one byte gives the
// 31-byte case that is refused. encrypt uses it too, so backups built there open with the same
// password.
const QByteArray password(32, 'p');

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The defaults describe a profile that restore accepts. The rows of profile_data start from them
// and change what they test.
struct Encryption
{
    int pbe = -1; // -1: PBES2; otherwise a PKCS#5 v1 or PKCS#12 scheme
    const EVP_CIPHER *cipher = EVP_aes_256_cbc();
    int iterations = 600000;
    int saltSize = 16;
    int prf = NID_hmacWithSHA256;
    int keyLength = 0; // stated in the parameters when positive
};

// A PrivateKeyInfo of the algorithm and parameter type over the octets.
PKCS8_PRIV_KEY_INFO *infoOf(const char *oid, int parameterType, const QByteArray &octets)
{
    // The caller owns the result and frees it with PKCS8_PRIV_KEY_INFO_free.
    PKCS8_PRIV_KEY_INFO *info = PKCS8_PRIV_KEY_INFO_new();
    // PKCS8_pkey_set0 takes over the buffer and frees it along with info, so it needs memory from
    // OpenSSL's allocator and not the QByteArray's own data.
    auto *copy = static_cast<unsigned char *>(OPENSSL_memdup(octets.constData(), octets.size()));
    // The 1 makes OBJ_txt2obj read the text as a dotted number only. A parameterType of
    // V_ASN1_UNDEF leaves the algorithm parameters out, while V_ASN1_NULL writes an explicit NULL.
    PKCS8_pkey_set0(info, OBJ_txt2obj(oid, 1), 0, parameterType, nullptr, copy, int(octets.size()));
    return info;
}

// Encrypts a PrivateKeyInfo the way another program might, to see which
// parameters restore accepts.
QByteArray encrypt(PKCS8_PRIV_KEY_INFO *info, const Encryption &e)
{
    // A fixed salt is enough here, as the tests look at its length and not its value. Sizes up to
    // 64 fit the array.
    unsigned char salt[64] = { 1, 2, 3 };
    X509_ALGOR *algorithm = nullptr;
    if (e.pbe != -1) {
        algorithm = PKCS5_pbe_set(e.pbe, e.iterations, salt, e.saltSize);
    } else {
        // A null IV makes OpenSSL choose a random one, so two runs give different bytes.
        algorithm = PKCS5_pbe2_set_iv(e.cipher, e.iterations, salt, e.saltSize, nullptr, e.prf);
        // PKCS5_pbe2_set_iv leaves the optional key length out for AES. To state it, the packed
        // parameters are decoded, the key derivation part is replaced and the result is packed
        // again.
        if (algorithm && e.keyLength > 0) {
            PBE2PARAM *pbes2
                = static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter));
            // The old part is freed before its pointer is overwritten. The new one belongs to
            // pbes2 and goes with it below, after its encoding has been stored in the algorithm.
            X509_ALGOR_free(pbes2->keyfunc);
            pbes2->keyfunc = PKCS5_pbkdf2_set(e.iterations, salt, e.saltSize, e.prf, e.keyLength);
            ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), pbes2, &algorithm->parameter);
            PBE2PARAM_free(pbes2);
        }
    }
    // On success sig owns the algorithm; on failure it is still ours, hence the free in the branch
    // below. info is only read and stays with the caller.
    X509_SIG *sig = algorithm ? PKCS8_set0_pbe(password.constData(), int(password.size()), info, algorithm) : nullptr;
    if (!sig) {
        X509_ALGOR_free(algorithm);
        // An empty result means that encryption failed. The profile test checks for it, so a
        // failure here cannot pass for a refusal by restore.
        return {};
    }
    unsigned char *out = nullptr;
    // With out null, i2d allocates the buffer itself. The QByteArray copies it, so it can be freed
    // at once.
    const int length = i2d_X509_SIG(sig, &out);
    const QByteArray der(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    X509_SIG_free(sig);
    return der;
}

QStringList leftovers(const QString &folder)
{
    // The names start with a dot, so without QDir::Hidden the list would be empty on Unix even if
    // files were left behind.
    return QDir(folder).entryList({ u".zarn-pq-*"_s }, QDir::Files | QDir::Hidden);
}

} // namespace

// QTest::addColumn needs the type declared as a metatype, and the macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Encryption)

class TstPqBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void passwordSizes_data();
    void passwordSizes();
    void createdKeyOpensWithOpenSsl();
    void restoreChecks_data();
    void restoreChecks();
    void profile_data();
    void profile();
    void saveNewLocal();
    void saveNewLocalNeverOverwrites();
    void saveNewLocalRefuses_data();
    void saveNewLocalRefuses();
    void chosenSavePath_data();
    void chosenSavePath();
    void proposedSavePath_data();
    void proposedSavePath();

private:
    // Filled once by initTestCase. Tests that need damaged bytes change a copy, so the order of
    // the other slots does not matter.
    Backup backup;
};

void TstPqBackup::initTestCase()
{
    const auto created = create(password);
    QVERIFY(created);
    backup = *created;
    // 16384 bytes is the upper limit for the encrypted key; the padding in restoreChecks_data
    // relies on the backup not being longer.
    QVERIFY(backup.der.size() >= 1 && backup.der.size() <= 16384);
    QCOMPARE(backup.owner.size(), 32);
    QCOMPARE(backup.digest, sha256(backup.der));
}

void TstPqBackup::passwordSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("created");
    // Together with the 32-byte password of initTestCase these rows pin both ends of the range: 32
    // and 256 bytes work, 31 and 257 do not.
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("31 bytes") << 31 << false;
    QTest::newRow("256 bytes") << 256 << true;
    QTest::newRow("257 bytes") << 257 << false;
}

void TstPqBackup::passwordSizes()
{
    QFETCH(int, size);
    QFETCH(bool, created);
    // A byte above 0x7f shows that the password is taken as raw bytes and need not be ASCII text.
    const QByteArray secret(size, '\xa5');
    const auto result = create(secret);
    QCOMPARE(bool(result), created);
    // Creating is not enough: the longest password must also open what it encrypted.
    if (result)
        QVERIFY(restore(result->der, { result->owner, result->digest }, secret));
}

// The stored key is plain PKCS#8: any OpenSSL opens it with the password,
// and what it holds is id-ml-dsa-65 with the key restore gives back.
void TstPqBackup::createdKeyOpensWithOpenSsl()
{
    // d2i moves this pointer past what it has read, so it works on a variable of its own.
    const auto *p = reinterpret_cast<const unsigned char *>(backup.der.constData());
    X509_SIG *sig = d2i_X509_SIG(nullptr, &p, long(backup.der.size()));
    QVERIFY(sig);
    // Returns a new object that does not depend on sig, which can therefore be freed before the
    // result is checked.
    PKCS8_PRIV_KEY_INFO *info = PKCS8_decrypt(sig, password.constData(), int(password.size()));
    X509_SIG_free(sig);
    QVERIFY(info);
    unsigned char *out = nullptr;
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info, &out);
    const QByteArray plain(reinterpret_cast<const char *>(out), length);
    // Wipes the unencrypted key before releasing the buffer; the copy in plain stays for the
    // comparison at the end.
    OPENSSL_clear_free(out, size_t(length));
    const ASN1_OBJECT *oid = nullptr;
    // oid points into info and is not a copy, so its text has to be written to name before info is
    // freed.
    PKCS8_pkey_get0(&oid, nullptr, nullptr, nullptr, info);
    char name[64] = {};
    // The 1 asks for the dotted number even if OpenSSL knows a name for the identifier.
    OBJ_obj2txt(name, sizeof(name), oid, 1);
    PKCS8_PRIV_KEY_INFO_free(info);
    QCOMPARE(QByteArray(name), "2.16.840.1.101.3.4.3.18"_ba);

    const auto key = restore(backup.der, { backup.owner, backup.digest }, password);
    QVERIFY(key);
    QCOMPARE(owner(*key), backup.owner);
    // Byte for byte, so the encoding made from the restored key must match the one that was
    // encrypted.
    QCOMPARE(privateKeyInfo(*key), plain);
}

void TstPqBackup::restoreChecks_data()
{
    QTest::addColumn<QByteArray>("der");
    QTest::addColumn<QByteArray>("pinnedOwner");
    QTest::addColumn<QByteArray>("pinnedDigest"); // empty: the digest of der
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("opens");
    QByteArray otherOwner = backup.owner;
    // A single flipped bit keeps the length at 32, so this tests the comparison. The rows with 31
    // and 33 bytes test the length.
    otherOwner[0] = char(otherOwner[0] ^ 1);
    QByteArray otherDigest = backup.digest;
    // The last byte is changed here, which a comparison that stopped early would miss.
    otherDigest[31] = char(otherDigest[31] ^ 1);
    QTest::newRow("as created") << backup.der << backup.owner << backup.digest << password << true;
    QTest::newRow("wrong password") << backup.der << backup.owner << backup.digest << QByteArray(32, 'q') << false;
    QTest::newRow("31-byte password") << backup.der << backup.owner << backup.digest << password.chopped(1) << false;
    QTest::newRow("other owner pinned") << backup.der << otherOwner << backup.digest << password << false;
    QTest::newRow("owner of 31 bytes") << backup.der << backup.owner.chopped(1) << backup.digest << password << false;
    QTest::newRow("other digest pinned") << backup.der << backup.owner << otherDigest << password << false;
    QTest::newRow("digest of 33 bytes") << backup.der << backup.owner << QByteArray(backup.digest + 'x') << password
                                        << false;
    // From here on most rows leave the digest empty, and restoreChecks fills in that of the
    // changed bytes. The digest then matches and the refusal must have another cause.
    QTest::newRow("trailing byte") << QByteArray(backup.der + '\0') << backup.owner << QByteArray() << password
                                   << false;
    QTest::newRow("truncated") << backup.der.chopped(1) << backup.owner << QByteArray() << password << false;
    QTest::newRow("empty") << QByteArray() << backup.owner << QByteArray() << password << false;
    // Zero bytes pad the backup to one byte over the limit of 16384.
    QTest::newRow("16385 bytes") << QByteArray(backup.der + QByteArray(16385 - backup.der.size(), '\0')) << backup.owner
                                 << QByteArray() << password << false;
    QByteArray flipped = backup.der;
    // The ciphertext comes last in the DER, so 20 bytes from the end is in the second-last 16-byte
    // CBC block. The change garbles that block on decryption and flips one bit in the last block.
    flipped[flipped.size() - 20] = char(flipped[flipped.size() - 20] ^ 0x10);
    QTest::newRow("changed ciphertext") << flipped << backup.owner << QByteArray() << password << false;
    QTest::newRow("not DER") << QByteArray("not a key") << backup.owner << QByteArray() << password << false;
}

void TstPqBackup::restoreChecks()
{
    QFETCH(QByteArray, der);
    QFETCH(QByteArray, pinnedOwner);
    QFETCH(QByteArray, pinnedDigest);
    QFETCH(QByteArray, password);
    QFETCH(bool, opens);
    // The pinned digest is computed from the very bytes under test, so restore never sees an empty
    // digest from these rows.
    if (pinnedDigest.isEmpty())
        pinnedDigest = sha256(der);
    QCOMPARE(bool(restore(der, { pinnedOwner, pinnedDigest }, password)), opens);
}

void TstPqBackup::profile_data()
{
    QTest::addColumn<QByteArray>("oid");
    QTest::addColumn<int>("parameterType");
    QTest::addColumn<Encryption>("encryption");
    QTest::addColumn<bool>("opens");
    const QByteArray mlDsa65 = "2.16.840.1.101.3.4.3.18";
    Encryption e;
    QTest::newRow("made elsewhere, same profile") << mlDsa65 << V_ASN1_UNDEF << e << true;
    // Stating the length that AES-256 has anyway is allowed; the row before shows that leaving it
    // out is fine too.
    e.keyLength = 32;
    QTest::newRow("key length 32 stated") << mlDsa65 << V_ASN1_UNDEF << e << true;
    // Back to the defaults, so that the change of one row does not leak into the next.
    e = {};
    // One below the default of 600000, which is accepted.
    e.iterations = 599999;
    QTest::newRow("599999 iterations") << mlDsa65 << V_ASN1_UNDEF << e << false;
    e = {};
    // HMAC-SHA-1 is the default of PBKDF2 and is left out of the encoding, so restore has to treat
    // a missing PRF as a refusal.
    e.prf = NID_hmacWithSHA1;
    QTest::newRow("default HMAC-SHA-1, no PRF stated") << mlDsa65 << V_ASN1_UNDEF << e << false;
    e = {};
    e.prf = NID_hmacWithSHA512;
    QTest::newRow("HMAC-SHA-512") << mlDsa65 << V_ASN1_UNDEF << e << false;
    e = {};
    e.cipher = EVP_aes_128_cbc();
    QTest::newRow("AES-128-CBC") << mlDsa65 << V_ASN1_UNDEF << e << false;
    e = {};
    e.saltSize = 8;
    QTest::newRow("8-byte salt") << mlDsa65 << V_ASN1_UNDEF << e << false;
    e = {};
    // Any value but -1 makes encrypt take the older scheme, where cipher, prf and keyLength are
    // not used.
    e.pbe = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
    e.iterations = 2048;
    QTest::newRow("PKCS#12 triple DES") << mlDsa65 << V_ASN1_UNDEF << e << false;
    // The octets are still those of an ML-DSA-65 key; the identifier alone differs.
    QTest::newRow("ML-DSA-44 key") << QByteArray("2.16.840.1.101.3.4.3.17") << V_ASN1_UNDEF << Encryption() << false;
    // For this algorithm the parameters have to be absent, and an explicit NULL is not the same as
    // absent.
    QTest::newRow("NULL parameters") << mlDsa65 << V_ASN1_NULL << Encryption() << false;
}

void TstPqBackup::profile()
{
    QFETCH(QByteArray, oid);
    QFETCH(int, parameterType);
    QFETCH(Encryption, encryption);
    QFETCH(bool, opens);
    const auto key = MlDsaKey::generate();
    PKCS8_PRIV_KEY_INFO *info = infoOf(oid.constData(), parameterType, key->privateKey());
    const QByteArray der = encrypt(info, encryption);
    PKCS8_PRIV_KEY_INFO_free(info);
    QVERIFY(!der.isEmpty());
    // Owner and digest are the right ones for this key and these bytes, so a refusal can come only
    // from the profile.
    QCOMPARE(bool(restore(der, { owner(*key), sha256(der) }, password)), opens);
}

void TstPqBackup::saveNewLocal()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"identity.der"_s);
    // The namespace is spelled out because the slot of the same name hides the function inside
    // this class.
    QVERIFY(zarn_pq_backup::saveNewLocal(path, backup));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), backup.der);
    QCOMPARE(leftovers(folder.path()), QStringList());
}

void TstPqBackup::saveNewLocalNeverOverwrites()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"identity.der"_s);
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("older file");
    existing.close();
    QVERIFY(!zarn_pq_backup::saveNewLocal(path, backup));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // A refusal alone would not show that the file was left as it was, so its content is read
    // back.
    QCOMPARE(existing.readAll(), "older file"_ba);
    QCOMPARE(leftovers(folder.path()), QStringList());
}

void TstPqBackup::saveNewLocalRefuses_data()
{
    QTest::addColumn<QString>("name"); // inside the test folder; empty: an empty path
    QTest::addColumn<QByteArray>("der");
    QTest::addColumn<QByteArray>("digest"); // empty: the digest of der
    QTest::newRow("empty path") << QString() << backup.der << backup.digest;
    QTest::newRow("missing folder") << u"missing/identity.der"_s << backup.der << backup.digest;
    // saveNewLocalRefuses creates a directory of this name first.
    QTest::newRow("a folder in the way") << u"folder"_s << backup.der << backup.digest;
    QTest::newRow("wrong digest") << u"identity.der"_s << backup.der << sha256("other");
    // The empty digest is replaced by the correct one for these bytes, so this row and the two
    // below are refused for what the bytes are.
    QTest::newRow("trailing byte") << u"identity.der"_s << QByteArray(backup.der + '\0') << QByteArray();
    QTest::newRow("not a key") << u"identity.der"_s << QByteArray("plain text") << QByteArray();
    QTest::newRow("empty key") << u"identity.der"_s << QByteArray() << QByteArray();
}

void TstPqBackup::saveNewLocalRefuses()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, der);
    QFETCH(QByteArray, digest);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(u"folder"_s));
    // filePath would put the test folder in front of an empty name, so the empty path is made
    // separately.
    const QString path = name.isEmpty() ? QString() : folder.filePath(name);
    QVERIFY(!zarn_pq_backup::saveNewLocal(path, { der, backup.owner, digest.isEmpty() ? sha256(der) : digest }));
    // No partly written target may remain, and the next check says the same for temporary files.
    QVERIFY(!QFile::exists(folder.filePath(u"identity.der"_s)));
    QCOMPARE(leftovers(folder.path()), QStringList());
}

void TstPqBackup::chosenSavePath_data()
{
    QTest::addColumn<QUrl>("choice");
    QTest::addColumn<QString>("path"); // empty: refused

    QTest::newRow("file url") << QUrl(u"file:///home/ana/zaloha.zarnpq"_s) << u"/home/ana/zaloha.zarnpq"_s;
    // A URL without a scheme counts as a local path as long as the path is absolute.
    QTest::newRow("bare absolute path") << QUrl(u"/home/ana/zaloha.zarnpq"_s) << u"/home/ana/zaloha.zarnpq"_s;
    // The suffix is added only to a name that has none; the next row shows that a different one is
    // left alone.
    QTest::newRow("name without suffix") << QUrl(u"file:///home/ana/zaloha"_s) << u"/home/ana/zaloha.zarnpq"_s;
    QTest::newRow("other suffix kept") << QUrl(u"file:///home/ana/zaloha.bin"_s) << u"/home/ana/zaloha.bin"_s;
    QTest::newRow("blank in name") << QUrl::fromLocalFile(u"/home/ana/moje záloha"_s) << u"/home/ana/moje záloha.zarnpq"_s;
    QTest::newRow("dots cleaned") << QUrl(u"file:///home/ana/x/../zaloha.zarnpq"_s) << u"/home/ana/zaloha.zarnpq"_s;
    QTest::newRow("suffix only") << QUrl(u".zarnpq"_s) << QString();
    // With nothing in front of the dot there is no file name, so the suffix is not taken for one.
    QTest::newRow("hidden name") << QUrl(u"file:///home/ana/.zarnpq"_s) << QString();
    QTest::newRow("relative path") << QUrl(u"zaloha.zarnpq"_s) << QString();
    // The trailing slash leaves the file name empty.
    QTest::newRow("folder") << QUrl(u"file:///home/ana/"_s) << QString();
    QTest::newRow("empty") << QUrl() << QString();
    QTest::newRow("web") << QUrl(u"https://127.0.0.1/zaloha.zarnpq"_s) << QString();
}

void TstPqBackup::chosenSavePath()
{
    QFETCH(QUrl, choice);
    QFETCH(QString, path);
    // The suffix is passed without its dot.
    QCOMPARE(zarn_pq_backup::chosenSavePath(choice, u"zarnpq"_s), path);
}

void TstPqBackup::proposedSavePath_data()
{
    QTest::addColumn<QStringList>("present"); // files already in the folder
    QTest::addColumn<QString>("proposed");    // the name proposed, empty for none

    // The first name carries no number, and counting starts at 2 once that name is taken.
    QTest::newRow("empty folder") << QStringList() << u"zarn-pq-zaloha.zarnpq"_s;
    QTest::newRow("one backup there") << QStringList { u"zarn-pq-zaloha.zarnpq"_s } << u"zarn-pq-zaloha-2.zarnpq"_s;
    QTest::newRow("two there") << QStringList { u"zarn-pq-zaloha.zarnpq"_s, u"zarn-pq-zaloha-2.zarnpq"_s }
                               << u"zarn-pq-zaloha-3.zarnpq"_s;
    // The trailing slash tells proposedSavePath to create a folder. A folder blocks a name just as
    // a file does.
    QTest::newRow("a folder of that name") << QStringList { u"zarn-pq-zaloha.zarnpq/"_s }
                                           << u"zarn-pq-zaloha-2.zarnpq"_s;
}

void TstPqBackup::proposedSavePath()
{
    QFETCH(QStringList, present);
    QFETCH(QString, proposed);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : present) {
        if (name.endsWith(u'/')) {
            QVERIFY(QDir(folder.path()).mkdir(name.chopped(1)));
            continue;
        }
        QFile file(folder.filePath(name));
        // Opening for writing creates the empty file, and the destructor closes it at the end of
        // the loop body.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(zarn_pq_backup::proposedSavePath(folder.path()), folder.filePath(proposed));
    // A folder that does not exist, or no folder at all, gives an empty string instead of a path
    // that could not be written.
    QCOMPARE(zarn_pq_backup::proposedSavePath(folder.filePath(u"missing"_s)), QString());
    QCOMPARE(zarn_pq_backup::proposedSavePath(QString()), QString());
}

QTEST_APPLESS_MAIN(TstPqBackup)
#include "tst_pqbackup.moc"
