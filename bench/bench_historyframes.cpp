// The book window's frame times with a wallet of 10,000 transfers. The real
// program (zarn_app::run) with its wallet RPC stand-in, against the local
// network, whose wallet stand-in reports 10,000 made-up incoming transfers
// beside the wallet's own (the scenario's "extra_transfers"). A wallet is
// created through the wallet page; then, each measured on its own, the
// network grows by 5,000 blocks and the wallet syncs them, the history
// chapter opens, a search is typed into it, five times a block brings the
// wallet one new transfer and a pass after it finds nothing new (each pass
// after a second of the idle window; each twice, see below), and `changed`
// comes forty times without a new history (the wallet's status, balance and
// sync lines). The window is asked for a new frame as soon as each one is
// shown, so that the gaps between frames are what the window's thread lets
// through. The baseline is the same window idle on the same page: on the
// wallet's first page before the steps, and on the history chapter once it
// is open (after the search, before each pass and after the last step); the
// chapter's idle frames cost more than the first page's, as there is more on
// it. What a step took beyond idle is counted against the idle phase just
// before it.
//
// The passes are measured twice: as above, for the gaps, and with the window
// drawing only what changes, as it does for a user (the phases marked "on
// change"), for what a pass costs the window: drawing all the time, the
// window spends more on its frames than a pass costs in all, and that share
// drifts by more than a pass costs. The goal's figure is the latter.
//
//     scripts/fresh-home /tmp/historyframes xvfb-run -a build/bin/bench_historyframes
//
// (with ZARN_TEST_OWN_NETWORK=1 beside other runs that use the local
// network's fixed gateway port; ZARN_BENCH_TRANSFERS, ZARN_BENCH_BLOCKS and
// ZARN_BENCH_PASSES change the 10,000, the 5,000 and the five: a run with
// ZARN_BENCH_TRANSFERS=1 gives what the same steps cost without a long
// history). The window draws with Qt Quick's software renderer unless
// QT_QUICK_BACKEND says otherwise. Beside the gaps, each phase prints the
// window thread's CPU time and what it took beyond that idle window's rate:
// on a busy machine the gaps also hold the time other programs had the CPU.
//
// Goal: no gap above 50 ms while such a wallet syncs; a pass that brings one
// new transfer costs the window under 16 ms, and a `changed` that leaves
// the history as it was under 2.

#include "application.h"
#include "benchclock.h"
#include "frameclock.h"
#include "localnetwalk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <time.h>

namespace {

using zarn_walk::print;
using zarn_walk::Step;

const QString password = QStringLiteral("modlitba-za-mince");
constexpr int idleMs = 3000;
constexpr int passIdleMs = 1000;
constexpr double frameGoalMs = 50;

int setting(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

struct Figures
{
    size_t frames = 0;
    double median = 0;
    double p99 = 0;
    double longest = 0;
    size_t over = 0;
};

Figures figures(std::vector<double> gaps)
{
    Figures result;
    if (gaps.empty())
        return result;
    std::sort(gaps.begin(), gaps.end());
    result.frames = gaps.size();
    result.median = zarn_bench::median(gaps);
    result.p99 = gaps[std::min(gaps.size() - 1, size_t(double(gaps.size()) * 0.99))];
    result.longest = gaps.back();
    result.over = size_t(std::count_if(gaps.cbegin(), gaps.cend(), [](double gap) { return gap > frameGoalMs; }));
    return result;
}

// CPU time of the calling thread, milliseconds. On a busy machine the
// gaps between frames also hold the time that other programs took the CPU;
// the window thread's own time does not.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0))
                                          : QStringLiteral("unknown");
}

class FrameWalker : public zarn_walk::LocalnetWalker
{
public:
    FrameWalker(const QString &, QString pictures, zarn_walk::Scratch scratch, int daemonPort)
        : LocalnetWalker(std::move(pictures), std::move(scratch), daemonPort)
    { }

private:
    struct Phase
    {
        QString name;
        std::vector<double> gaps;
        double seconds = 0;
        // The window thread's CPU time during the phase.
        double cpuMs = 0;
        // Whether the window showed the history chapter: its idle frames
        // cost more than those of the page before, so each phase is set
        // beside the idle window showing the same page.
        bool chapter = false;
        // Whether every shown frame asked for the next one; if not, the
        // window drew only what changed.
        bool driven = true;
    };

    qsizetype historySize() const { return wallet->property("history").toList().size(); }
    bool inStep() const
    {
        return wallet->property("syncReady").toBool() && !wallet->property("busy").toBool()
            && wallet->property("scannedBlocks").toLongLong() == wallet->property("networkBlocks").toLongLong();
    }

    // Starts the frame clock of a phase; the window draws as fast as its
    // thread lets it from here on.
    void begin()
    {
        frames.take();
        phase.start();
        cpuAtBegin = threadCpuMs();
    }
    void end(const QString &name)
    {
        phases.push_back({ name, frames.take(), double(phase.nsecsElapsed()) / 1e9, threadCpuMs() - cpuAtBegin,
            chapterShown, driven });
    }

    // A step that only lets time pass, measured as `name`.
    Step quiet(const QString &name, int ms)
    {
        return { name,
            [this] { begin(); },
            [this, name, ms] {
                if (phase.elapsed() < ms)
                    return false;
                end(name);
                return true;
            },
            ms + 5000 };
    }

    // Asks the wallet for a pass and measures until it is in step again
    // with `rows` history rows or more.
    Step pass(const QString &name, std::function<qsizetype()> rows, int limitMs)
    {
        return { name,
            [this] {
                begin();
                QMetaObject::invokeMethod(wallet, "refresh");
            },
            [this, name, rows] {
                // The refresh makes syncReady false at once; a pass is over
                // once it is true again with the history in place.
                if (!inStep() || historySize() < rows())
                    return false;
                end(name);
                return true;
            },
            limitMs,
            [this] {
                return QStringLiteral("%1 of %2 blocks, %3 rows")
                    .arg(wallet->property("scannedBlocks").toLongLong())
                    .arg(wallet->property("networkBlocks").toLongLong())
                    .arg(historySize());
            } };
    }

    std::vector<Step> scenarioSteps() override
    {
        transfers = setting("ZARN_BENCH_TRANSFERS", 10000);
        blocks = setting("ZARN_BENCH_BLOCKS", 5000);
        passRounds = setting("ZARN_BENCH_PASSES", 5);
        frames.watch(window);

        Step grow = mine(blocks, [] { return QString(); });
        grow.limitMs = 900000;
        std::vector<Step> steps {
            openBook(),
            createWallet(password),
            { QStringLiteral("history of the made-up transfers"),
                [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                [this] { return inStep() && historySize() >= transfers; },
                300000 },
            quiet(QStringLiteral("idle"), idleMs),
            grow,
            pass(QStringLiteral("sync %1 blocks").arg(blocks), [this] { return transfers; }, 900000),
            { QStringLiteral("open the history chapter"),
                [this] {
                    begin();
                    turnTo(3);
                },
                [this] {
                    QQuickItem *field = named(QStringLiteral("historySearch"));
                    if (!field || !field->isVisible() || phase.elapsed() < 1500)
                        return false;
                    end(QStringLiteral("history chapter opened"));
                    chapterShown = true;
                    return true;
                },
                20000 },
            // A user types an id's first characters one by one, then takes
            // them back one by one.
            { QStringLiteral("search"),
                [this] {
                    begin();
                    typed = 0;
                    keystrokes.start();
                },
                [this] {
                    const QString term = QStringLiteral("3f0a");
                    QQuickItem *field = named(QStringLiteral("historySearch"));
                    if (!field || keystrokes.elapsed() < 150)
                        return false;
                    keystrokes.start();
                    if (typed < term.size()) {
                        field->setProperty("text", term.left(++typed));
                        return false;
                    }
                    if (!field->property("text").toString().isEmpty()) {
                        field->setProperty("text", term.left(2 * term.size() - 1 - typed++));
                        return false;
                    }
                    end(QStringLiteral("typing into the search"));
                    return true;
                },
                20000 },
            quiet(QStringLiteral("history chapter idle"), idleMs),
        };
        // Each pass beside the idle window just before it: what the window
        // thread does in a second drifts over a run on a busy machine. The
        // passes come twice a round: with every frame drawn, for the gaps,
        // and with the window drawing what changes, as for a user, for what
        // they cost: a window that draws all the time spends on its frames
        // more than a pass costs, and that share drifts by more.
        for (int round = 0; round < passRounds; ++round) {
            for (const bool drawing : { true, false }) {
                const QString drawn = drawing ? QString() : onChange;
                steps.push_back({ QStringLiteral("draw"),
                    [this, drawing] {
                        driven = drawing;
                        frames.setDriving(drawing);
                    },
                    [] { return true; } });
                steps.push_back(quiet(QStringLiteral("history chapter idle") + drawn, passIdleMs));
                steps.push_back(
                    { QStringLiteral("count the rows"), [this] { rowsBefore = historySize(); }, [] { return true; } });
                steps.push_back(mine(1, [this] { return wallet->property("address").toString(); }));
                steps.push_back(pass(newTransfer + drawn, [this] { return rowsBefore + 1; }, 120000));
                steps.push_back(quiet(QStringLiteral("history chapter idle") + drawn, passIdleMs));
                steps.push_back(pass(nothingNew + drawn, [this] { return rowsBefore + 1; }, 120000));
            }
        }
        const std::vector<Step> last {
            { QStringLiteral("draw"),
                [this] {
                    driven = true;
                    frames.setDriving(true);
                },
                [] { return true; } },
            // The wallet's status, balance and sync lines all come with
            // `changed`; the history stays as it was.
            { QStringLiteral("changed, the history as it was"),
                [this] {
                    begin();
                    signalled = 0;
                    changedCpuMs = 0;
                },
                [this] {
                    if (signalled < changedSignals) {
                        ++signalled;
                        // The bindings that read the wallet's properties
                        // are evaluated as the signal is emitted.
                        const double before = threadCpuMs();
                        QMetaObject::invokeMethod(wallet, "changed");
                        changedCpuMs += threadCpuMs() - before;
                        return false;
                    }
                    end(QStringLiteral("%1 x changed").arg(changedSignals));
                    return true;
                },
                60000 },
            quiet(QStringLiteral("idle again"), idleMs),
            { QStringLiteral("report"), [this] { report(); }, [] { return true; } },
        };
        steps.insert(steps.end(), last.cbegin(), last.cend());
        return steps;
    }

    // The idle window on one page: its gaps and the window thread's CPU
    // time a second.
    struct Idle
    {
        Figures gaps;
        double rate = 0;
    };

    Idle idleOn(bool chapter) const
    {
        std::vector<double> gaps;
        double cpu = 0;
        double seconds = 0;
        for (const Phase &measured : phases) {
            if (measured.chapter == chapter && measured.driven && measured.name.contains(QLatin1String("idle"))) {
                gaps.insert(gaps.end(), measured.gaps.cbegin(), measured.gaps.cend());
                cpu += measured.cpuMs;
                seconds += measured.seconds;
            }
        }
        return { figures(std::move(gaps)), seconds > 0 ? cpu / seconds : 0 };
    }

    // A gap beside the idle window's; none for a window that drew only
    // what changed, whose gaps are those between the changes.
    static QString ratio(double gap, double idle, bool driven)
    {
        return driven && idle > 0 ? QString::number(gap / idle, 'f', 2) : QString();
    }

    void report()
    {
        const Idle idle[2] = { idleOn(false), idleOn(true) };
        QTextStream out(stdout);
        out << "History frames, " << transfers << " transfers, " << QGuiApplication::platformName()
            << " platform; load average " << loadAverage() << "\n";
        out << "Gaps between frames (ms) and their ratio to the idle window showing the same page; the window\n"
               "thread's CPU time in the phase and what it took beyond the rate of the idle window just before\n"
               "it on the same page, over the same time (ms).\n";
        out << "phase                          frames   median    p99  longest  >" << frameGoalMs
            << "ms  median/idle  p99/idle     cpu  beyond idle\n";
        // The rate of the last idle phase on each page, drawing all the time
        // and drawing what changes.
        double lastIdle[2][2] = { { idle[0].rate, idle[0].rate }, { idle[1].rate, idle[1].rate } };
        std::map<QString, std::vector<double>> beyond;
        for (const Phase &measured : phases) {
            const Figures shown = figures(measured.gaps);
            const Idle &same = idle[measured.chapter];
            const bool isIdle = measured.name.contains(QLatin1String("idle"));
            double &rate = lastIdle[measured.chapter][measured.driven];
            if (isIdle && measured.seconds > 0)
                rate = measured.cpuMs / measured.seconds;
            const double extra = measured.cpuMs - rate * measured.seconds;
            if (!isIdle)
                beyond[measured.name].push_back(extra);
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                       .arg(measured.name, -30)
                       .arg(shown.frames, 6)
                       .arg(shown.median, 8, 'f', 1)
                       .arg(shown.p99, 6, 'f', 1)
                       .arg(shown.longest, 8, 'f', 1)
                       .arg(shown.over, 6)
                       .arg(ratio(shown.median, same.gaps.median, measured.driven), 12)
                       .arg(ratio(shown.p99, same.gaps.p99, measured.driven), 9)
                       .arg(measured.cpuMs, 7, 'f', 1)
                       .arg(isIdle ? QString() : QString::number(extra, 'f', 1), 12);
        }
        const QString changedPhase = QStringLiteral("%1 x changed").arg(changedSignals);
        if (beyond.count(changedPhase))
            out << "each changed that leaves the history as it was: "
                << QString::number(changedCpuMs / changedSignals, 'f', 2)
                << " ms of the window thread as it is emitted; "
                << QString::number(beyond[changedPhase].front() / changedSignals, 'f', 2)
                << " ms with the frames after it, beyond the idle window's rate\n";
        for (const QString &name : { newTransfer, nothingNew, newTransfer + onChange, nothingNew + onChange }) {
            std::vector<double> values = beyond[name];
            if (values.empty())
                continue;
            QStringList each;
            for (double value : values)
                each << QString::number(value, 'f', 1);
            out << name << ", beyond idle: median " << QString::number(zarn_bench::median(values), 'f', 1)
                << " ms of " << values.size() << " (" << each.join(QStringLiteral(", ")) << ")\n";
        }
        const QString names[2] = { QStringLiteral("idle, the wallet's first page"),
            QStringLiteral("idle, the history chapter") };
        for (int chapter = 0; chapter < 2; ++chapter)
            out << QStringLiteral("%1 %2 %3 %4 %5   (window thread %6 ms CPU a second)\n")
                       .arg(names[chapter], -30)
                       .arg(idle[chapter].gaps.frames, 6)
                       .arg(idle[chapter].gaps.median, 8, 'f', 1)
                       .arg(idle[chapter].gaps.p99, 6, 'f', 1)
                       .arg(idle[chapter].gaps.longest, 8, 'f', 1)
                       .arg(idle[chapter].rate, 0, 'f', 1);
        out.flush();
    }

    zarn_bench::FrameClock frames;
    QElapsedTimer phase;
    double cpuAtBegin = 0;
    bool chapterShown = false;
    QElapsedTimer keystrokes;
    std::vector<Phase> phases;
    int transfers = 10000;
    int blocks = 5000;
    int passRounds = 5;
    const QString newTransfer = QStringLiteral("a pass with one new transfer");
    const QString nothingNew = QStringLiteral("a pass with nothing new");
    const QString onChange = QStringLiteral(", on change");
    bool driven = true;
    qsizetype rowsBefore = 0;
    int typed = 0;
    static constexpr int changedSignals = 40;
    int signalled = 0;
    double changedCpuMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && QByteArrayView(argv[1]) == "--scenario")
        return zarn_walk::runLocalnetScenario<FrameWalker>(argv);

    QCoreApplication application(argc, argv);
    QTemporaryDir scratch;
    const int transfers = setting("ZARN_BENCH_TRANSFERS", 10000);
    const QString scenario = scratch.filePath(QStringLiteral("scenario.json"));
    QFile file(scenario);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral("{\"wallet\": {\"extra_transfers\": %1}}").arg(transfers).toUtf8()) <= 0) {
        print(QStringLiteral("the scenario file could not be written"));
        return 1;
    }
    file.close();
    // The local network's stand-ins and the program's wallet child read it.
    qputenv("ZARN_LOCALNET_SCENARIO", scenario.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("ZARN_WALLET_RPC"))
        qputenv("ZARN_WALLET_RPC", ZARN_WALLET_RPC_STANDIN);
    // Qt Quick's own software renderer: under Xvfb the OpenGL one is Mesa's
    // llvmpipe, whose eight drawing threads on a busy machine make gaps of
    // seconds that have nothing to do with the window's thread.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    QProcess network;
    const int daemonPort = zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain")));
    if (daemonPort <= 0) {
        print(QStringLiteral("the local network did not start"));
        return 1;
    }
    QDir().mkpath(scratch.filePath(QStringLiteral("shared")));
    const zarn_walk::Outcome outcome = zarn_walk::runLocalnetWalk(QStringLiteral("frames"),
        scratch.filePath(QStringLiteral("pictures")),
        scratch.filePath(QStringLiteral("shared")),
        daemonPort,
        scratch.filePath(QStringLiteral("home")),
        1800000);
    zarn_walk::stopLocalnet(network);
    QTextStream out(stdout);
    bool figuresSeen = false;
    for (const QString &line : outcome.lines) {
        figuresSeen = figuresSeen || line.startsWith(QLatin1String("History frames"));
        if (figuresSeen || line.startsWith(QLatin1String("step ")))
            out << line << "\n";
    }
    if (!outcome.lines.contains(QStringLiteral("exit 0"))) {
        out << "The run did not end well:\n" << outcome.lines.mid(outcome.lines.size() - 12).join(QLatin1Char('\n'))
            << "\n";
        return 1;
    }
    return 0;
}
