// The real program pays through the send chapter against the local network:
// wallet B is created in one home, wallet A in another is funded by mined
// blocks and pays B 1.5 coins through the payment form and its review; A's
// history then shows the outgoing payment, and B, unlocked again, reports
// the incoming one after the next block. Pictures of the form, the review
// and the result go into the folder the build names.
#include "application.h"

#include "localnetwalk.h"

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
using zarn_walk::Scratch;
using zarn_walk::Step;
using zarn_walk::valueAfter;

class Walker : public zarn_walk::LocalnetWalker
{
public:
    Walker(QString scenario, QString pictures, Scratch scratch, int daemonPort)
        : LocalnetWalker(std::move(pictures), std::move(scratch), daemonPort)
        , scenario(std::move(scenario))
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

    std::vector<Step> receiverSteps()
    {
        return {
            openBook(),
            createWallet(password),
            { QStringLiteral("note the address"),
                [this] { scratch.write(QStringLiteral("receiver"), wallet->property("address").toString()); },
                [this] { return !scratch.read(QStringLiteral("receiver")).isEmpty(); } },
        };
    }

    std::vector<Step> payerSteps()
    {
        return {
            openBook(),
            createWallet(password),
            // Mined outputs are spendable 60 blocks later: seventy blocks
            // leave ten of them mature.
            mine(70, [this] { return wallet->property("address").toString(); }),
            { QStringLiteral("to the send chapter"), [this] { turnTo(1); }, [] { return true; } },
            waitForBalance(),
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
            unlock(password),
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
};

} // namespace

class TstPaymentWalk : public QObject
{
    Q_OBJECT

private:
    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runLocalnetWalk(
            scenario, QStringLiteral(ZARN_WALK_PICTURES), scratch.path(), daemonPort, home, 400000);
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
        daemonPort = zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain")));
        QVERIFY(daemonPort > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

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
        QCOMPARE(zarn_walk::coins(valueAfter(payer.lines, QStringLiteral("outgoing"))), 1.5);

        const Outcome received = run(QStringLiteral("received"), receiverHome);
        checkRun(received);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(zarn_walk::coins(valueAfter(received.lines, QStringLiteral("incoming"))), 1.5);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return zarn_walk::runLocalnetScenario<Walker>(argv);
    QCoreApplication application(argc, argv);
    TstPaymentWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_paymentwalk.moc"
