// RandomX preparation: the plan for every device state, and a real light
// cache whose machine gives the library's published rx/0 answer.
#include "randomxpreparation.h"

#include <QSignalSpy>
#include <QTest>

#include <randomx.h>

using mobile_rx::DeviceState;
using mobile_rx::Reason;

namespace {

// Row figures such as 16 * gib pass what 32 bits hold, so they need this 64-bit factor.
constexpr quint64 gib = 1024 * mobile_rx::mib;

// Both callbacks of the preparation append to one list of these, so the order of progress and
// result can be compared, not only their contents.
struct Report
{
    quint64 id;
    int percent; // -1 for ready
    QString text;
    // Null in a progress report. In a ready report this shares ownership, so the cache stays
    // usable for as long as the list holds it.
    std::shared_ptr<mobile_rx::Resources> resources;
};

} // namespace

// The plan, safety step, reserve and text tests are table checks on made-up readings and build
// nothing. lightCacheHashesRx0 alone does real work, and needs a running event loop and a long
// timeout for it.
class TstPreparation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The order of the values in each row must match the order of the columns, and plan() reads
    // them back by name. Profile, threads, duty, reason and thermal are all plain ints, so values
    // in swapped places would still compile.
    void plan_data()
    {
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("duty");
        QTest::addColumn<bool>("forceLight");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("available");
        QTest::addColumn<quint64>("threshold");
        QTest::addColumn<int>("thermal");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("full");
        // The number of a mobile_rx::Reason. It is set for some accepted plans too, where it tells
        // why the plan is light: 5, 6 and 7 below come with ok true.
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("planThreads");
        QTest::addColumn<int>("planDuty");
        const quint64 m = mobile_rx::mib;
        // Off mobile the zero memory figures, the severe heat and the forced light leave no reason
        // behind. Only the limits act: 300 threads become 256, and a duty of 5 is raised to 10.
        QTest::newRow("desktop, any device") << false << 4 << 300 << 5 << true << 0ull << 0ull << 0ull << 3 << true
                                             << false << 0 << 256 << 10;
        // A full dataset with four threads needs 2400 + 4 * 2 = 2408 MiB. Of the 4096 available,
        // 512 of threshold and 819.2 of reserve (a tenth of 8 GiB) leave 2764.8, so it fits.
        QTest::newRow("turbo with room") << true << 4 << 4 << 80 << false << 8 * gib << 4 * gib << 512 * m << 0
                                         << true << true << 0 << 4 << 80;
        // Here 3072 - 256 - 614.4 leaves 2201.6 MiB, less than the 2404 of a full dataset with two
        // threads. The plan falls back to light and the duty drops from 80 to 35 instead of being
        // refused.
        QTest::newRow("fast without room") << true << 3 << 2 << 80 << false << 6 * gib << 3 * gib << 256 * m << 0
                                           << true << false << 5 << 2 << 35;
        // Even light does not fit: 1024 - 256 - 512 leaves 256 MiB, while one thread needs 320 + 2
        // = 322.
        QTest::newRow("no reserve") << true << 0 << 1 << 50 << false << 4 * gib << 1 * gib << 256 * m << 0 << false
                                    << false << 3 << 1 << 35;
        QTest::newRow("overheating") << true << 4 << 2 << 80 << false << 8 * gib << 4 * gib << 512 * m << 3
                                     << false << false << 4 << 2 << 80;
        // The memory is that of the turbo row, so thermal status 2 alone forces light and brings
        // the duty down to 25, below the 35 of the other light plans.
        QTest::newRow("warm") << true << 4 << 2 << 80 << false << 8 * gib << 4 * gib << 512 * m << 2 << true
                              << false << 6 << 2 << 25;
        QTest::newRow("forced light") << true << 4 << 2 << 80 << true << 8 * gib << 4 * gib << 512 * m << 0 << true
                                      << false << 7 << 2 << 35;
        // On mobile, zero figures refuse the plan; the desktop row passes with the same zeros.
        QTest::newRow("no memory figures") << true << 0 << 1 << 50 << false << 0ull << 0ull << 0ull << -1 << false
                                           << false << 1 << 1 << 50;
        // Profile 9 must not fail or pass as turbo: despite ample memory the plan is light, with 4
        // threads cut to 2 and no reason given.
        QTest::newRow("unknown profile is auto") << true << 9 << 4 << 80 << false << 8 * gib << 4 * gib << 512 * m
                                                 << 0 << true << false << 0 << 2 << 35;
    }

    void plan()
    {
        QFETCH(bool, mobile);
        QFETCH(int, profile);
        QFETCH(int, threads);
        QFETCH(int, duty);
        QFETCH(bool, forceLight);
        QFETCH(quint64, total);
        QFETCH(quint64, available);
        QFETCH(quint64, threshold);
        QFETCH(int, thermal);
        QFETCH(bool, ok);
        QFETCH(bool, full);
        QFETCH(int, reason);
        QFETCH(int, planThreads);
        QFETCH(int, planDuty);
        DeviceState device;
        device.totalBytes = total;
        device.availableBytes = available;
        device.thresholdBytes = threshold;
        device.thermalStatus = thermal;
        // The call takes threads and duty before the profile, unlike the columns. All three are
        // ints, so a swap would go unnoticed by the compiler.
        const mobile_rx::Plan made = mobile_rx::plan(threads, duty, profile, forceLight, mobile, device);
        QCOMPARE(made.ok, ok);
        QCOMPARE(int(made.reason), reason);
        // A refused plan is judged by its reason alone. The full, planThreads and planDuty values
        // of such rows are never compared.
        if (!ok)
            return;
        QCOMPARE(made.full, full);
        QCOMPARE(made.threads, planThreads);
        QCOMPARE(made.duty, planDuty);
        QCOMPARE(made.budgeted, mobile);
        // The expected need is worked out from the planned threads, not the requested ones: the
        // desktop row gives 320 + 256 * 2 = 832 MiB.
        const quint64 base = (full ? 2400 : 320) * mobile_rx::mib;
        QCOMPARE(made.requiredBytes, base + quint64(planThreads) * 2 * mobile_rx::mib);
    }

    // The mobile safety check: what one reading of the device does to a
    // running session.
    void safetyStep_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("available");
        QTest::addColumn<quint64>("threshold");
        QTest::addColumn<bool>("lowMemory");
        QTest::addColumn<int>("thermal");
        QTest::addColumn<int>("duty"); // the session's effective duty
        QTest::addColumn<bool>("fullDataset");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("reason");
        // Nonzero only where the action is Cap; the other actions are expected to leave the step's
        // duty at 0.
        QTest::addColumn<int>("newDuty");
        using Action = mobile_rx::SafetyStep::Action;
        const quint64 m = mobile_rx::mib;
        const int stop = int(Action::Stop);
        const int nothing = int(Action::Nothing);
        const int cap = int(Action::Cap);
        const int heat = int(Reason::Overheating);
        const int memory = int(Reason::MemoryPressure);
        // 16 GiB keeps a tenth of itself (1717986918 bytes) above the threshold.
        const quint64 tenth = 16 * gib / 10;
        QTest::newRow("severe heat, ample memory") << 8 * gib << 6 * gib << 512 * m << false << 3 << 80 << false
                                                   << false << stop << heat << 0;
        QTest::newRow("shutdown heat") << 8 * gib << 6 * gib << 512 * m << false << 6 << 10 << false << false << stop
                                       << heat << 0;
        QTest::newRow("unknown heat, sound memory") << 8 * gib << 6 * gib << 512 * m << false << -1 << 100 << true
                                                    << false << nothing << 0 << 0;
        QTest::newRow("no heat") << 8 * gib << 6 * gib << 512 * m << false << 0 << 100 << false << false << nothing
                                 << 0 << 0;
        // 1024 - 600 = 424 MiB is under the 512 that a 4 GiB device must keep. The next row has
        // 1112 - 600 = 512, which is enough: the limit itself still passes.
        QTest::newRow("4 GiB: 424 MiB above the threshold") << 4 * gib << 1 * gib << 600 * m << false << 0 << 50
                                                             << false << false << stop << memory << 0;
        QTest::newRow("4 GiB: the reserve exactly") << 4 * gib << 1112 * m << 600 * m << false << 0 << 50 << false
                                                    << false << nothing << 0 << 0;
        QTest::newRow("16 GiB: a tenth less a byte") << 16 * gib << 600 * m + tenth - 1 << 600 * m << false << 0
                                                     << 50 << false << false << stop << memory << 0;
        QTest::newRow("16 GiB: a tenth") << 16 * gib << 600 * m + tenth << 600 * m << false << 0 << 50 << false
                                         << false << nothing << 0 << 0;
        QTest::newRow("no memory figures") << 0ull << 0ull << 0ull << false << -1 << 50 << false << false << stop
                                           << memory << 0;
        QTest::newRow("more available than total") << 4 * gib << 5 * gib << 512 * m << false << 0 << 50 << false
                                                   << false << stop << memory << 0;
        QTest::newRow("threshold at total") << 4 * gib << 2 * gib << 4 * gib << false << 0 << 50 << false << false
                                            << stop << memory << 0;
        // The byte counts are unsigned, so 400 - 512 MiB would wrap round to a huge surplus. The
        // comparison with the threshold has to come before the subtraction.
        QTest::newRow("below the threshold") << 8 * gib << 400 * m << 512 * m << false << 0 << 50 << false << false
                                             << stop << memory << 0;
        QTest::newRow("platform says low memory") << 8 * gib << 6 * gib << 512 * m << true << 0 << 50 << false
                                                  << false << stop << memory << 0;
        // Heat and memory both call for a stop here, and the reason must name the heat.
        QTest::newRow("heat first") << 0ull << 0ull << 0ull << true << 4 << 50 << false << false << stop << heat << 0;
        QTest::newRow("warm 1, duty 35") << 8 * gib << 6 * gib << 512 * m << false << 1 << 35 << false << false
                                         << nothing << 0 << 0;
        // At thermal status 1 the duty is capped at 40. A cap only lowers: the rows with 35 and 40
        // expect nothing, so repeated readings do not repeat the action.
        QTest::newRow("warm 1, duty 60") << 8 * gib << 6 * gib << 512 * m << false << 1 << 60 << false << false
                                         << cap << 0 << 40;
        QTest::newRow("warm 1, already at 40") << 8 * gib << 6 * gib << 512 * m << false << 1 << 40 << true << false
                                               << nothing << 0 << 0;
        // At status 2 a full dataset is given up first, without a new duty. Once the light one is
        // being prepared, the next row caps the duty at 25 instead of asking for the switch again.
        QTest::newRow("warm 2, full dataset") << 8 * gib << 6 * gib << 512 * m << false << 2 << 80 << true << false
                                              << int(Action::LeaveFullDataset) << 0 << 0;
        QTest::newRow("warm 2, full dataset, light on its way") << 8 * gib << 6 * gib << 512 * m << false << 2 << 80
                                                               << true << true << cap << 0 << 25;
        QTest::newRow("warm 2, light, duty 40") << 8 * gib << 6 * gib << 512 * m << false << 2 << 40 << false
                                                << false << cap << 0 << 25;
        QTest::newRow("warm 2, light, duty 25") << 8 * gib << 6 * gib << 512 * m << false << 2 << 25 << false
                                                << false << nothing << 0 << 0;
    }

    void safetyStep()
    {
        QFETCH(quint64, total);
        QFETCH(quint64, available);
        QFETCH(quint64, threshold);
        QFETCH(bool, lowMemory);
        QFETCH(int, thermal);
        QFETCH(int, duty);
        QFETCH(bool, fullDataset);
        QFETCH(bool, preparing);
        QFETCH(int, action);
        QFETCH(int, reason);
        QFETCH(int, newDuty);
        DeviceState device;
        device.totalBytes = total;
        device.availableBytes = available;
        device.thresholdBytes = threshold;
        device.lowMemory = lowMemory;
        device.thermalStatus = thermal;
        const mobile_rx::SafetyStep step = mobile_rx::safetyStep(device, duty, fullDataset, preparing);
        QCOMPARE(int(step.action), action);
        QCOMPARE(int(step.reason), reason);
        QCOMPARE(step.duty, newDuty);
    }

    // A tenth of the total, rounded down, but at least 512 MiB: 8 GiB gives 858993459 bytes, while
    // a tenth of 4 GiB would be only 409.6 MiB.
    void reserve()
    {
        QCOMPARE(mobile_rx::reserveFor(8 * gib), quint64(858993459));
        QCOMPARE(mobile_rx::reserveFor(4 * gib), 512 * mobile_rx::mib);
    }

    // The desktop sequence, with the newest of two requests built, and a
    // machine from its cache that hashes as the library's own test says.
    void lightCacheHashesRx0()
    {
        // The owner, the list and the flag are declared before the preparation, so they are
        // destroyed after it. Its callbacks hold references to them.
        QObject owner;
        QList<Report> reports;
        bool done = false;
        mobile_rx::Preparation preparation(
            &owner,
            [&](quint64 id, std::shared_ptr<mobile_rx::Resources> resources, QString text) {
                reports.append({id, -1, text, resources});
                done = true;
            },
            [&](quint64 id, int percent, QString text) { reports.append({id, percent, text, nullptr}); },
            mobile_rx::readDeviceState);
        // No event loop runs in this function between the two requests, so the second replaces the
        // first before any report can be handled here.
        preparation.request(1, QByteArrayLiteral("another key"), mobile_rx::Profile::Turbo, 2, 50, false, false);
        preparation.request(2, QByteArrayLiteral("test key 000"), mobile_rx::Profile::Turbo, 2, 50, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(done, 120000);

        QList<Report> ofSecond;
        for (const Report &report : reports) {
            // The first request may still report progress, but must not deliver resources: a miner
            // would get a cache for the wrong key.
            if (report.percent == -1)
                QCOMPARE(report.id, quint64(2));
            if (report.id == 2)
                ofSecond.append(report);
        }
        // Exactly 0 %, 100 % and then the ready report, in this order.
        QCOMPARE(ofSecond.size(), 3);
        QCOMPARE(ofSecond.at(0).percent, 0);
        QCOMPARE(ofSecond.at(0).text, QStringLiteral("Připravuji RandomX cache…"));
        QCOMPARE(ofSecond.at(1).percent, 100);
        QCOMPARE(ofSecond.at(1).text, QStringLiteral("RandomX je připraven."));
        const auto resources = ofSecond.at(2).resources;
        QVERIFY(resources);
        QVERIFY(ofSecond.at(2).text.isEmpty());
        // Turbo was asked for, yet the desktop plan stays light: a cache without dataset or JIT.
        QVERIFY(!resources->full);
        QVERIFY(!resources->jit);
        QVERIFY(!resources->dataset);
        QCOMPARE(resources->threads, 2);
        QCOMPARE(resources->duty, 50);

        // The caller owns the machine and destroys it. It works on the cache, so the resources
        // must stay alive until then.
        randomx_vm *vm = resources->createVm();
        QVERIFY(vm);
        // The library writes RANDOMX_HASH_SIZE bytes without checking the buffer, so it has to be
        // this long beforehand.
        QByteArray hash(RANDOMX_HASH_SIZE, '\0');
        const QByteArray input("This is a test");
        randomx_calculate_hash(vm, input.constData(), size_t(input.size()), hash.data());
        randomx_destroy_vm(vm);
        QCOMPARE(hash.toHex(), QByteArray("639183aae1bf4c9a35884cb46b09cad9175f04efd7684e7262a0ac1c2f0b4e3f"));
    }

    void reasonTexts()
    {
        QVERIFY(mobile_rx::reasonText(Reason::None).isEmpty());
        // 8 lies past the highest reason in the plan rows, 7; an unknown number gives an empty
        // text.
        QVERIFY(mobile_rx::reasonText(Reason(8)).isEmpty());
        QCOMPARE(mobile_rx::reasonText(Reason::NoReserve),
                 QStringLiteral("Pro RandomX nezbývá dost paměti s rezervou pro systém."));
    }
};

// Needs no display, but still provides the application object and event loop that
// QTRY_VERIFY_WITH_TIMEOUT waits on.
QTEST_GUILESS_MAIN(TstPreparation)

#include "tst_preparation.moc"
