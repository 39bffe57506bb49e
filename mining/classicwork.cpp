/*
 * Builds an 80-byte block header from a pool job, turns a difficulty into a 32-byte target, and
 * hashes headers to compare with it. makeWork checks fields before decoding them and combines them
 * with the caller's extranonces and target; a hashing loop then needs only sha256d or
 * scryptHeader, followed by meetsTarget. Byte order is what to watch: header numbers are
 * little-endian, targets big-endian, and hashes are compared from their last byte.
 */
#include "classicwork.h"

#include <QRegularExpression>
#include <QtEndian>

#include <sodium.h>

#include <cmath>

namespace zarn_classic {

namespace {

// Compiled once and shared. The star also accepts empty text, so length is left to hexField.
const QRegularExpression &hexDigits()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]*$"));
    return pattern;
}

// Eight digits fill exactly 32 bits. "1d00ffff" is read as 0x1d00ffff, which putLittle32 then
// stores as ff ff 00 1d.
bool number32(const QJsonValue &value, quint32 &out)
{
    const QString text = value.toString();
    if (!value.isString() || !hexField(text, 8))
        return false;
    bool ok = false;
    out = text.toUInt(&ok, 16);
    return ok;
}

void putLittle32(QByteArray &header, int offset, quint32 value)
{
    qToLittleEndian(value, header.data() + offset);
}

} // namespace

bool hexField(const QString &text, int length)
{
    if (length >= 0 && text.size() != length)
        return false;
    return text.size() % 2 == 0 && hexDigits().match(text).hasMatch();
}

bool makeWork(const QJsonArray &params, const QByteArray &extranonce1, const QByteArray &extranonce2,
              const QByteArray &target, Work &work)
{
    if (params.size() != 9 || target.size() != targetSize || extranonce1.isEmpty() || extranonce2.isEmpty())
        return false;
    const QString jobId = params.at(0).toString();
    if (!params.at(0).isString() || jobId.isEmpty() || jobId.size() > 128)
        return false;
    const QString previous = params.at(1).toString();
    if (!params.at(1).isString() || !hexField(previous, 64))
        return false;
    // The two coinbase parts may have any even length, hence the -1.
    for (int index : {2, 3}) {
        if (!params.at(index).isString() || !hexField(params.at(index).toString(), -1))
            return false;
    }
    if (!params.at(4).isArray() || params.at(4).toArray().size() > 32)
        return false;
    quint32 version = 0;
    quint32 bits = 0;
    quint32 time = 0;
    if (!number32(params.at(5), version) || !number32(params.at(6), bits) || !number32(params.at(7), time))
        return false;

    const QByteArray coinbase = QByteArray::fromHex(params.at(2).toString().toLatin1()) + extranonce1 + extranonce2
        + QByteArray::fromHex(params.at(3).toString().toLatin1());
    QByteArray root = sha256d(coinbase);
    // The coinbase is the leftmost leaf of the Merkle tree, so each branch hash joins on the
    // right. With no branches the coinbase hash is itself the root.
    for (const QJsonValue &entry : params.at(4).toArray()) {
        if (!entry.isString() || !hexField(entry.toString(), 64))
            return false;
        root = sha256d(root + QByteArray::fromHex(entry.toString().toLatin1()));
    }

    QByteArray header(headerSize, '\0');
    putLittle32(header, 0, version);
    const QByteArray previousBytes = QByteArray::fromHex(previous.toLatin1());
    // Reverses the bytes within each 4-byte word but keeps the word order: bytes 0 1 2 3 land as 3
    // 2 1 0. The root below is copied without any swap.
    for (int k = 0; k < 8; ++k) {
        for (int j = 0; j < 4; ++j)
            header[4 + 4 * k + j] = previousBytes[4 * k + 3 - j];
    }
    header.replace(36, 32, root);
    putLittle32(header, 68, time);
    putLittle32(header, 72, bits);

    work.header = header;
    work.target = target;
    work.jobId = jobId;
    work.extranonce2 = QString::fromLatin1(extranonce2.toHex());
    work.ntime = params.at(7).toString();
    return true;
}

std::optional<QByteArray> shareTarget(double difficulty, Algorithm algorithm)
{
    if (!std::isfinite(difficulty) || difficulty <= 0)
        return std::nullopt;
    // Difficulty 1 means 65535 x 2^208 for SHA-256d and a target 2^16 times larger for Scrypt.
    const int shift = algorithm == Algorithm::Scrypt ? 224 : 208;
    long double t = 65535.0L * std::ldexp(1.0L, shift) / static_cast<long double>(difficulty);
    // A very low difficulty would overflow 32 bytes, so the target becomes the largest possible
    // one.
    if (t >= std::ldexp(1.0L, 256))
        return QByteArray(targetSize, char(0xFF));
    if (t < 1.0L)
        return std::nullopt;
    QByteArray target(targetSize, '\0');
    // Peels off bytes from the most significant down. SHA-256d at difficulty 1 gives ff in bytes 4
    // and 5 and zero elsewhere.
    for (int j = 0; j < targetSize; ++j) {
        const long double unit = std::ldexp(1.0L, 248 - 8 * j);
        const long double byte = std::floor(t / unit);
        target[j] = static_cast<char>(static_cast<int>(std::min(byte, 255.0L)));
        t -= byte * unit;
    }
    return target;
}

// Higher bytes are cut off: 258 with size 4 gives 00 00 01 02, with size 1 just 02. A size above 8
// still gives 8 bytes.
QByteArray extranonce2(quint64 counter, int size)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(counter, bytes.data());
    return bytes.right(size);
}

void sha256d(const unsigned char *data, size_t size, unsigned char *out)
{
    unsigned char first[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(first, data, size);
    crypto_hash_sha256(out, first, sizeof first);
}

QByteArray sha256d(const QByteArray &data)
{
    QByteArray out(crypto_hash_sha256_BYTES, '\0');
    sha256d(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
            reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

bool scryptHeader(const unsigned char *header, unsigned char *out)
{
    return crypto_pwhash_scryptsalsa208sha256_ll(header, headerSize, header, headerSize, 1024, 1, 1, out, 32) == 0;
}

bool meetsTarget(const unsigned char *hash, const unsigned char *target)
{
    // Starts at the most significant byte of both numbers, so the first difference decides. Equal
    // numbers meet the target.
    for (int i = 0; i < targetSize; ++i) {
        const unsigned char h = hash[targetSize - 1 - i];
        if (h != target[i])
            return h < target[i];
    }
    return true;
}

} // namespace zarn_classic
