#pragma once

// A wallet with a long past, made up the same way on every run: the
// "get_transfers" and "incoming_transfers" results of the wallet RPC child
// for the history and sync-pass benchmarks and their canned child.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace zarn_bench {

// The chain's block count and the wallet's height, in step.
inline constexpr qint64 chainHeight = 200000;
inline constexpr qint64 coin = 100000000;

// A made-up address of valid syntax (95 base58 characters), one per number.
inline QString address(int n)
{
    static const char digits[] = "123456789A";
    QString text = QStringLiteral("Z");
    for (QChar c : QString::number(n))
        text += QLatin1Char(digits[c.unicode() - u'0']);
    return text.leftJustified(95, QLatin1Char('x'));
}

inline QString transactionId(int n)
{
    return QStringLiteral("%1").arg(n, 64, 16, QLatin1Char('0'));
}

// Amounts rarely repeat, as in a real wallet; fees do.
inline qint64 amountOf(int n)
{
    return (qint64(n) * 7919 % 1000003 + 1) * 1000;
}

inline qint64 heightOf(int n, int count)
{
    return 1 + qint64(n) * (chainHeight - 2) / qMax(1, count);
}

// `count` transfers: 60 % received (a third of them mining rewards), 30 %
// sent to two recipients, the rest pending, in the pool or failed.
inline QJsonObject transfers(int count)
{
    const QString own = address(0);
    QJsonArray in, out, pending, pool, failed;
    for (int n = 0; n < count; ++n) {
        const qint64 height = heightOf(n, count);
        QJsonObject entry {
            { QStringLiteral("txid"), transactionId(n + 1) },
            { QStringLiteral("address"), own },
            { QStringLiteral("height"), height },
            { QStringLiteral("timestamp"), 1600000000 + height * 120 },
            { QStringLiteral("amount"), amountOf(n) },
            { QStringLiteral("fee"), 80000 },
            { QStringLiteral("note"), QString() },
            { QStringLiteral("payment_id"),
                n % 5 == 0 ? QStringLiteral("56530512345fffff") : QStringLiteral("0000000000000000") },
            { QStringLiteral("double_spend_seen"), false },
            { QStringLiteral("locked"), height > chainHeight - 10 },
            { QStringLiteral("unlock_time"), 0 },
        };
        const int kind = n % 100;
        if (kind < 60) {
            entry.insert(QStringLiteral("type"), kind < 20 ? QStringLiteral("block") : QStringLiteral("in"));
            in.append(entry);
        } else {
            entry.insert(QStringLiteral("destinations"),
                QJsonArray {
                    QJsonObject { { QStringLiteral("address"), address(n + 1) }, { QStringLiteral("amount"), coin } },
                    QJsonObject { { QStringLiteral("address"), address(n + 2) }, { QStringLiteral("amount"), 5 } },
                });
            if (kind < 90) {
                entry.insert(QStringLiteral("type"), QStringLiteral("out"));
                out.append(entry);
            } else if (kind < 95) {
                entry.insert(QStringLiteral("type"), QStringLiteral("pending"));
                pending.append(entry);
            } else if (kind < 98) {
                entry.insert(QStringLiteral("type"), QStringLiteral("pool"));
                entry.remove(QStringLiteral("destinations"));
                pool.append(entry);
            } else {
                entry.insert(QStringLiteral("type"), QStringLiteral("failed"));
                failed.append(entry);
            }
        }
    }
    return {
        { QStringLiteral("in"), in },
        { QStringLiteral("out"), out },
        { QStringLiteral("pending"), pending },
        { QStringLiteral("pool"), pool },
        { QStringLiteral("failed"), failed },
    };
}

// `count` received outputs, a third of them spent and a quarter mana.
inline QJsonArray incoming(int count)
{
    QJsonArray outputs;
    for (int n = 0; n < count; ++n) {
        const qint64 height = heightOf(n, count);
        outputs.append(QJsonObject {
            { QStringLiteral("amount"), amountOf(n) },
            { QStringLiteral("block_height"), height },
            { QStringLiteral("frozen"), false },
            { QStringLiteral("global_index"), n },
            { QStringLiteral("key_image"), transactionId(count + n) },
            { QStringLiteral("spent"), n % 3 == 0 },
            { QStringLiteral("tx_hash"), transactionId(n + 1) },
            { QStringLiteral("unlocked"), height < chainHeight - 60 },
            { QStringLiteral("zarn_mana"), n % 4 == 0 },
        });
    }
    return outputs;
}

} // namespace zarn_bench
