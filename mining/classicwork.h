#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <optional>

// Stratum v1 work for SHA-256d and Scrypt: the block header built from a
// "mining.notify" job, the share target derived from the pool's difficulty,
// and the two hashes with libsodium.
namespace zarn_classic {

// The values are the setting "mining/algorithm" and the pool port offset.
enum class Algorithm { Sha256d = 0, Scrypt = 1, RandomX = 2 };

struct Work
{
    QByteArray header; // 80 bytes; bytes 76-79 take the nonce
    QByteArray target; // 32 bytes, big-endian share target
    QString jobId;
    QString extranonce2; // lowercase hexadecimal
    QString ntime; // as the pool sent it
};

inline constexpr int headerSize = 80;
inline constexpr int targetSize = 32;

// True when text has an even number of hexadecimal digits and, when length
// is not negative, exactly length characters.
bool hexField(const QString &text, int length);

// Checks the nine notify parameters and builds the work; work is left
// unchanged on false.
bool makeWork(const QJsonArray &params, const QByteArray &extranonce1, const QByteArray &extranonce2,
              const QByteArray &target, Work &work);

// The 32-byte big-endian share target for a pool difficulty; none for a
// difficulty that is not finite, not positive, or too large for a target of
// at least 1.
std::optional<QByteArray> shareTarget(double difficulty, Algorithm algorithm);

// The last size bytes of counter as a big-endian number.
QByteArray extranonce2(quint64 counter, int size);

// SHA-256 of SHA-256 of data, into out (32 bytes).
void sha256d(const unsigned char *data, size_t size, unsigned char *out);
QByteArray sha256d(const QByteArray &data);

// Scrypt with N = 1024, r = 1, p = 1 of the 80-byte header, salted with
// itself, into out (32 bytes). False when libsodium cannot allocate.
bool scryptHeader(const unsigned char *header, unsigned char *out);

// The hash, read as a 256-bit little-endian number, is at most the target
// read as a 256-bit big-endian number.
bool meetsTarget(const unsigned char *hash, const unsigned char *target);

} // namespace zarn_classic
