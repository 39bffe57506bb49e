#pragma once

// What the localnet-backed wallet tests share: one simulated chain (for a
// test case, or for one test), a funded payer (the localnet's altar wallet)
// and fresh payees reached through the daemon facade's own-node route, the
// scenario file, the request log read as "what was sent since this mark",
// and a clock that a test can move forward.

#include "common/zarnmainnet.h"
#include "localchild.h"
#include "localnetwork.h"
#include "nativewallet.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace zarn_test {

inline const QString walletPassword = QStringLiteral("12345678");
// Blocks mined to the altar wallet at the start: with the genesis block the
// chain counts 120, and the altar's rewards of heights 1 to 60 are spendable.
inline constexpr int fundedBlocks = 119;

class PaymentNetwork
{
public:
    // Starts the chain (`options` for its daemon); the scenario file and the
    // request log live in the scratch folder and are handed to every
    // stand-in through the environment.
    bool start(const QStringList &options = {})
    {
        if (!scratch.isValid())
            return false;
        scenarioPath = scratch.filePath(QStringLiteral("scenario.json"));
        logPath = scratch.filePath(QStringLiteral("requests.log"));
        qputenv("ZARN_LOCALNET_SCENARIO", QFile::encodeName(scenarioPath));
        qputenv("ZARN_LOCALNET_LOG", QFile::encodeName(logPath));
        return scenario({})
            && net.start(scratch.filePath(QStringLiteral("chain")), fundedBlocks, zarn_mainnet::altar, options);
    }

    QString book(const QString &name) const { return scratch.filePath(name); }
    bool scenario(const QJsonObject &faults) { return writeScenario(scenarioPath, faults); }
    qint64 mine(int blocks) { return net.mine(blocks); }

    // Points the wallet's daemon facade and its attachment inbox at the chain
    // and waits until the node passed its check. The build's gateway is
    // left out: another test's chain may be answering at its fixed port.
    bool route(NativeWallet &wallet)
    {
        QSignalSpy routed(&wallet, &NativeWallet::syncChanged);
        wallet.dropGateway();
        wallet.setVoiceEndpoint(net.inboxUrl());
        wallet.setLocalNodeEndpoint(net.endpoint());
        return QTest::qWaitFor([&] { return routed.count() >= 2; }, 120000);
    }

    // Unlocks (restoring or creating when the book is new) and waits for the
    // first pass to end in step.
    static bool unlock(NativeWallet &wallet, const QString &words = QString())
    {
        wallet.access(walletPassword, words);
        return QTest::qWaitFor([&] { return wallet.syncReady() && !wallet.isBusy(); }, 180000);
    }

    bool open(NativeWallet &wallet, const QString &words = QString()) { return route(wallet) && unlock(wallet, words); }

    // A fresh copy of the funded wallet `payerWords` (its relay clock
    // `clock` when given) and a fresh payee, each in a new book, both open
    // and in step.
    bool openPair(const QString &payerWords,
        QString &payerBook,
        std::unique_ptr<NativeWallet> &payer,
        std::unique_ptr<NativeWallet> &payee,
        const std::function<qint64()> &clock = {})
    {
        ++pairs;
        payerBook = book(QStringLiteral("payer-%1").arg(pairs));
        payer = std::make_unique<NativeWallet>(payerBook);
        if (clock)
            payer->setClock(clock);
        payee = std::make_unique<NativeWallet>(book(QStringLiteral("payee-%1").arg(pairs)));
        return open(*payer, payerWords) && open(*payee);
    }

    // Mines blocks (to `to`, or as the daemon's miner) and waits until the
    // wallet scanned them and is in step again.
    bool mineAndScan(NativeWallet &wallet, int blocks, const QString &to = QString())
    {
        const qint64 height = net.mine(blocks, to);
        if (height < 0)
            return false;
        wallet.pollSync();
        return QTest::qWaitFor(
            [&wallet, height] { return wallet.scannedBlocks() == height && wallet.syncReady() && !wallet.isBusy(); },
            120000);
    }

    // Ends both wallets and mines whatever went out, so the next copy of the
    // payer does not pick coins that wait in the pool.
    bool closePair(std::unique_ptr<NativeWallet> &payer, std::unique_ptr<NativeWallet> &payee)
    {
        payer.reset();
        payee.reset();
        return mine(1) > 0;
    }

    // Requests logged from now on are the ones that count().
    void mark() { logMark = requests(logPath).size(); }

    QList<QJsonObject> since() const { return requests(logPath).mid(logMark); }

    // Wallet RPC calls since the mark, of one method.
    int walletCalls(const QString &method) const
    {
        int count = 0;
        for (const QJsonObject &entry : since())
            count += entry.value(QStringLiteral("method")).toString() == method ? 1 : 0;
        return count;
    }

    // Daemon requests since the mark, of one path.
    int daemonCalls(const QString &path) const
    {
        int count = 0;
        for (const QJsonObject &entry : since()) {
            count += entry.value(QStringLiteral("program")).toString() == QLatin1String("daemon")
                && entry.value(QStringLiteral("path")).toString() == path;
        }
        return count;
    }

    QTemporaryDir scratch;
    LocalNetwork net;
    QString scenarioPath;
    QString logPath;
    qsizetype logMark = 0;
    int pairs = 0;
};

// The wallet's status line.
inline QString status(const NativeWallet &wallet)
{
    return wallet.property("status").toString();
}

// A JSON-RPC error reply of the wallet RPC child, for a scenario rule.
inline QJsonObject rpcError(int code)
{
    return { { QStringLiteral("error"),
        QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("message"), QStringLiteral("injected") } } } };
}

// The result of one JSON-RPC call to a wallet's child; none when refused.
inline std::optional<QJsonObject> rpc(NativeWallet &wallet, const QString &method, const QJsonObject &params)
{
    struct Outcome
    {
        std::optional<QJsonObject> result;
        bool done = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    wallet.call(
        method,
        params,
        [outcome](const QJsonObject &reply) {
            outcome->result = reply;
            outcome->done = true;
        },
        [outcome]() { outcome->done = true; });
    if (!QTest::qWaitFor([&] { return outcome->done; }, 30000))
        return std::nullopt;
    return outcome->result;
}

// The wallet's history rows of one transaction.
inline QList<QVariantMap> rowsOf(const NativeWallet &wallet, const QString &id)
{
    QList<QVariantMap> rows;
    for (const QVariant &row : wallet.historyRows()) {
        if (row.toMap().value(QStringLiteral("id")).toString() == id)
            rows.append(row.toMap());
    }
    return rows;
}

inline int incomingRows(const NativeWallet &wallet)
{
    int count = 0;
    for (const QVariant &row : wallet.historyRows())
        count += row.toMap().value(QStringLiteral("incoming")).toBool() ? 1 : 0;
    return count;
}

// A clock that stands still unless the test moves it, so that the 30 s
// re-check and the relay back-off come exactly when the test says, however
// slowly the machine runs.
class SteppedClock
{
public:
    std::function<qint64()> source() const
    {
        return [base = base, skipped = skipped]() { return base + *skipped; };
    }
    void skip(qint64 seconds) { *skipped += seconds; }

private:
    qint64 base = QDateTime::currentSecsSinceEpoch();
    std::shared_ptr<qint64> skipped = std::make_shared<qint64>(0);
};

} // namespace zarn_test
