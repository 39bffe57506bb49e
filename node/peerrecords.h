#pragma once

#include <QJsonObject>
#include <QString>

// The records and pure checks that the peer component shares between its
// synchronisation pass, its pool pass and its community peer server. None of
// them performs input or output or keeps state.
namespace zarn_peer {

// The identity of one network as peers send and check it.
struct Network
{
    QString id;
    QString genesis;
    QString nettype;
    QString gateway;
    // Negative: neither sent nor checked.
    qint64 stakingActivationHeight = -1;
    qint64 rulesVersion = -1;

    static Network mainnet();
};

// One chain tip. `height` counts the blocks up to and including the tip;
// `work` is the cumulative difficulty as exactly 32 lowercase hexadecimal
// digits, so that string order is numeric order.
struct Head
{
    qint64 height = 0;
    QString hash;
    QString work;

    // Most work wins; on equal work the smaller hash does.
    bool outranks(const Head &other) const;
    bool operator==(const Head &other) const = default;
};

// 64 lowercase hexadecimal digits.
bool validHash(const QString &text);
// Non-empty, at most `maxLength` characters, even length, hexadecimal digits
// of either case.
bool validHex(const QString &text, qint64 maxLength);

// Reads a daemon block header into the tip it ends; false (and `head`
// untouched) when a member does not check.
bool parseHeader(const QJsonObject &header, Head &head);

// Checks one round of two or three blocks that a peer returned for the round
// beginning at block count `start`, leading to the candidate tip `target`.
// On success `out` holds {"blocks", "transactions"} and `bytes` the number of
// hexadecimal characters in them; `nextHeight` and `lastBlock` are written on
// the way and mean nothing after a failure.
bool readRound(const QJsonObject &round,
    qint64 start,
    const Head &target,
    QJsonObject &out,
    qint64 &nextHeight,
    QString &lastBlock,
    qint64 &bytes);

// For the peer component's pool relay and server only: the lowercase
// hexadecimal SHA-256 of the bytes a transaction's hexadecimal text encodes,
// and whether a node's "send_raw_transaction" reply took the transaction.
QString fingerprint(const QString &txHex);
bool accepted(const QJsonObject &reply);

} // namespace zarn_peer
