#pragma once

// What the walks against the local network share: the network started for a
// test case, a scratch folder through which one run tells the next what it
// saw, and a walker that mines blocks, creates and unlocks wallets and
// pictures a step in every language of the book.
#include "walkdriver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace zarn_walk {

// Files in one folder that the driver and its runs share.
struct Scratch
{
    QString folder;
    QString file(const QString &name) const { return QDir(folder).filePath(name); }
    QString read(const QString &name) const
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()).trimmed() : QString();
    }
    void write(const QString &name, const QString &text) const
    {
        QFile out(file(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(text.toUtf8());
    }
};

// The walk's own requests to the local network. A walker is made before the
// program's application object, which a network access manager connects to
// when it is made; so it is made on first use, with no proxy in between.
class WalkHttp
{
public:
    QNetworkAccessManager *operator->()
    {
        if (!manager) {
            manager = std::make_unique<QNetworkAccessManager>();
            manager->setProxy(QNetworkProxy::NoProxy);
        }
        return manager.get();
    }

private:
    std::unique_ptr<QNetworkAccessManager> manager;
};

// Starts the local network with its chain in `stateDir`: the daemon on a free
// port, the gateway on the fixed port the program's build points at, blocks
// mined on request only. Gives the daemon's port, or 0 when it did not start.
inline int startLocalnet(QProcess &network, const QString &stateDir, const QStringList &extra = {})
{
    network.setProgram(QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-localnet"));
    network.setArguments(QStringList { QStringLiteral("--rpc-port"),
                             QStringLiteral("0"),
                             QStringLiteral("--block-interval"),
                             QStringLiteral("0"),
                             QStringLiteral("--blocks"),
                             QStringLiteral("3"),
                             QStringLiteral("--state-dir"),
                             stateDir }
        + extra);
    network.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    network.start(QIODevice::ReadOnly);
    if (!QTest::qWaitFor(
            [&network] { return network.canReadLine() || network.state() == QProcess::NotRunning; }, 30000))
        return 0;
    const QJsonObject endpoints = QJsonDocument::fromJson(network.readLine()).object();
    if (endpoints.value(QStringLiteral("gateway_port")).toInt() != 39443) {
        print(QStringLiteral("the local network does not serve the gateway where the program looks for it"));
        return 0;
    }
    return endpoints.value(QStringLiteral("rpc_port")).toInt();
}

// Asks a stand-in to end, kills it when it has not within 30 s, and waits
// until it has ended: a QProcess still running in Qt's eyes cannot be
// started again.
inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (process.waitForFinished(30000))
        return;
    process.kill();
    process.waitForFinished(30000);
}

inline void stopLocalnet(QProcess &network)
{
    stopProcess(network);
}

// The wallet core's amount text ("1 500,750") as a number, -1 when it is none.
inline double coins(const QString &text)
{
    bool ok = false;
    const double value = QString(text)
                             .remove(QRegularExpression(QStringLiteral("\\s")))
                             .replace(QLatin1Char(','), QLatin1Char('.'))
                             .toDouble(&ok);
    return ok ? value : -1;
}

// The driver's side: runs this test program once more as the walker of
// `scenario`, as runLocalnetScenario below reads its arguments.
inline Outcome runLocalnetWalk(const QString &scenario, const QString &pictures, const QString &scratch,
    int daemonPort, const QString &home, int timeoutMs)
{
    return runWalk({ QStringLiteral("--scenario"), scenario, pictures, scratch, QString::number(daemonPort) },
        home,
        timeoutMs);
}

// One run of the program as a walker `W` made from what the driver passes:
// program --scenario NAME PICTURES SCRATCH DAEMON_PORT.
template <typename W> int runLocalnetScenario(char **argv)
{
    qInstallMessageHandler(recordMessage);
    W walker(QString::fromLocal8Bit(argv[2]),
        QString::fromLocal8Bit(argv[3]),
        Scratch { QString::fromLocal8Bit(argv[4]) },
        QByteArray(argv[5]).toInt());
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

class LocalnetWalker : public BookWalker
{
public:
    LocalnetWalker(QString pictures, Scratch scratch, int daemonPort)
        : BookWalker(std::move(pictures)), scratch(std::move(scratch)), daemonPort(daemonPort)
    { }

protected:
    QVariantMap review() const { return wallet->property("review").toMap(); }

    // The history row of a transaction, empty when the wallet has none.
    QVariantMap historyRow(const QString &id, bool incoming) const
    {
        for (const QVariant &row : wallet->property("history").toList()) {
            const QVariantMap map = row.toMap();
            if (map.value(QStringLiteral("id")).toString() == id
                && map.value(QStringLiteral("incoming")).toBool() == incoming)
                return map;
        }
        return {};
    }

    // Mines blocks on the local daemon's test control, to an address or burnt.
    Step mine(int blocks, std::function<QString()> address)
    {
        return { QStringLiteral("mine %1").arg(blocks),
            [this, blocks, address] {
                mined = false;
                QJsonObject body { { QStringLiteral("blocks"), blocks } };
                if (const QString to = address(); !to.isEmpty())
                    body.insert(QStringLiteral("address"), to);
                QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/localnet/mine").arg(daemonPort)));
                request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
                request.setTransferTimeout(120000);
                QNetworkReply *reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
                QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                    mined = reply->error() == QNetworkReply::NoError;
                    reply->deleteLater();
                });
            },
            [this] { return mined; },
            120000 };
    }

    Step createWallet(const QString &password)
    {
        return { QStringLiteral("create the wallet"),
            [this, password] {
                type(named(QStringLiteral("unlockPassword")), password);
                type(field(QStringLiteral("Zopakuj heslo")), password);
                click(button(QStringLiteral("Vytvořit peněženku")));
            },
            [this, turned = std::make_shared<bool>(false)] {
                if (!isOpen() || wallet->property("address").toString().isEmpty())
                    return false;
                // A new wallet opens on its words: the book turns to them
                // on a later turn of the event loop than the one that
                // brings the address. Walks about other chapters go on from
                // the overview, once that turn is behind them.
                if (!*turned) {
                    if (window->property("page").toInt() != 4)
                        return false;
                    *turned = true;
                    turnTo(0);
                }
                return window->property("page").toInt() == 0;
            },
            60000 };
    }

    Step unlock(const QString &password)
    {
        return { QStringLiteral("unlock"),
            [this, password] {
                type(named(QStringLiteral("unlockPassword")), password);
                click(button(QStringLiteral("Odemknout peněženku")));
            },
            [this] { return isOpen(); },
            60000 };
    }

    // Waits until the wallet is at the network's tip with spendable coins.
    Step waitForBalance()
    {
        return { QStringLiteral("wait for the balance"),
            [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
            [this] {
                return wallet->property("syncReady").toBool() && !wallet->property("busy").toBool()
                    && wallet->property("unlocked").toString() != QLatin1String("0")
                    && !wallet->property("unlocked").toString().isEmpty();
            },
            120000 };
    }

    Scratch scratch;
    int daemonPort;
    WalkHttp network;
    bool mined = false;
};

} // namespace zarn_walk
