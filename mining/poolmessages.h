#pragma once

#include "classicwork.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The pool's messages as values: strict hexadecimal, the RandomX job check,
// error texts and the feedback notices. No sockets and no threads here; the
// pool client (EmbeddedMiner) sequences them.
namespace zarn_pool {

// One unit of work the hashing threads search; copied whole under the job
// mutex.
struct MiningJob
{
    QByteArray blob; // RandomX hashing blob, at least 43 bytes
    QByteArray seed; // RandomX seed hash, 32 bytes
    zarn_classic::Work work; // Stratum work
    QString jobId;
    quint64 target = 0; // RandomX share target
    quint64 height = 0;
    bool valid = false;
};

// A pool's text as one line: white space collapsed, at most 160 characters.
inline constexpr int textLimit = 160;
QString poolText(const QString &text);

// Decodes hexadecimal; empty on an odd length, a non-hexadecimal character,
// or (when length is not -1) a decoded size other than length.
QByteArray fromHexStrict(const QString &text, int length);

// The reason in a JSON-RPC "error" member: an object's "message", an array's
// element 1, else the value as a string; as one line of at most 160.
QString errorText(const QJsonValue &error);

// The nonce sits little-endian in blob bytes 39 to 42.
inline constexpr int nonceOffset = 39;
inline constexpr int minimumBlobSize = 43;

struct RxJobCheck
{
    MiningJob job; // valid when error is empty
    QString error; // Czech source text
};

// Checks a RandomX job message; genesis is the seed the client mines with,
// 64 lowercase hexadecimal digits.
RxJobCheck checkRxJob(const QJsonObject &message, const QString &genesis);

// A 4-byte target t stands for t * 2^32 + 0xFFFFFFFF, an 8-byte target for
// itself; both little-endian. Zero for any other size.
quint64 rxTarget(const QByteArray &bytes);

// Hash bytes 24 to 31, little-endian, are at most the target.
bool rxShare(const unsigned char *hash, quint64 target);

// The "zarn" feedback of the RandomX dialect's replies as notices, each
// announced once for the life of the object.
class PoolFeedback
{
public:
    struct Notice
    {
        QString message;
        QString detail;
        bool operator==(const Notice &) const = default;
    };
    QList<Notice> take(const QJsonObject &feedback);

private:
    void announce(const QJsonObject &object, const QString &text, QString &key, QList<Notice> &out);

    QString lastConfirmedHash;
    QString lastHolidayHash;
    QString lastReceipts;
};

} // namespace zarn_pool
