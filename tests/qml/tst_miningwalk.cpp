// The real program mines against the localnet pool: a wallet is created
// through the wallet page, RandomX mining starts from the mining chapter on
// two threads, the preparation and an accepted share show, the algorithm is
// switched to SHA-256d, and mining stops. The driver starts the local
// network and the pool stand-in; the run writes pictures of the chapter in
// Czech, English and German into the folder it is given.
#include "application.h"

#include "localnetwalk.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString password = QStringLiteral("tezba-za-mince");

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
    QObject *mining() const { return objects.value(QStringLiteral("mining")); }

    std::vector<Step> scenarioSteps() override
    {
        std::vector<Step> steps{
            openBook(),
            {QStringLiteral("create the wallet"),
             [this] {
                 type(named(QStringLiteral("unlockPassword")), password);
                 type(field(QStringLiteral("Zopakuj heslo")), password);
                 click(button(QStringLiteral("Vytvořit peněženku")));
             },
             [this] { return isOpen(); }, 60000},
            {QStringLiteral("open the mining chapter"), [this] { turnTo(5); },
             [this] { return named(QStringLiteral("miningAction")) != nullptr; }},
            {QStringLiteral("two threads"),
             [this] {
                 QQuickItem *spin = named(QStringLiteral("miningThreads"));
                 auto *up = spin ? spin->property("up").value<QObject *>() : nullptr;
                 click(up ? up->property("indicator").value<QQuickItem *>() : nullptr);
             },
             [this] { return mining()->property("threads").toInt() == 2; }},
            {QStringLiteral("start RandomX"), [this] { click(button(QStringLiteral("Spustit těžbu"))); },
             // On an idle machine the light cache may be ready before a
             // check sees the preparation.
             [this] {
                 return (mining()->property("preparing").toBool()
                         && paragraph(QStringLiteral("Příprava RandomX · %1 % · lze zastavit")
                                          .arg(mining()->property("preparationPercent").toInt())))
                     || mining()->property("memoryMode").toString() == QLatin1String("light");
             },
             60000},
        };
        append(steps, inLanguages(QStringLiteral("01-randomx-preparing")));
        steps.push_back({QStringLiteral("an accepted RandomX share"), [] {},
                         [this] {
                             return mining()->property("accepted").toInt() >= 1
                                 && paragraph(QStringLiteral("Přijaté podíly · %1")
                                                  .arg(mining()->property("accepted").toInt()));
                         },
                         240000});
        append(steps, inLanguages(QStringLiteral("02-randomx-share")));
        steps.push_back({QStringLiteral("switch to SHA-256d"),
                         [this] {
                             click(named(QStringLiteral("miningAlgorithm")));
                             QTimer::singleShot(400, window, [this] {
                                 click(anywhere([](QQuickItem *item) {
                                     return item->inherits("QQuickItemDelegate")
                                         && item->property("text").toString() == QLatin1String("SHA-256d");
                                 }));
                             });
                         },
                         [this] {
                             return mining()->property("algorithm").toInt() == 0
                                 && mining()->property("active").toBool()
                                 && paragraph(QStringLiteral("Pool hlavní sítě ZARN · 127.0.0.1:43433"));
                         },
                         10000});
        steps.push_back({QStringLiteral("an accepted SHA-256d share"), [] {},
                         [this] { return mining()->property("accepted").toInt() >= 1; }, 60000});
        append(steps, inLanguages(QStringLiteral("03-sha256d-share")));
        steps.push_back({QStringLiteral("stop"), [this] { click(button(QStringLiteral("Zastavit těžbu"))); },
                         [this] {
                             const bool stopped = !mining()->property("active").toBool()
                                 && button(QStringLiteral("Spustit těžbu"));
                             if (stopped)
                                 print(QStringLiteral("shares %1 %2")
                                           .arg(mining()->property("accepted").toInt())
                                           .arg(mining()->property("rejected").toInt()));
                             return stopped;
                         }});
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

class TstMiningWalk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;
    QProcess network;
    QProcess pool;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        QVERIFY(zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain"))) > 0);
        // The pool where the program's build points: 127.0.0.1, 43433 + algorithm.
        pool.setProgram(QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-pool"));
        pool.start(QIODevice::ReadOnly);
        QVERIFY(QTest::qWaitFor([this] { return pool.canReadLine() || pool.state() == QProcess::NotRunning; },
                                30000));
        const QJsonObject ports = QJsonDocument::fromJson(pool.readLine()).object().value(QStringLiteral("ports")).toObject();
        QCOMPARE(ports.value(QStringLiteral("2")).toInt(), 43435);
    }

    void cleanupTestCase()
    {
        zarn_walk::stopProcess(pool);
        zarn_walk::stopLocalnet(network);
    }

    void mineRandomXThenSha256d()
    {
        const Outcome outcome = zarn_walk::runWalk({QStringLiteral("--scenario"), QStringLiteral(ZARN_WALK_PICTURES)},
                                                   scratch.filePath(QStringLiteral("home")), 480000);
        checkRun(outcome);
        const QString shares = zarn_walk::valueAfter(outcome.lines, QStringLiteral("shares"));
        QVERIFY2(shares.endsWith(QStringLiteral(" 0")), qPrintable(outcome.all));
        for (const char *language : {"cs", "en", "de"})
            QVERIFY(QFile::exists(QStringLiteral(ZARN_WALK_PICTURES "/02-randomx-share-%1.png").arg(QLatin1String(language))));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstMiningWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_miningwalk.moc"
