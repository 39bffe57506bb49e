// The miner's hashing speed against a bare loop over the same library call,
// with the same number of threads in the same run, for RandomX (light cache,
// interpreter), SHA-256d and Scrypt; and the duty limit, whose 50 % must
// give half the hashes of 100 %.
//
// The miner works for a scripted pool on 127.0.0.1 whose target is so hard
// that no share interrupts it. Its rate is the pool client's own statistic
// (a three-second average); the bare loop counts its hashes over the same
// time. Usage: bench_mining [threads] [seconds]
#include "classicwork.h"
#include "embeddedminer.h"
#include "zarnmainnet.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTest>

#include <randomx.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using zarn_classic::Algorithm;

namespace {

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

// Hashes per second of the miner, averaged over its statistics ticks after
// the first one that shows hashing.
double minerRate(Algorithm algorithm, int threads, int duty, int seconds)
{
    QuietPool pool(algorithm);
    EmbeddedMiner miner;
    QSignalSpy stats(&miner, &EmbeddedMiner::stats);
    miner.start(QStringLiteral("127.0.0.1"), pool.port(), QStringLiteral("bench.desktop"), QStringLiteral("x"),
                threads, duty, 0, algorithm);
    // Preparation and the first partial tick.
    while (stats.isEmpty() || stats.constLast().at(0).toDouble() <= 0)
        stats.wait(1000);
    stats.clear();
    const int ticks = std::max(1, seconds / 3);
    while (stats.size() < ticks)
        stats.wait(4000);
    double sum = 0;
    for (const auto &tick : stats)
        sum += tick.at(0).toDouble();
    miner.stop();
    return sum / double(stats.size());
}

// The bare loop: threads hashing the same input size with the same call.
template<typename Hash>
double bareRate(int threads, int seconds, Hash makeHasher)
{
    std::atomic<bool> stop{false};
    std::atomic<quint64> count{0};
    std::vector<std::thread> workers;
    const auto begin = std::chrono::steady_clock::now();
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
    return double(count) / elapsed;
}

double bareSha(int threads, int seconds)
{
    return bareRate(threads, seconds, [](int) {
        return [header = QByteArray(80, '\1'), hash = std::array<unsigned char, 32>()](quint32 nonce) mutable {
            std::memcpy(header.data() + 76, &nonce, 4);
            zarn_classic::sha256d(reinterpret_cast<const unsigned char *>(header.constData()), 80, hash.data());
        };
    });
}

double bareScrypt(int threads, int seconds)
{
    return bareRate(threads, seconds, [](int) {
        return [header = QByteArray(80, '\1'), hash = std::array<unsigned char, 32>()](quint32 nonce) mutable {
            std::memcpy(header.data() + 76, &nonce, 4);
            zarn_classic::scryptHeader(reinterpret_cast<const unsigned char *>(header.constData()), hash.data());
        };
    });
}

double bareRandomX(int threads, int seconds)
{
    const unsigned flags = randomx_get_flags();
    randomx_cache *cache = randomx_alloc_cache(randomx_flags(flags & (RANDOMX_FLAG_ARGON2_SSSE3 | RANDOMX_FLAG_ARGON2_AVX2)));
    const QByteArray seed = QByteArray::fromHex(zarn_mainnet::genesis.toLatin1());
    randomx_init_cache(cache, seed.constData(), size_t(seed.size()));
    const auto machineFlags = randomx_flags(flags & RANDOMX_FLAG_HARD_AES);
    std::vector<randomx_vm *> machines;
    for (int i = 0; i < threads; ++i)
        machines.push_back(randomx_create_vm(machineFlags, cache, nullptr));
    const double rate = bareRate(threads, seconds, [&machines](int i) {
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int threads = arguments.size() > 1 ? arguments.at(1).toInt() : 2;
    const int seconds = arguments.size() > 2 ? arguments.at(2).toInt() : 9;
    QTextStream out(stdout);
    out << "threads " << threads << ", " << seconds << " s per measurement\n";
    out << "algorithm            bare H/s/thread   miner H/s/thread   ratio (>= 0.97)\n";
    bool passed = true;
    const auto row = [&](const char *name, double bare, double miner) {
        const double ratio = miner / bare;
        passed &= ratio >= 0.97;
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QLatin1String(name), -20)
                   .arg(bare / threads, 17, 'f', 1)
                   .arg(miner / threads, 18, 'f', 1)
                   .arg(ratio, 17, 'f', 3);
        out.flush();
    };
    row("rx/0 light interp", bareRandomX(threads, seconds), minerRate(Algorithm::RandomX, threads, 100, seconds));
    row("sha256d", bareSha(threads, seconds), minerRate(Algorithm::Sha256d, threads, 100, seconds));
    row("scrypt", bareScrypt(threads, seconds), minerRate(Algorithm::Scrypt, threads, 100, seconds));

    const double full = minerRate(Algorithm::Sha256d, threads, 100, seconds);
    const double half = minerRate(Algorithm::Sha256d, threads, 50, seconds);
    const double share = half / full;
    const bool dutyHolds = std::abs(share - 0.5) <= 0.025;
    passed &= dutyHolds;
    out << QStringLiteral("duty 50 %: %1 of the hashes at 100 % (0.475 to 0.525) %2\n")
               .arg(share, 0, 'f', 3)
               .arg(dutyHolds ? QStringLiteral("ok") : QStringLiteral("OUT OF RANGE"));
    out << (passed ? "all within bounds\n" : "some figure out of bounds\n");
    return passed ? 0 : 1;
}
