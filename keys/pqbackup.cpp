/*
 * Packs an ML-DSA-65 key into a password-encrypted PKCS#8 structure and recovers it. create
 * returns the encrypted bytes with two pins, a hash of the public key and a hash of the bytes;
 * restore takes such pins from its caller and checks the second before decrypting and the first
 * afterwards. One fixed encryption profile is enforced when a backup is made, saved and restored.
 * The file functions write to a new name only, and the path helpers turn a user's choice into a
 * path or propose a free one.
 */
#include "pqbackup.h"

#include "common/secrets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

namespace zarn_pq_backup {

namespace {

// id-ml-dsa-65 (FIPS 204); OpenSSL 3.0 has no name for it.
constexpr char mlDsa65Oid[] = "2.16.840.1.101.3.4.3.18";
constexpr int ivSize = 16;

// The free function is part of the type, so the deleter takes no constructor argument and needs no
// stored function pointer.
template <auto release> struct Release
{
    template <typename T> void operator()(T *object) const { release(object); }
};
using SigPtr = std::unique_ptr<X509_SIG, Release<X509_SIG_free>>;
using InfoPtr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Release<PKCS8_PRIV_KEY_INFO_free>>;
using Pbe2Ptr = std::unique_ptr<PBE2PARAM, Release<PBE2PARAM_free>>;
using Pbkdf2Ptr = std::unique_ptr<PBKDF2PARAM, Release<PBKDF2PARAM_free>>;
using ObjectPtr = std::unique_ptr<ASN1_OBJECT, Release<ASN1_OBJECT_free>>;

QByteArray sha256(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A missing integer, or one too large for 64 bits, counts as not equal.
bool integerIs(const ASN1_INTEGER *integer, int64_t expected)
{
    int64_t value = 0;
    return integer && ASN1_INTEGER_get_int64(&value, integer) == 1 && value == expected;
}

// The tag is tested first because value is a union, and octet_string is meaningful for that tag
// only.
bool octetsOfSize(const ASN1_TYPE *type, int size)
{
    return type && type->type == V_ASN1_OCTET_STRING && ASN1_STRING_length(type->value.octet_string) == size;
}

// PBES2 with AES-256-CBC (16-byte IV) and PBKDF2: a 16-byte salt, exactly
// `iterations`, no key length or 32, and an explicit hmacWithSHA256.
bool expectedProfile(const X509_SIG *sig)
{
    const X509_ALGOR *algorithm = nullptr;
    // The algorithm still belongs to sig and must not be freed, unlike the two unpacked structures
    // below, which are new objects.
    X509_SIG_get0(sig, &algorithm, nullptr);
    if (!algorithm || OBJ_obj2nid(algorithm->algorithm) != NID_pbes2)
        return false;
    const Pbe2Ptr pbes2(
        static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter)));
    if (!pbes2 || !pbes2->encryption || !pbes2->keyfunc)
        return false;
    if (OBJ_obj2nid(pbes2->encryption->algorithm) != NID_aes_256_cbc
        || !octetsOfSize(pbes2->encryption->parameter, ivSize))
        return false;
    if (OBJ_obj2nid(pbes2->keyfunc->algorithm) != NID_id_pbkdf2)
        return false;
    const Pbkdf2Ptr pbkdf2(
        static_cast<PBKDF2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter)));
    // An absent prf would mean the standard's default of HMAC with SHA-1, so it is refused.
    // Because the iteration count is fixed here, before any decryption, a file cannot ask for more
    // work than expected.
    return pbkdf2 && octetsOfSize(pbkdf2->salt, saltSize) && integerIs(pbkdf2->iter, iterations)
        && (!pbkdf2->keylength || integerIs(pbkdf2->keylength, 32)) && pbkdf2->prf
        && OBJ_obj2nid(pbkdf2->prf->algorithm) == NID_hmacWithSHA256;
}

// The EncryptedPrivateKeyInfo that is all of der and has the profile.
SigPtr decodeEncrypted(QByteArrayView der)
{
    if (der.isEmpty() || der.size() > maxKeySize)
        return nullptr;
    auto *p = reinterpret_cast<const unsigned char *>(der.data());
    const unsigned char *end = p + der.size();
    // The parser moves p past what it consumed, so any bytes trailing the structure show as p !=
    // end.
    SigPtr sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size())));
    if (!sig || p != end || !expectedProfile(sig.get()))
        return nullptr;
    return sig;
}

bool passwordFits(QByteArrayView password)
{
    return password.size() >= minPasswordSize && password.size() <= maxPasswordSize;
}

// Builds the PrivateKeyInfo around the seed and expanded key. The parameters are left absent, as
// keyFromInfo demands when reading it back.
InfoPtr makeInfo(const MlDsaKey &key)
{
    QByteArray secret = key.privateKey();
    const int length = static_cast<int>(secret.size());
    // Allocated by OpenSSL's own allocator because info will later free the buffer with the
    // matching function.
    auto *octets = static_cast<unsigned char *>(OPENSSL_malloc(static_cast<size_t>(length)));
    if (octets)
        std::copy(secret.cbegin(), secret.cend(), octets);
    zarn_secrets::wipe(secret);
    ObjectPtr oid(OBJ_txt2obj(mlDsa65Oid, 1));
    InfoPtr info(PKCS8_PRIV_KEY_INFO_new());
    // PKCS8_pkey_set0 takes over oid and octets only when it succeeds. On failure the octets are
    // cleared and freed here, and oid by its own pointer.
    if (!octets || !oid || !info || !PKCS8_pkey_set0(info.get(), oid.get(), 0, V_ASN1_UNDEF, nullptr, octets, length)) {
        OPENSSL_clear_free(octets, static_cast<size_t>(length));
        return nullptr;
    }
    oid.release(); // both now belong to info
    return info;
}

// The key of a decrypted PrivateKeyInfo: id-ml-dsa-65 without parameters.
std::unique_ptr<MlDsaKey> keyFromInfo(const PKCS8_PRIV_KEY_INFO *info)
{
    const ASN1_OBJECT *oid = nullptr;
    const unsigned char *octets = nullptr;
    int length = 0;
    const X509_ALGOR *algorithm = nullptr;
    // The returned pointers lead into info and are only borrowed. fromPrivateKey copies the seed,
    // so the key may outlive info.
    if (PKCS8_pkey_get0(&oid, &octets, &length, &algorithm, info) != 1 || !octets)
        return nullptr;
    const ObjectPtr expected(OBJ_txt2obj(mlDsa65Oid, 1));
    int parameterType = V_ASN1_UNDEF;
    X509_ALGOR_get0(nullptr, &parameterType, nullptr, algorithm);
    if (!expected || OBJ_cmp(oid, expected.get()) != 0 || parameterType != V_ASN1_UNDEF)
        return nullptr;
    return MlDsaKey::fromPrivateKey(QByteArrayView(octets, length));
}

} // namespace

QByteArray owner(const MlDsaKey &key)
{
    const QByteArray publicKey = key.publicKey();
    if (publicKey.size() != MlDsaKey::publicKeySize)
        return {};
    return QCryptographicHash::hash(publicKey, QCryptographicHash::Sha3_256);
}

QByteArray privateKeyInfo(const MlDsaKey &key)
{
    const InfoPtr info = makeInfo(key);
    // With a null target the encoder only measures; the second call writes and moves the pointer,
    // hence the separate p.
    const int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr) : 0;
    if (length <= 0)
        return {};
    QByteArray der(length, '\0');
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    if (i2d_PKCS8_PRIV_KEY_INFO(info.get(), &p) != length)
        zarn_secrets::wipe(der);
    return der;
}

std::optional<Backup> create(QByteArrayView password)
{
    if (!passwordFits(password))
        return std::nullopt;
    const auto key = MlDsaKey::generate();
    if (!key)
        return std::nullopt;
    Backup backup;
    backup.owner = owner(*key);
    const InfoPtr info = makeInfo(*key);
    unsigned char salt[saltSize];
    // owner returns an empty array on failure, which the size test catches.
    if (backup.owner.size() != 32 || !info || RAND_bytes(salt, saltSize) != 1)
        return std::nullopt;
    // -1 selects PBES2 with the given cipher. The IV and the PRF are left to the library, which is
    // why the result is held against the profile next.
    const SigPtr sig(PKCS8_encrypt(-1,
        EVP_aes_256_cbc(),
        password.data(),
        static_cast<int>(password.size()),
        salt,
        saltSize,
        iterations,
        info.get()));
    if (!sig || !expectedProfile(sig.get()))
        return std::nullopt;
    const int length = i2d_X509_SIG(sig.get(), nullptr);
    if (length < 1 || length > maxKeySize)
        return std::nullopt;
    backup.der = QByteArray(length, '\0');
    auto *p = reinterpret_cast<unsigned char *>(backup.der.data());
    if (i2d_X509_SIG(sig.get(), &p) != length)
        return std::nullopt;
    // Taken last, over the final encoding, since restore compares it with the hash of the stored
    // bytes.
    backup.digest = sha256(backup.der);
    return backup;
}

std::unique_ptr<MlDsaKey> restore(QByteArrayView der, const Pins &pins, QByteArrayView password)
{
    if (der.isEmpty() || der.size() > maxKeySize || !passwordFits(password) || pins.owner.size() != 32
        || pins.digest.size() != 32)
        return nullptr;
    // Compared before any parsing, so the ASN.1 decoder and the password are used only on exactly
    // the pinned bytes.
    if (sha256(der) != pins.digest)
        return nullptr;
    const SigPtr sig = decodeEncrypted(der);
    if (!sig)
        return nullptr;
    // A wrong password usually fails at the padding and gives null; if it slips past that, the
    // decrypted bytes still have to parse as a key.
    const InfoPtr info(PKCS8_decrypt(sig.get(), password.data(), static_cast<int>(password.size())));
    auto key = info ? keyFromInfo(info.get()) : nullptr;
    // Confirms that the recovered key is the expected one, not merely some valid key.
    if (!key || owner(*key) != pins.owner)
        return nullptr;
    return key;
}

// The fields of a Backup are open to change, so its digest and profile are checked again before
// anything reaches the disk.
bool saveNewLocal(const QString &path, const Backup &backup)
{
    if (path.isEmpty() || backup.der.isEmpty() || backup.der.size() > maxKeySize || sha256(backup.der) != backup.digest
        || !decodeEncrypted(backup.der))
        return false;
    return writeNewFile(path, backup.der);
}

bool writeNewFile(const QString &path, QByteArrayView bytes)
{
    if (path.isEmpty())
        return false;
    // Created in the target's folder so that the rename stays within one file system.
    QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.zarn-pq-XXXXXX"));
    if (!file.open())
        return false;
    // Flushing and rewinding let the next step read the content back.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() || !file.seek(0))
        return false;
    // One byte more than was written is requested, so a file that is too long does not compare
    // equal.
    if (file.read(bytes.size() + 1) != bytes || file.error() != QFileDevice::NoError)
        return false;
    // The rename refuses an existing target, so a file is never replaced.
    if (!file.rename(path))
        return false;
    // Until here every early return deletes the temporary file; left on, the removal would now
    // delete the finished one.
    file.setAutoRemove(false);
    return true;
}

QString chosenSavePath(const QUrl &choice, const QString &suffix)
{
    QString path;
    // Accepts a file URL or a bare path without a scheme. Anything else leaves path empty, and an
    // empty path is not absolute.
    if (choice.isLocalFile())
        path = choice.toLocalFile();
    else if (choice.scheme().isEmpty() && !choice.hasQuery() && !choice.hasFragment())
        path = choice.path();
    // The trailing slash is tested before cleanPath, which would drop it and make a folder look
    // like a file name.
    if (!QDir::isAbsolutePath(path) || path.endsWith(u'/'))
        return {};
    const QFileInfo info(QDir::cleanPath(path));
    if (info.fileName().isEmpty() || info.fileName().startsWith(u'.'))
        return {};
    // With the suffix "zarnpq", "/a/key" becomes "/a/key.zarnpq", while "/a/key.txt" keeps its own
    // ending.
    if (!suffix.isEmpty() && info.suffix().isEmpty())
        return info.filePath() + u'.' + suffix;
    return info.filePath();
}

QString proposedSavePath(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    // A thousand earlier backups in one folder is no case to serve.
    for (int number = 1; number <= 1000; ++number) {
        // The first name has no number, so the second proposal ends in "-2".
        const QString name = number == 1 ? QStringLiteral("zarn-pq-zaloha.zarnpq")
                                         : QStringLiteral("zarn-pq-zaloha-%1.zarnpq").arg(number);
        const QString path = dir.absoluteFilePath(name);
        // This is a proposal only: should a file appear there in the meantime, the rename in
        // writeNewFile refuses it.
        if (!QFileInfo::exists(path))
            return QDir::cleanPath(path);
    }
    return {};
}

} // namespace zarn_pq_backup
