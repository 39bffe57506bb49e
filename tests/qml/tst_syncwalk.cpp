// The real program on a fresh home against the local network: the user
// installs the own node from the local release host, the node starts offline
// with only its genesis block, and the peer component brings it to the
// network's tip through the operator's community peers alone (the default
// list, ?node=a and ?node=b). The node host then offers the node to the
// wallet. A picture of the synchronised state in cs, en and de goes to the
// folder the driver names; the request log shows where the blocks came from.
#include "application.h"
#include "localnetwalk.h"
#include "zarnnodehost.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

using zarn_walk::append;
using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;

class Walker : public zarn_walk::BookWalker
{
public:
    using BookWalker::BookWalker;

private:
    QObject *host() const { return objects.value(QStringLiteral("zarnNodeHost")); }

    // Offered to the wallet only while the peer component reports the local
    // chain verified and current with at least one answering peer.
    QString walletEndpoint;

    std::vector<Step> scenarioSteps() override
    {
        std::vector<Step> steps {
            openBook(),
            openOwnNodeChapter(),
            { QStringLiteral("install"),
                [this] {
                    QObject::connect(qobject_cast<ZarnNodeHost *>(host()),
                        &ZarnNodeHost::localEndpointChanged,
                        [this](const QString &endpoint) { walletEndpoint = endpoint; });
                    click(named(QStringLiteral("installOwnNode")));
                },
                [this] { return host()->property("busy").toBool(); } },
            { QStringLiteral("synchronised"),
                [] {},
                [this] {
                    if (walletEndpoint.isEmpty())
                        return false;
                    print(QStringLiteral("height %1 of %2, peers %3")
                              .arg(host()->property("height").toLongLong())
                              .arg(host()->property("targetHeight").toLongLong())
                              .arg(host()->property("peerCount").toInt()));
                    return true;
                },
                240000 },
        };
        append(steps, inLanguages(QStringLiteral("01-synchronised")));
        steps.push_back({ QStringLiteral("stop"),
            [this] { click(named(QStringLiteral("stopOwnNode"))); },
            [this] { return !host()->property("running").toBool(); },
            30000 });
        return steps;
    }
};

int runScenario(char **argv)
{
    // argv: program --scenario PICTURES
    qInstallMessageHandler(recordMessage);
    Walker walker(QString::fromLocal8Bit(argv[2]));
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

class TstSyncWalk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;
    QProcess network;
    // The genesis block and the blocks mined above it at start.
    const qint64 networkHeight = 91;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        qputenv("ZARN_LOCALNET_LOG", scratch.filePath(QStringLiteral("requests.log")).toUtf8());
        QVERIFY(zarn_walk::startLocalnet(network,
                    scratch.filePath(QStringLiteral("chain")),
                    { QStringLiteral("--blocks"), QStringLiteral("%1").arg(networkHeight - 1) })
            > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void installAndSynchronise()
    {
        const Outcome outcome = zarn_walk::runWalk({ QStringLiteral("--scenario"), QStringLiteral(ZARN_WALK_PICTURES) },
            scratch.filePath(QStringLiteral("home")),
            400000);
        checkRun(outcome);

        QFile log(scratch.filePath(QStringLiteral("requests.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QSet<QString> peerNodes;
        qsizetype imports = 0;
        qsizetype roundsServed = 0;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            const QString program = entry.value(QStringLiteral("program")).toString();
            if (program == QLatin1String("peers")) {
                peerNodes.insert(entry.value(QStringLiteral("node")).toString());
                roundsServed += entry.value(QStringLiteral("action")).toString() == QLatin1String("round");
            }
            if (program == QLatin1String("ridor"))
                imports += entry.value(QStringLiteral("method")).toString() == QLatin1String("import_zarn_round");
        }
        // Every block above the genesis reached the offline node as a round
        // from the operator's peers, none any other way.
        QVERIFY2(imports > 0 && imports == roundsServed, qPrintable(outcome.all));
        QCOMPARE(peerNodes, (QSet<QString> { QStringLiteral("a"), QStringLiteral("b") }));
        // The operator's peers stand at the end of the last complete round,
        // at most two blocks below the network's tip.
        const QRegularExpression reached(QStringLiteral("^height (\\d+) of (\\d+), peers (\\d)$"));
        const QStringList lines = outcome.lines.filter(reached);
        QVERIFY2(!lines.isEmpty(), qPrintable(outcome.all));
        const QRegularExpressionMatch match = reached.match(lines.first());
        QCOMPARE(match.captured(1), match.captured(2));
        QVERIFY(match.captured(1).toLongLong() >= networkHeight - 2);
        QVERIFY(match.captured(3).toInt() >= 1);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstSyncWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_syncwalk.moc"
