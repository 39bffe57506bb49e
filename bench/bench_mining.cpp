// The miner's hashing speed against a bare loop over the same library call,
// with the same number of threads in the same run, for RandomX (light cache,
// interpreter), SHA-256d and Scrypt; and the duty limit, under which at 50 %
// the hashing threads must work half of the wall-clock time.
//
// The miner works for a scripted pool on 127.0.0.1 whose target is so hard
// that no share interrupts it. Its rate is the pool client's own statistic
// (three-second averages); the bare loop counts its hashes over about the
// same time. Each figure is given per wall-clock second and per CPU second
// of the process: on a machine shared with other work the wall-clock figures
// follow the load, so the verdict compares the CPU figures.
//
// Bare loop and miner take turns (bare, miner, bare, ..., miner, bare), and
// each miner run is compared with the mean of the two bare runs around it.
// On a virtual machine the speed of a CPU second swings within a minute
// (RandomX in light mode, which waits on memory, went from 3.8 to 10.3
// hashes a second between two runs here), so a turn whose two bare runs
// differ by more than 3 % shows the swing more than the two loops: it is
// counted as unsteady, and the verdict takes the median of the steady
// turns (of all turns, and says so, when fewer than three were steady).
//
// The duty is judged by time, not by counting hashes: the CPU time of the
// process per wall-clock second and hashing thread (its main thread, which
// only serves the pool's socket, adds a trace). Hashes at 50 % against
// hashes at 100 % would measure the same thing only if a CPU second gave
// the same number of hashes in both runs; on a shared machine it does not
// (here SHA-256d ran at 1.2 to 1.7 million hashes per CPU second from one
// run to the next), so that ratio is printed, but not judged. The share at
// 100 % shows whether the machine gave the threads whole cores at all.
// Usage: bench_mining [threads] [seconds per run] [miner runs per algorithm]
#include "benchclock.h"
#include "classicwork.h"
#include "common/zarnmainnet.h"
#include "embeddedminer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTest>

#include <randomx.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using zarn_classic::Algorithm;

namespace {

// CPU seconds the process has used, all threads together.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Hashes per wall-clock second, and per CPU second the process spent: on a
// machine that other work shares, the second figure is what the hashing
// itself costs.
// For the miner also the share of the wall-clock time its hashing threads
// worked: CPU seconds per wall-clock second and thread.
struct Rate
{
    double wall = 0;
    double cpu = 0;
    double share = 0;
    Rate &operator+=(const Rate &other)
    {
        wall += other.wall;
        cpu += other.cpu;
        share += other.share;
        return *this;
    }
    Rate scaled(double factor) const { return {wall * factor, cpu * factor, share * factor}; }
};

// Answers the opening requests of both dialects with work that never
// yields a share.
class QuietPool : public QObject
{
public:
    explicit QuietPool(Algorithm algorithm)
        : algorithm(algorithm)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine())
                    answer(socket, QJsonDocument::fromJson(socket->readLine()).object());
            });
        });
    }
    quint16 port() const { return server.serverPort(); }

private:
    static void send(QTcpSocket *socket, const QJsonObject &object)
    {
        socket->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }

    void answer(QTcpSocket *socket, const QJsonObject &request)
    {
        const QString method = request.value(QStringLiteral("method")).toString();
        if (method == QLatin1String("login")) {
            const QJsonObject job{{QStringLiteral("blob"), QString(152, QLatin1Char('7'))},
                                  {QStringLiteral("seed_hash"), zarn_mainnet::genesis},
                                  {QStringLiteral("job_id"), QStringLiteral("bench")},
                                  {QStringLiteral("target"), QStringLiteral("00000000")}};
            send(socket, {{QStringLiteral("id"), 1},
                          {QStringLiteral("result"), QJsonObject{{QStringLiteral("id"), QStringLiteral("w")},
                                                                 {QStringLiteral("job"), job}}}});
        } else if (method == QLatin1String("mining.subscribe")) {
            send(socket, {{QStringLiteral("id"), 1},
                          {QStringLiteral("result"), QJsonArray{QJsonArray(), QStringLiteral("01020304"), 4}}});
        } else if (method == QLatin1String("mining.authorize")) {
            send(socket, {{QStringLiteral("id"), 2}, {QStringLiteral("result"), true}});
            send(socket, {{QStringLiteral("method"), QStringLiteral("mining.set_difficulty")},
                          {QStringLiteral("params"), QJsonArray{algorithm == Algorithm::Scrypt ? 1e12 : 1e15}}});
            send(socket, {{QStringLiteral("method"), QStringLiteral("mining.notify")},
                          {QStringLiteral("params"),
                           QJsonArray{QStringLiteral("bench"), QString(64, QLatin1Char('0')), QStringLiteral("01"),
                                      QStringLiteral("02"), QJsonArray(), QStringLiteral("20000000"),
                                      QStringLiteral("1d00ffff"), QStringLiteral("5f5e1000"), true}}});
        }
    }

    Algorithm algorithm;
    QTcpServer server;
};

// The miner's rate, from its own statistics ticks (three-second averages)
// after the first tick that shows hashing; CPU time is read at each tick.
Rate minerRate(Algorithm algorithm, int threads, int duty, int seconds)
{
    QuietPool pool(algorithm);
    EmbeddedMiner miner;
    QList<double> rates;
    QList<double> cpu;
    QList<double> wall;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&miner, &EmbeddedMiner::stats, &miner, [&rates, &cpu, &wall, &clock](double rate) {
        if (rates.isEmpty() && rate <= 0)
            return; // preparing, or the first partial tick
        rates.append(rate);
        cpu.append(cpuSeconds());
        wall.append(double(clock.nsecsElapsed()) / 1e9);
    });
    miner.start(QStringLiteral("127.0.0.1"), pool.port(), QStringLiteral("bench.desktop"), QStringLiteral("x"),
                threads, duty, 0, algorithm);
    const int ticks = std::max(1, seconds / 3) + 1;
    if (!QTest::qWaitFor([&rates, ticks] { return rates.size() >= ticks; }, 600000))
        qFatal("the miner never hashed");
    miner.stop();
    Rate result;
    for (int i = 1; i < ticks; ++i)
        result.wall += rates.at(i);
    result.wall /= double(ticks - 1);
    const double cpuSpent = cpu.at(ticks - 1) - cpu.at(0);
    result.cpu = result.wall * 3.0 * double(ticks - 1) / cpuSpent;
    result.share = cpuSpent / ((wall.at(ticks - 1) - wall.at(0)) * double(threads));
    return result;
}

// The bare loop: threads hashing the same input size with the same call.
template<typename Hash>
Rate bareRate(int threads, int seconds, Hash makeHasher)
{
    std::atomic<bool> stop{false};
    std::atomic<quint64> count{0};
    std::vector<std::thread> workers;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBefore = cpuSeconds();
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            auto hasher = makeHasher(i);
            quint64 local = 0;
            for (quint32 nonce = quint32(i); !stop.load(std::memory_order_relaxed); nonce += quint32(threads)) {
                hasher(nonce);
                ++local;
            }
            count += local;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto &worker : workers)
        worker.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return {double(count) / elapsed, double(count) / (cpuSeconds() - cpuBefore)};
}

Rate bareSha(int threads, int seconds)
{
    return bareRate(threads, seconds, [](int) {
        return [header = QByteArray(80, '\1'), hash = std::array<unsigned char, 32>()](quint32 nonce) mutable {
            std::memcpy(header.data() + 76, &nonce, 4);
            zarn_classic::sha256d(reinterpret_cast<const unsigned char *>(header.constData()), 80, hash.data());
        };
    });
}

Rate bareScrypt(int threads, int seconds)
{
    return bareRate(threads, seconds, [](int) {
        return [header = QByteArray(80, '\1'), hash = std::array<unsigned char, 32>()](quint32 nonce) mutable {
            std::memcpy(header.data() + 76, &nonce, 4);
            zarn_classic::scryptHeader(reinterpret_cast<const unsigned char *>(header.constData()), hash.data());
        };
    });
}

Rate bareRandomX(int threads, int seconds)
{
    const unsigned flags = randomx_get_flags();
    randomx_cache *cache = randomx_alloc_cache(randomx_flags(flags & (RANDOMX_FLAG_ARGON2_SSSE3 | RANDOMX_FLAG_ARGON2_AVX2)));
    const QByteArray seed = QByteArray::fromHex(zarn_mainnet::genesis.toLatin1());
    randomx_init_cache(cache, seed.constData(), size_t(seed.size()));
    const auto machineFlags = randomx_flags(flags & RANDOMX_FLAG_HARD_AES);
    std::vector<randomx_vm *> machines;
    for (int i = 0; i < threads; ++i)
        machines.push_back(randomx_create_vm(machineFlags, cache, nullptr));
    const Rate rate = bareRate(threads, seconds, [&machines](int i) {
        return [vm = machines[size_t(i)], blob = QByteArray(76, '\7'),
                hash = std::array<unsigned char, RANDOMX_HASH_SIZE>()](quint32 nonce) mutable {
            std::memcpy(blob.data() + 39, &nonce, 4);
            randomx_calculate_hash(vm, blob.constData(), size_t(blob.size()), hash.data());
        };
    });
    for (randomx_vm *vm : machines)
        randomx_destroy_vm(vm);
    randomx_release_cache(cache);
    return rate;
}

// Keeps the process, and every thread it starts later, on the first
// `count` cores it may use, and names them.
QString pinToCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return QStringLiteral("any");
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    QStringList names;
    for (int cpu = 0; cpu < CPU_SETSIZE && names.size() < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            names.append(QString::number(cpu));
        }
    }
    if (sched_setaffinity(0, sizeof chosen, &chosen) != 0)
        return QStringLiteral("any");
    return names.join(QLatin1Char(','));
}

} // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int seconds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 6;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    // Bare loop and miner hash on the same cores: the cores of a virtual
    // machine differ (here RandomX in light mode, which waits on memory,
    // ran from 5 to 10 hashes a second depending on the core), and runs
    // that landed on different cores would compare the cores. One core more
    // than hashing threads: the main thread, which serves the pool's socket
    // and waits for the statistics, wakes every few milliseconds during a
    // miner run and must not take turns with a hashing thread.
    const QString cores = pinToCores(threads + 1);
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    out << "threads " << threads << " on cores " << cores << ", " << seconds << " s per run, " << rounds
        << " miner runs per algorithm between " << rounds + 1 << " bare runs\n";
    out << "hashes per second per thread (wall clock) and per CPU second, means of the runs; ratios: median of the"
           " steady turns (miner run against the bare runs around it), with their range and count; the median of"
           " the CPU ratios must be at least 0.97\n";
    out << "algorithm           bare wall    miner wall   bare cpu     miner cpu    ratio wall  ratio cpu  range cpu"
           "    steady\n";
    bool passed = true;
    struct Turn
    {
        double wall = 0;
        double cpu = 0;
        bool steady = false;
    };
    const auto row = [&](const char *name, const Rate &bare, const Rate &miner, const std::vector<Turn> &turns) {
        const auto steadyCount = std::count_if(turns.cbegin(), turns.cend(), [](const Turn &turn) { return turn.steady; });
        std::vector<double> wallRatios;
        std::vector<double> cpuRatios;
        for (const Turn &turn : turns) {
            if (turn.steady || steadyCount < 3) {
                wallRatios.push_back(turn.wall);
                cpuRatios.push_back(turn.cpu);
            }
        }
        const double ratio = zarn_bench::median(cpuRatios);
        passed &= ratio >= 0.97;
        const auto [lowest, highest] = std::minmax_element(cpuRatios.cbegin(), cpuRatios.cend());
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8-%9 %10\n")
                   .arg(QLatin1String(name), -19)
                   .arg(bare.wall / threads, 12, 'f', 1)
                   .arg(miner.wall / threads, 12, 'f', 1)
                   .arg(bare.cpu, 12, 'f', 1)
                   .arg(miner.cpu, 12, 'f', 1)
                   .arg(zarn_bench::median(wallRatios), 11, 'f', 3)
                   .arg(ratio, 10, 'f', 3)
                   .arg(*lowest, 6, 'f', 3)
                   .arg(*highest, 0, 'f', 3)
                   .arg(steadyCount < 3 ? QStringLiteral("%1 of %2: all turns judged").arg(steadyCount).arg(turns.size())
                                        : QStringLiteral("%1 of %2").arg(steadyCount).arg(turns.size()),
                        9);
        out.flush();
    };
    struct Duty
    {
        const char *name;
        Rate full;
        Rate half;
    };
    QList<Duty> duties;
    // The turns at 100 %, then the two runs at 50 %.
    const auto compare = [&](const char *name, const std::function<Rate()> &bare, Algorithm algorithm) {
        Rate before = bare();
        Rate bareSum = before;
        Rate minerSum;
        std::vector<Turn> turns;
        for (int round = 0; round < rounds; ++round) {
            const Rate miner = minerRate(algorithm, threads, 100, seconds);
            const Rate after = bare();
            const double bareCpu = (before.cpu + after.cpu) / 2;
            turns.push_back({2 * miner.wall / (before.wall + after.wall), miner.cpu / bareCpu,
                             std::abs(before.cpu - after.cpu) <= 0.03 * bareCpu});
            minerSum += miner;
            bareSum += after;
            before = after;
        }
        Rate halfSum = minerRate(algorithm, threads, 50, seconds);
        halfSum += minerRate(algorithm, threads, 50, seconds);
        const Rate full = minerSum.scaled(1.0 / rounds);
        row(name, bareSum.scaled(1.0 / (rounds + 1)), full, turns);
        duties.append({name, full, halfSum.scaled(0.5)});
    };
    compare("rx/0 light interp", [&] { return bareRandomX(threads, seconds); }, Algorithm::RandomX);
    compare("sha256d", [&] { return bareSha(threads, seconds); }, Algorithm::Sha256d);
    compare("scrypt", [&] { return bareScrypt(threads, seconds); }, Algorithm::Scrypt);

    out << "\nshare of the wall-clock time the hashing threads worked (CPU seconds per second and thread);"
           " at duty 50 % it must be 0.475 to 0.525\n";
    out << "algorithm           at 100 %     at 50 %      hashes 50 %/100 %\n";
    for (const Duty &duty : duties) {
        const bool holds = std::abs(duty.half.share - 0.5) <= 0.025;
        passed &= holds;
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(QLatin1String(duty.name), -19)
                   .arg(duty.full.share, 8, 'f', 3)
                   .arg(duty.half.share, 12, 'f', 3)
                   .arg(duty.half.wall / duty.full.wall, 14, 'f', 3)
                   .arg(holds ? QStringLiteral("    ok") : QStringLiteral("    OUT OF RANGE"));
    }
    if (std::any_of(duties.cbegin(), duties.cend(), [](const Duty &duty) { return duty.full.share < 0.95; }))
        out << "the threads had less than 0.95 of a core at 100 %: the machine is too busy for these figures\n";
    out << (passed ? "all within bounds\n" : "some figure out of bounds\n");
    return passed ? 0 : 1;
}
