// The real program mines against the localnet pool: a wallet is created
// through the wallet page, RandomX mining starts from the mining chapter on
// two threads, the preparation and an accepted share show, the algorithm is
// switched to SHA-256d, and mining stops. The driver starts the local
// network and the pool stand-in; the run writes pictures of the chapter in
// Czech, English and German into the folder it is given.
//
// A second walk mines SHA-256d for 40 s against a pool whose work makes
// nearly every hash a share: the window keeps answering input, the hash rate
// shows, Stop ends mining within a second and the memory returns to what it
// was before mining.
#include "application.h"

#include "localnetwalk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Both walks type this into the unlock field and again into the repeat field, so one constant
// keeps the two entries equal.
const QString password = QStringLiteral("tezba-za-mince");

using zarn_walk::append;
using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;

// Runs inside the program under test. Each step holds a name, an action, a condition to wait for
// and, where given, a limit in milliseconds. The lambdas capture this object, so it has to outlive
// the run.
class Walker : public zarn_walk::BookWalker
{
public:
    using BookWalker::BookWalker;

private:
    // Looked up anew on each call. The steps use the result without a null check, so the object
    // must be registered before the first step that reads it.
    QObject *mining() const { return objects.value(QStringLiteral("mining")); }

    // The list is built up front, but the lambdas read the properties only when their step runs.
    // Buttons and paragraphs are found by their Czech text, also after pictures in other
    // languages, so inLanguages() has to leave the window in Czech.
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
                 // The arrow of a Qt Quick SpinBox is the item under up.indicator. One click
                 // raises the value by one step, so the expected 2 depends on the value the
                 // chapter opens with. A missing spin box ends as a null passed to click().
                 QQuickItem *spin = named(QStringLiteral("miningThreads"));
                 auto *up = spin ? spin->property("up").value<QObject *>() : nullptr;
                 click(up ? up->property("indicator").value<QQuickItem *>() : nullptr);
             },
             [this] { return mining()->property("threads").toInt() == 2; }},
            {QStringLiteral("start RandomX"), [this] { click(button(QStringLiteral("Spustit těžbu"))); },
             // On an idle machine the light cache may be ready before a
             // check sees the preparation.
             [this] {
                 // The percentage is read at the moment of the check and put into the expected
                 // text: at 37 the page must show "Příprava RandomX · 37 % · lze zastavit". A
                 // label that lags behind the property does not match.
                 return (mining()->property("preparing").toBool()
                         && paragraph(QStringLiteral("Příprava RandomX · %1 % · lze zastavit")
                                          .arg(mining()->property("preparationPercent").toInt())))
                     || mining()->property("memoryMode").toString() == QLatin1String("light");
             },
             60000},
        };
        append(steps, inLanguages(QStringLiteral("01-randomx-preparing")));
        // Nothing to do but wait, since finding a share is a matter of luck; hence the limit of
        // four minutes.
        steps.push_back({QStringLiteral("an accepted RandomX share"), [] {},
                         [this] {
                             // Property and page must agree: with 3 accepted shares the paragraph
                             // has to read "Přijaté podíly · 3".
                             return mining()->property("accepted").toInt() >= 1
                                 && paragraph(QStringLiteral("Přijaté podíly · %1")
                                                  .arg(mining()->property("accepted").toInt()));
                         },
                         240000});
        append(steps, inLanguages(QStringLiteral("02-randomx-share")));
        steps.push_back({QStringLiteral("switch to SHA-256d"),
                         [this] {
                             click(named(QStringLiteral("miningAlgorithm")));
                             // The entries can be clicked only once the list has opened, so the
                             // second click comes 400 ms after the first. The action itself
                             // returns at once. With the window as context, the timer does nothing
                             // if the window is gone.
                             QTimer::singleShot(400, window, [this] {
                                 // The class is tested as well as the text, because another item,
                                 // such as a label, can carry the same words.
                                 click(anywhere([](QQuickItem *item) {
                                     return item->inherits("QQuickItemDelegate")
                                         && item->property("text").toString() == QLatin1String("SHA-256d");
                                 }));
                             });
                         },
                         [this] {
                             // Algorithm 0 is SHA-256d, and its pool port is 43433 + 0. Requiring
                             // active as well means that the switch must leave mining running.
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
                             // Printed only when the condition is met. The test process reads this
                             // line, for example "shares 7 0", and expects the rejected count to
                             // come last.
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

// Resident memory of this process in bytes, 0 when unknown.
qint64 residentBytes()
{
    // Where there is no /proc the open fails and each reading is 0; the memory step then passes
    // with nothing measured.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:     2048 kB" loses its six-character label and is trimmed, and its
    // first word is taken: 2048 * 1024 = 2097152 bytes.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// A pool that makes nearly every hash a share, for 40 s of SHA-256d (a
// flooded window stopped answering after about 25 s).
class FloodWalker : public zarn_walk::BookWalker
{
public:
    using BookWalker::BookWalker;

    // Input to answer: the algorithm list opens and closes every two seconds.
    static constexpr int rounds = 20;
    // 20 rounds of 2000 ms make the 40000 ms that trivialPoolStaysResponsive() requires as the
    // shortest mining time. Changing either constant moves both the walk and that check.
    static constexpr int roundMs = 2000;
    // Growth of up to 50 MiB is accepted, since an allocator may keep some freed memory for reuse.
    static constexpr qint64 memorySlack = 50 * 1024 * 1024;

private:
    QObject *mining() const { return objects.value(QStringLiteral("mining")); }
    QObject *algorithmPopup() const
    {
        QQuickItem *box = named(QStringLiteral("miningAlgorithm"));
        return box ? box->property("popup").value<QObject *>() : nullptr;
    }
    // A Qt Quick popup counts as opened only when no transition is running, so this is false while
    // the list is still opening and also as soon as it starts to close.
    bool popupOpen() const
    {
        QObject *popup = algorithmPopup();
        return popup && popup->property("opened").toBool();
    }

    // The longest the GUI thread went without running a 20 ms timer.
    void watchGuiThread()
    {
        // Call this once per walk: a second timer would restart the same clock and make the gaps
        // look shorter. The timer belongs to the window and goes with it.
        auto *tick = new QTimer(window);
        tick->setInterval(20);
        clock.start();
        QObject::connect(tick, &QTimer::timeout, window, [this] {
            // restart() returns the time since the previous tick: about 20 ms on a free thread,
            // about 700 ms after the thread was blocked that long.
            longestGap = std::max(longestGap, clock.restart());
        });
        tick->start();
        // frameSwapped can come from the render thread. With the window as context the count is
        // raised on the GUI thread, where the steps read it.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++frames; });
    }

    std::vector<Step> scenarioSteps() override
    {
        std::vector<Step> steps {
            openBook(),
            { QStringLiteral("create the wallet"),
                [this] {
                    type(named(QStringLiteral("unlockPassword")), password);
                    type(field(QStringLiteral("Zopakuj heslo")), password);
                    click(button(QStringLiteral("Vytvořit peněženku")));
                },
                [this] { return isOpen(); }, 60000 },
            { QStringLiteral("open the mining chapter"), [this] { turnTo(5); },
                [this] { return named(QStringLiteral("miningAction")) != nullptr; } },
            { QStringLiteral("choose SHA-256d"),
                [this] {
                    // Same delayed choice as in Walker. The step also waits for the list to close,
                    // so that the next click reaches the start button and not the popup.
                    click(named(QStringLiteral("miningAlgorithm")));
                    QTimer::singleShot(400, window, [this] {
                        click(anywhere([](QQuickItem *item) {
                            return item->inherits("QQuickItemDelegate")
                                && item->property("text").toString() == QLatin1String("SHA-256d");
                        }));
                    });
                },
                [this] { return mining()->property("algorithm").toInt() == 0 && !popupOpen(); }, 10000 },
            { QStringLiteral("start SHA-256d"),
                [this] {
                    // The baseline is taken before mining begins, and the watch starts before the
                    // click so that a stall while starting is counted too.
                    memoryBefore = residentBytes();
                    print(QStringLiteral("memory before %1").arg(memoryBefore));
                    watchGuiThread();
                    started.start();
                    click(button(QStringLiteral("Spustit těžbu")));
                },
                [this] { return mining()->property("accepted").toInt() >= 1; }, 60000 },
        };
        // The three steps of a round share roundClock. If opening takes 150 ms and closing 100 ms,
        // the rest lasts about 1750 ms, so a round takes at least roundMs however quick the window
        // is.
        for (int round = 0; round < rounds; ++round) {
            steps.push_back({ QStringLiteral("round %1: the algorithm list opens").arg(round),
                [this] {
                    roundClock.start();
                    framesBefore = frames;
                    click(named(QStringLiteral("miningAlgorithm")));
                },
                [this] {
                    // An open popup is not enough: a frame must also have been swapped since the
                    // click, so the time covers drawing and not only the change of state.
                    if (!popupOpen() || frames == framesBefore)
                        return false;
                    longestAnswer = std::max(longestAnswer, roundClock.elapsed());
                    return true;
                },
                roundMs });
            steps.push_back({ QStringLiteral("round %1: and closes").arg(round),
                [this] { QTest::keyClick(window, Qt::Key_Escape); },
                [this] { return !popupOpen(); }, roundMs });
            steps.push_back({ QStringLiteral("round %1: rest").arg(round), [] {},
                [this] { return roundClock.elapsed() >= roundMs; }, roundMs + 2000 });
        }
        steps.push_back({ QStringLiteral("mining all along, the hash rate shown"), [] {},
            [this] {
                // The algorithm is checked again because the list was opened twenty times; closing
                // it with Escape must not have changed the choice.
                return mining()->property("active").toBool() && mining()->property("rate").toDouble() > 0
                    && mining()->property("algorithm").toInt() == 0;
            },
            10000 });
        steps.push_back({ QStringLiteral("stop"),
            [this] {
                // The test process cuts the mining time and "longest GUI gap" out of this line by
                // position and wording, so keep both in step. It is printed before the click, so
                // the figures cover mining without the stop.
                print(QStringLiteral("mined %1 ms; shares %2; longest GUI gap %3 ms; longest answer %4 ms; rate %5")
                          .arg(started.elapsed())
                          .arg(mining()->property("accepted").toInt())
                          .arg(longestGap)
                          .arg(longestAnswer)
                          .arg(mining()->property("rate").toDouble()));
                stopClock.start();
                click(button(QStringLiteral("Zastavit těžbu")));
            },
            [this] {
                // The step allows 5 s although the test demands less than 1 s, so a slow stop
                // still prints its real duration.
                const bool stopped = !mining()->property("active").toBool() && button(QStringLiteral("Spustit těžbu"));
                if (stopped)
                    print(QStringLiteral("stopped in %1 ms").arg(stopClock.elapsed()));
                return stopped;
            },
            5000 });
        // Freed memory may take a moment to go back.
        steps.push_back({ QStringLiteral("memory back"), [] {},
            [this] {
                // With 200 MiB before mining, the step passes as soon as the reading is 250 MiB or
                // less.
                const qint64 now = residentBytes();
                if (now > memoryBefore + memorySlack)
                    return false;
                print(QStringLiteral("memory after %1").arg(now));
                return true;
            },
            15000 });
        return steps;
    }

    QElapsedTimer clock;
    QElapsedTimer started;
    QElapsedTimer roundClock;
    QElapsedTimer stopClock;
    qint64 longestGap = 0;
    qint64 longestAnswer = 0;
    qint64 memoryBefore = 0;
    int frames = 0;
    int framesBefore = 0;
};

// The caller must have checked that argv[1] and argv[2] exist. The message handler goes in first
// so that messages from the program's start are recorded as well.
int runScenario(char **argv)
{
    // argv: program --scenario PICTURES, or program --flood PICTURES
    qInstallMessageHandler(recordMessage);
    std::unique_ptr<zarn_walk::BookWalker> walker;
    if (qstrcmp(argv[1], "--flood") == 0)
        walker = std::make_unique<FloodWalker>(QString::fromLocal8Bit(argv[2]));
    else
        walker = std::make_unique<Walker>(QString::fromLocal8Bit(argv[2]));
    // The program is told of one argument only, its own name, so it does not see the walk's
    // options.
    int count = 1;
    const int code = zarn_app::run(count, argv, walker.get());
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

// The side that launches the walks and judges their printed lines. Qt Test runs the slots in the
// order declared, and the second walk replaces the pool the first one used.
class TstMiningWalk : public QObject
{
    Q_OBJECT

private:
    // Declared before the processes, so it is destroyed after them and the folder is removed last.
    QTemporaryDir scratch;
    QProcess network;
    QProcess pool;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Old pictures are cleared so that one from an earlier run cannot satisfy the check for
        // existing files.
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        QVERIFY(zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain"))) > 0);
        // The pool where the program's build points: 127.0.0.1, 43433 + algorithm.
        pool.setProgram(QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-pool"));
        pool.start(QIODevice::ReadOnly);
        // A pool that exits early ends the wait at once. Its line is then empty, the port reads as
        // 0 and the comparison below fails.
        QVERIFY(QTest::qWaitFor([this] { return pool.canReadLine() || pool.state() == QProcess::NotRunning; },
                                30000));
        const QJsonObject ports = QJsonDocument::fromJson(pool.readLine()).object().value(QStringLiteral("ports")).toObject();
        // Algorithm 2 has to listen on 43433 + 2 = 43435.
        QCOMPARE(ports.value(QStringLiteral("2")).toInt(), 43435);
    }

    void cleanupTestCase()
    {
        zarn_walk::stopProcess(pool);
        zarn_walk::stopLocalnet(network);
    }

    void mineRandomXThenSha256d()
    {
        // The limits written out in Walker add up to 430 s; the 480 s here leave room for the
        // steps without one.
        const Outcome outcome = zarn_walk::runWalk({QStringLiteral("--scenario"), QStringLiteral(ZARN_WALK_PICTURES)},
                                                   scratch.filePath(QStringLiteral("home")), 480000);
        checkRun(outcome);
        const QString shares = zarn_walk::valueAfter(outcome.lines, QStringLiteral("shares"));
        // The space matters: "7 0" passes, while "7 10" with ten rejected shares does not.
        QVERIFY2(shares.endsWith(QStringLiteral(" 0")), qPrintable(outcome.all));
        for (const char *language : {"cs", "en", "de"})
            QVERIFY(QFile::exists(QStringLiteral(ZARN_WALK_PICTURES "/02-randomx-share-%1.png").arg(QLatin1String(language))));
    }

    // 40 s of SHA-256d against a pool whose work is trivial: the window
    // answers all along, Stop acts within a second, the memory comes back.
    // It restarts the pool with SHA-256d only.
    void trivialPoolStaysResponsive()
    {
        // The new pool uses port 43433 again, so the old one has to be gone before it starts.
        zarn_walk::stopProcess(pool);
        pool.setArguments({ QStringLiteral("--algorithms"), QStringLiteral("0"), QStringLiteral("--trivial") });
        pool.start(QIODevice::ReadOnly);
        QVERIFY(QTest::qWaitFor([this] { return pool.canReadLine() || pool.state() == QProcess::NotRunning; },
                                30000));
        const QJsonObject ports = QJsonDocument::fromJson(pool.readLine()).object().value(QStringLiteral("ports")).toObject();
        QCOMPARE(ports.value(QStringLiteral("0")).toInt(), 43433);

        // A separate home without a wallet, so that the walk meets the page for creating one
        // again.
        const Outcome outcome = zarn_walk::runWalk({QStringLiteral("--flood"), QStringLiteral(ZARN_WALK_PICTURES)},
                                                   scratch.filePath(QStringLiteral("flood-home")), 480000);
        checkRun(outcome);
        for (const QString &line : outcome.lines)
            if (line.startsWith(QStringLiteral("mined ")) || line.startsWith(QStringLiteral("stopped "))
                || line.startsWith(QStringLiteral("memory ")))
                qInfo("%s", qPrintable(line));
        const QString mined = zarn_walk::valueAfter(outcome.lines, QStringLiteral("mined"));
        // From "40250 ms; shares ..." the first word, 40250, is compared with 20 * 2000 = 40000.
        QVERIFY2(mined.section(QLatin1Char(' '), 0, 0).toLongLong() >= FloodWalker::rounds * FloodWalker::roundMs,
            qPrintable(mined));
        // The text after the label is taken, then its first word: "35 ms; longest answer ..."
        // gives 35.
        const QString gap = mined.section(QStringLiteral("longest GUI gap "), 1).section(QLatin1Char(' '), 0, 0);
        // Generous for a busy machine; a flooded window went a minute.
        QVERIFY2(gap.toLongLong() < 2000, qPrintable(mined));
        const QString stopped = zarn_walk::valueAfter(outcome.lines, QStringLiteral("stopped in"));
        QVERIFY2(stopped.section(QLatin1Char(' '), 0, 0).toLongLong() < 1000, qPrintable(outcome.all.right(2000)));
    }
};

int main(int argc, char **argv)
{
    // The same executable serves as test and as walked program. This choice comes before the
    // QCoreApplication below because a process may hold only one application object.
    if (argc >= 3 && (qstrcmp(argv[1], "--scenario") == 0 || qstrcmp(argv[1], "--flood") == 0))
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstMiningWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_miningwalk.moc"
