// How long the book window takes to show its first frame, and how much
// memory the program holds 5 s after its start, against a bare Qt Quick
// window with one Rectangle (startup_bare.cpp) under the same platform
// plugin. Each run is a process of its own with an empty home folder,
// started by this driver, which times the launch until the program's
// "frame" line and reads the program's VmRSS 5 s after the launch.
//
//     build/bin/bench_startup [runs per program, default 5]
//
// The offscreen platform is always measured; xcb too when a display is
// there, e.g. under `xvfb-run -a build/bin/bench_startup`.
//
// Each program also runs with a home folder of its own kept from run to run,
// as a user's second start finds it: the shader and QML caches filled.
//
// A second baseline, the bare window with one line of text (startup_bare.cpp
// built with ZARN_BARE_WITH_TEXT), pays what any window that shows text pays
// (the font configuration, a font and its glyphs); its ratio is printed beside the
// bare window's, which stays the one to judge by. It runs with a fresh home
// in each round and its memory is not read.
//
// A third program shows how much of the difference the book window cannot
// shed by what it creates: the same bare window, started with every shared
// library the book had mapped 5 s after its start (and the bare window had
// not) preloaded, so that it pays for loading and relocating the book's code
// and nothing else.

#include "benchclock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtNumeric>

#include <algorithm>
#include <vector>

namespace {

constexpr int memoryAfterMs = 5000;
constexpr int frameTimeoutMs = 30000;

struct Run
{
    double frameMs = qQNaN();
    double residentMiB = qQNaN();
    // The shared libraries the program had mapped when its memory was read.
    QStringList libraries;
};

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return qQNaN();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return qQNaN();
}

QStringList mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if ((path.endsWith(QLatin1String(".so")) || path.contains(QLatin1String(".so."))) && !libraries.contains(path))
            libraries.append(path);
    }
    return libraries;
}

// With `keptHome`, the program starts in that home folder and its memory is
// not read; nor is it with `frameOnly`.
Run runOnce(const QString &program, const QString &platform, const QStringList &preload = {},
            const QString &keptHome = QString(), bool frameOnly = false)
{
    Run run;
    QTemporaryDir fresh;
    const QDir home(keptHome.isEmpty() ? fresh.path() : keptHome);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    if (!preload.isEmpty())
        environment.insert(QStringLiteral("LD_PRELOAD"), preload.join(QLatin1Char(':')));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setProgram(program);
    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadOnly);
    QByteArray output;
    while (!output.contains("frame\n") && clock.elapsed() < frameTimeoutMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        output += process.readAllStandardOutput();
    }
    if (output.contains("frame\n"))
        run.frameMs = double(clock.nsecsElapsed()) / 1e6;
    if (process.state() == QProcess::Running && keptHome.isEmpty() && !frameOnly) {
        QThread::msleep(ulong(std::max<qint64>(0, memoryAfterMs - clock.elapsed())));
        run.residentMiB = residentMiB(process.processId());
        run.libraries = mappedLibraries(process.processId());
    }
    process.kill();
    process.waitForFinished(10000);
    return run;
}

QString figure(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int runs = arguments.size() > 1 ? arguments.at(1).toInt() : 5;
    QTextStream out(stdout);
    if (runs < 1) {
        out << "usage: bench_startup [runs per program]\n";
        return 2;
    }
    const QDir here(QCoreApplication::applicationDirPath());
    const QString bare = here.filePath(QStringLiteral("bench_startup_bare"));
    const QString book = here.filePath(QStringLiteral("bench_startup_book"));
    const QString text = here.filePath(QStringLiteral("bench_startup_text"));

    QStringList platforms { QStringLiteral("offscreen") };
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms << QStringLiteral("xcb");

    bool complete = true;
    for (const QString &platform : platforms) {
        // One run of each first, unmeasured, so that all find the libraries
        // in the page cache; these runs also tell which libraries the book
        // maps beyond the bare window's.
        const Run bareFirstRun = runOnce(bare, platform);
        const Run bookFirstRun = runOnce(book, platform);
        QStringList extra;
        for (const QString &library : bookFirstRun.libraries) {
            if (!bareFirstRun.libraries.contains(library))
                extra.append(library);
        }
        runOnce(bare, platform, extra);
        runOnce(text, platform, {}, {}, true);
        QTemporaryDir bareHome, bookHome;
        runOnce(bare, platform, {}, bareHome.path());
        runOnce(book, platform, {}, bookHome.path());
        std::vector<double> bareFrame, bookFrame, floorFrame, bareMemory, bookMemory, floorMemory;
        std::vector<double> bareKeptFrame, bookKeptFrame, textFrame;
        const auto keptHomeRun = [&](const QString &program, const QTemporaryDir &home, std::vector<double> &frames) {
            frames.push_back(runOnce(program, platform, {}, home.path()).frameMs);
        };
        for (int round = 0; round < runs; ++round) {
            // Taking turns in a changing order evens out a machine that
            // changes its pace during the benchmark.
            const bool bareFirst = round % 2 == 0;
            const Run first = runOnce(bareFirst ? bare : book, platform);
            const Run floor = runOnce(bare, platform, extra);
            const Run second = runOnce(bareFirst ? book : bare, platform);
            textFrame.push_back(runOnce(text, platform, {}, {}, true).frameMs);
            const Run &bareRun = bareFirst ? first : second;
            const Run &bookRun = bareFirst ? second : first;
            bareFrame.push_back(bareRun.frameMs);
            bookFrame.push_back(bookRun.frameMs);
            floorFrame.push_back(floor.frameMs);
            bareMemory.push_back(bareRun.residentMiB);
            bookMemory.push_back(bookRun.residentMiB);
            floorMemory.push_back(floor.residentMiB);
            if (bareFirst) {
                keptHomeRun(bare, bareHome, bareKeptFrame);
                keptHomeRun(book, bookHome, bookKeptFrame);
            } else {
                keptHomeRun(book, bookHome, bookKeptFrame);
                keptHomeRun(bare, bareHome, bareKeptFrame);
            }
        }
        const double bareFrameMs = zarn_bench::median(bareFrame), bookFrameMs = zarn_bench::median(bookFrame);
        const double floorFrameMs = zarn_bench::median(floorFrame);
        const double textFrameMs = zarn_bench::median(textFrame);
        const double bareKeptMs = zarn_bench::median(bareKeptFrame), bookKeptMs = zarn_bench::median(bookKeptFrame);
        const double bareMiB = zarn_bench::median(bareMemory), bookMiB = zarn_bench::median(bookMemory);
        const double floorMiB = zarn_bench::median(floorMemory);
        complete = complete && !qIsNaN(bareFrameMs) && !qIsNaN(bookFrameMs) && !qIsNaN(bareMiB) && !qIsNaN(bookMiB);
        out << "platform " << platform << ", median of " << runs << " runs of each program\n";
        out << "  first frame after launch: bare window " << figure(bareFrameMs) << " ms, book window "
            << figure(bookFrameMs) << " ms, ratio " << QString::number(bookFrameMs / bareFrameMs, 'f', 2) << "\n";
        out << "  first frame against the bare window with one line of text: " << figure(textFrameMs)
            << " ms, ratio " << QString::number(bookFrameMs / textFrameMs, 'f', 2) << "\n";
        out << "  first frame with a home kept from run to run: bare window " << figure(bareKeptMs)
            << " ms, book window " << figure(bookKeptMs) << " ms, ratio "
            << QString::number(bookKeptMs / bareKeptMs, 'f', 2) << "\n";
        out << "  resident memory 5 s after launch: bare window " << figure(bareMiB) << " MiB, book window "
            << figure(bookMiB) << " MiB, ratio " << QString::number(bookMiB / bareMiB, 'f', 2) << "\n";
        out << "  bare window with the book's other " << extra.size() << " libraries preloaded: first frame "
            << figure(floorFrameMs) << " ms (ratio " << QString::number(floorFrameMs / bareFrameMs, 'f', 2)
            << "), memory " << figure(floorMiB) << " MiB (ratio " << QString::number(floorMiB / bareMiB, 'f', 2)
            << ")\n";
        out.flush();
    }
    return complete ? 0 : 1;
}
