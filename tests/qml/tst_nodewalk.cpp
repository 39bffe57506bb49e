// The real program on a fresh home against the local network: the user opens
// the own-node chapter, installs the node from the local release host (the
// manifest signed with this build's release key, the archive holding the
// ridor stand-in), the node starts and passes the identity check, and the
// user stops it again. A picture of every state in Czech, English and German
// goes to the folder the driver names; the stand-in's request log shows the
// node host's identity check.
#include "application.h"
#include "localnetwalk.h"
#include "zarnnodehost.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

    // The node host offers its endpoint to the wallet only once the node has
    // passed the identity check; the status line moves on to the peers' state
    // at once, so the offer is what the walk waits for.
    QString offeredEndpoint;

    std::vector<Step> scenarioSteps() override
    {
        std::vector<Step> steps {
            openBook(),
            openOwnNodeChapter(),
        };
        append(steps, inLanguages(QStringLiteral("01-not-installed")));
        steps.push_back({ QStringLiteral("install"),
            [this] {
                QObject::connect(qobject_cast<ZarnNodeHost *>(host()), &ZarnNodeHost::rpcEndpointChanged,
                    [this](const QString &endpoint) {
                        if (!endpoint.isEmpty())
                            offeredEndpoint = endpoint;
                    });
                click(named(QStringLiteral("installOwnNode")));
            },
            [this] { return host()->property("busy").toBool(); } });
        steps.push_back(picture(QStringLiteral("02-installing-cs")));
        steps.push_back({ QStringLiteral("verified"),
            [] {},
            [this] {
                if (offeredEndpoint.isEmpty())
                    return false;
                print(QStringLiteral("node version ") + host()->property("version").toString());
                return true;
            },
            120000 });
        append(steps, inLanguages(QStringLiteral("03-verified")));
        steps.push_back({ QStringLiteral("stop"),
            [this] { click(named(QStringLiteral("stopOwnNode"))); },
            [this] { return !host()->property("running").toBool(); },
            30000 });
        append(steps, inLanguages(QStringLiteral("04-stopped")));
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

class TstNodeWalk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;
    QProcess network;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        qputenv("ZARN_LOCALNET_LOG", scratch.filePath(QStringLiteral("requests.log")).toUtf8());
        QVERIFY(zarn_walk::startLocalnet(network,
                    scratch.filePath(QStringLiteral("chain")),
                    { QStringLiteral("--node-version"), QStringLiteral("1.0.7") })
            > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void installVerifyAndStop()
    {
        const Outcome outcome = zarn_walk::runWalk({ QStringLiteral("--scenario"), QStringLiteral(ZARN_WALK_PICTURES) },
            scratch.filePath(QStringLiteral("home")),
            300000);
        checkRun(outcome);
        QVERIFY2(outcome.lines.contains(QStringLiteral("node version 1.0.7")), qPrintable(outcome.all));

        QFile log(scratch.filePath(QStringLiteral("requests.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList seen;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QStringLiteral("program")).toString() != QLatin1String("ridor"))
                continue;
            const QString event = entry.value(QStringLiteral("event")).toString();
            seen.append(!event.isEmpty() ? event
                                         : (entry.value(QStringLiteral("path")).toString() + QLatin1Char(' ')
                                             + entry.value(QStringLiteral("method")).toString())
                                               .trimmed());
        }
        QVERIFY2(seen.contains(QStringLiteral("start")), qPrintable(seen.join(u' ')));
        QVERIFY2(seen.contains(QStringLiteral("json_rpc get_info")), qPrintable(seen.join(u' ')));
        QVERIFY2(seen.contains(QStringLiteral("json_rpc get_block_header_by_height")), qPrintable(seen.join(u' ')));
        QVERIFY2(seen.contains(QStringLiteral("stop_daemon")), qPrintable(seen.join(u' ')));
        QVERIFY2(seen.contains(QStringLiteral("stop")), qPrintable(seen.join(u' ')));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstNodeWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nodewalk.moc"
