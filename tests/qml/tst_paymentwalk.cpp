// The real program pays through the send chapter against the local network:
// wallet B is created in one home, wallet A in another is funded by mined
// blocks and pays B 1.5 coins through the payment form and its review; A's
// history then shows the outgoing payment, and B, unlocked again, reports
// the incoming one after the next block. Pictures of the form, the review
// and the result go into the folder the build names.
#include "application.h"

#include "walkdriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString password = QStringLiteral("platba-za-svici");

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// What the scenarios share with the driver: files in one scratch folder.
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

class Walker : public zarn_walk::BookWalker
{
public:
    Walker(QString scenario, QString pictures, Scratch scratch, int daemonPort)
        : BookWalker(std::move(pictures))
        , scenario(std::move(scenario))
        , scratch(std::move(scratch))
        , daemonPort(daemonPort)
    {
    }

private:
    std::vector<Step> scenarioSteps() override
    {
        if (scenario == QLatin1String("receiver"))
            return receiverSteps();
        if (scenario == QLatin1String("payer"))
            return payerSteps();
        if (scenario == QLatin1String("received"))
            return receivedSteps();
        return {};
    }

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
                QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
                QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                    mined = reply->error() == QNetworkReply::NoError;
                    reply->deleteLater();
                });
            },
            [this] { return mined; },
            30000 };
    }

    Step createWallet()
    {
        return { QStringLiteral("create the wallet"),
            [this] {
                type(named(QStringLiteral("unlockPassword")), password);
                type(field(QStringLiteral("Zopakuj heslo")), password);
                click(button(QStringLiteral("Vytvořit peněženku")));
            },
            [this] { return isOpen() && !wallet->property("address").toString().isEmpty(); },
            60000 };
    }

    std::vector<Step> receiverSteps()
    {
        return {
            openBook(),
            createWallet(),
            { QStringLiteral("note the address"),
                [this] { scratch.write(QStringLiteral("receiver"), wallet->property("address").toString()); },
                [this] { return !scratch.read(QStringLiteral("receiver")).isEmpty(); } },
        };
    }

    std::vector<Step> payerSteps()
    {
        return {
            openBook(),
            createWallet(),
            // Mined outputs are spendable 60 blocks later: seventy blocks
            // leave ten of them mature.
            mine(70, [this] { return wallet->property("address").toString(); }),
            { QStringLiteral("wait for the balance"),
                [this] {
                    turnTo(1);
                    QMetaObject::invokeMethod(wallet, "refresh");
                },
                [this] {
                    return wallet->property("syncReady").toBool() && !wallet->property("busy").toBool()
                        && wallet->property("unlocked").toString() != QLatin1String("0")
                        && !wallet->property("unlocked").toString().isEmpty();
                },
                120000 },
            { QStringLiteral("fill the form"),
                [this] {
                    type(named(QStringLiteral("sendRecipient")), scratch.read(QStringLiteral("receiver")));
                    type(named(QStringLiteral("sendAmount")), QStringLiteral("1,5"));
                },
                [this] {
                    QQuickItem *amount = named(QStringLiteral("sendAmount"));
                    return amount && amount->property("text").toString() == QLatin1String("1,5");
                } },
            picture(QStringLiteral("01-payment-form")),
            { QStringLiteral("prepare"),
                [this] { click(button(QStringLiteral("Zkontrolovat platbu"))); },
                [this] {
                    return !review().value(QStringLiteral("id")).toString().isEmpty()
                        && button(QStringLiteral("Potvrdit a odeslat"));
                },
                60000 },
            picture(QStringLiteral("02-payment-review")),
            { QStringLiteral("confirm"),
                [this] { click(button(QStringLiteral("Potvrdit a odeslat"))); },
                [this] {
                    const QString id = wallet->property("transferId").toString();
                    if (id.isEmpty() || !review().isEmpty() || !named(QStringLiteral("lastTransfer")))
                        return false;
                    scratch.write(QStringLiteral("transfer"), id);
                    print(QStringLiteral("sent ") + id);
                    return true;
                },
                60000 },
            mine(1, [] { return QString(); }),
            { QStringLiteral("outgoing in the history"),
                [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                [this] {
                    const QVariantMap row = historyRow(scratch.read(QStringLiteral("transfer")), false);
                    if (row.isEmpty())
                        return false;
                    print(QStringLiteral("outgoing ") + row.value(QStringLiteral("amount")).toString());
                    return true;
                },
                120000 },
            { QStringLiteral("show the last payment"),
                [this] { scrollTo(named(QStringLiteral("lastTransfer"))); },
                [] { return true; } },
            picture(QStringLiteral("03-payment-sent")),
        };
    }

    std::vector<Step> receivedSteps()
    {
        return {
            openBook(),
            { QStringLiteral("unlock"),
                [this] {
                    type(named(QStringLiteral("unlockPassword")), password);
                    click(button(QStringLiteral("Odemknout peněženku")));
                },
                [this] { return isOpen(); },
                60000 },
            mine(1, [] { return QString(); }),
            { QStringLiteral("incoming in the history"),
                [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                [this] {
                    const QVariantMap row = historyRow(scratch.read(QStringLiteral("transfer")), true);
                    if (row.isEmpty())
                        return false;
                    print(QStringLiteral("incoming ") + row.value(QStringLiteral("amount")).toString());
                    return true;
                },
                120000 },
        };
    }

    QString scenario;
    Scratch scratch;
    int daemonPort;
    QNetworkAccessManager network;
    bool mined = false;
};

int runScenario(char **argv)
{
    // argv: program --scenario NAME PICTURES SCRATCH DAEMON_PORT
    qInstallMessageHandler(recordMessage);
    Walker walker(QString::fromLocal8Bit(argv[2]),
        QString::fromLocal8Bit(argv[3]),
        Scratch { QString::fromLocal8Bit(argv[4]) },
        QByteArray(argv[5]).toInt());
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

class TstPaymentWalk : public QObject
{
    Q_OBJECT

private:
    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runWalk({ QStringLiteral("--scenario"), scenario, QStringLiteral(ZARN_WALK_PICTURES), scratch.path(), QString::number(daemonPort) },
            home, 400000);
    }

    // The wallet core's amount text ("1,500") as a number.
    static double coins(const QString &text)
    {
        bool ok = false;
        const double value
            = QString(text).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? value : -1;
    }


    QTemporaryDir scratch;
    QProcess network;
    int daemonPort = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        network.setProgram(QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-localnet"));
        network.setArguments({ QStringLiteral("--rpc-port"),
            QStringLiteral("0"),
            QStringLiteral("--block-interval"),
            QStringLiteral("0"),
            QStringLiteral("--blocks"),
            QStringLiteral("3"),
            QStringLiteral("--state-dir"),
            scratch.filePath(QStringLiteral("chain")) });
        network.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        network.start(QIODevice::ReadOnly);
        QVERIFY(QTest::qWaitFor(
            [this] { return network.canReadLine() || network.state() == QProcess::NotRunning; }, 30000));
        const QJsonObject endpoints = QJsonDocument::fromJson(network.readLine()).object();
        QVERIFY2(endpoints.value(QStringLiteral("gateway_port")).toInt() == 39443,
            "the local network serves the gateway where the program looks for it");
        daemonPort = endpoints.value(QStringLiteral("rpc_port")).toInt();
        QVERIFY(daemonPort > 0);
    }

    void cleanupTestCase()
    {
        network.terminate();
        if (!network.waitForFinished(5000))
            network.kill();
    }

    void payOneAndAHalfCoins()
    {
        const QString receiverHome = scratch.filePath(QStringLiteral("home-b"));
        const Outcome receiver = run(QStringLiteral("receiver"), receiverHome);
        checkRun(receiver);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QFile(scratch.filePath(QStringLiteral("receiver"))).size(), 95);

        const Outcome payer = run(QStringLiteral("payer"), scratch.filePath(QStringLiteral("home-a")));
        checkRun(payer);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAfter(payer.lines, QStringLiteral("sent")).size(), 64);
        QCOMPARE(coins(valueAfter(payer.lines, QStringLiteral("outgoing"))), 1.5);

        const Outcome received = run(QStringLiteral("received"), receiverHome);
        checkRun(received);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(coins(valueAfter(received.lines, QStringLiteral("incoming"))), 1.5);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstPaymentWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_paymentwalk.moc"
