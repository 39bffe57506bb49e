// RandomX preparation: the plan for every device state, and a real light
// cache whose machine gives the library's published rx/0 answer.
#include "randomxpreparation.h"

#include <QSignalSpy>
#include <QTest>

#include <randomx.h>

using mobile_rx::DeviceState;
using mobile_rx::Reason;

namespace {

constexpr quint64 gib = 1024 * mobile_rx::mib;

struct Report
{
    quint64 id;
    int percent; // -1 for ready
    QString text;
    std::shared_ptr<mobile_rx::Resources> resources;
};

} // namespace

class TstPreparation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("planThreads");
        QTest::addColumn<int>("planDuty");
        const quint64 m = mobile_rx::mib;
        QTest::newRow("desktop, any device") << false << 4 << 300 << 5 << true << 0ull << 0ull << 0ull << 3 << true
                                             << false << 0 << 256 << 10;
        QTest::newRow("turbo with room") << true << 4 << 4 << 80 << false << 8 * gib << 4 * gib << 512 * m << 0
                                         << true << true << 0 << 4 << 80;
        QTest::newRow("fast without room") << true << 3 << 2 << 80 << false << 6 * gib << 3 * gib << 256 * m << 0
                                           << true << false << 5 << 2 << 35;
        QTest::newRow("no reserve") << true << 0 << 1 << 50 << false << 4 * gib << 1 * gib << 256 * m << 0 << false
                                    << false << 3 << 1 << 35;
        QTest::newRow("overheating") << true << 4 << 2 << 80 << false << 8 * gib << 4 * gib << 512 * m << 3
                                     << false << false << 4 << 2 << 80;
        QTest::newRow("warm") << true << 4 << 2 << 80 << false << 8 * gib << 4 * gib << 512 * m << 2 << true
                              << false << 6 << 2 << 25;
        QTest::newRow("forced light") << true << 4 << 2 << 80 << true << 8 * gib << 4 * gib << 512 * m << 0 << true
                                      << false << 7 << 2 << 35;
        QTest::newRow("no memory figures") << true << 0 << 1 << 50 << false << 0ull << 0ull << 0ull << -1 << false
                                           << false << 1 << 1 << 50;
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
        const mobile_rx::Plan made = mobile_rx::plan(threads, duty, profile, forceLight, mobile, device);
        QCOMPARE(made.ok, ok);
        QCOMPARE(int(made.reason), reason);
        if (!ok)
            return;
        QCOMPARE(made.full, full);
        QCOMPARE(made.threads, planThreads);
        QCOMPARE(made.duty, planDuty);
        QCOMPARE(made.budgeted, mobile);
        const quint64 base = (full ? 2400 : 320) * mobile_rx::mib;
        QCOMPARE(made.requiredBytes, base + quint64(planThreads) * 2 * mobile_rx::mib);
    }

    void reserve()
    {
        QCOMPARE(mobile_rx::reserveFor(8 * gib), quint64(858993459));
        QCOMPARE(mobile_rx::reserveFor(4 * gib), 512 * mobile_rx::mib);
    }

    // The desktop sequence, with the newest of two requests built, and a
    // machine from its cache that hashes as the library's own test says.
    void lightCacheHashesRx0()
    {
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
        preparation.request(1, QByteArrayLiteral("another key"), mobile_rx::Profile::Turbo, 2, 50, false, false);
        preparation.request(2, QByteArrayLiteral("test key 000"), mobile_rx::Profile::Turbo, 2, 50, false, false);
        QTRY_VERIFY_WITH_TIMEOUT(done, 120000);

        QList<Report> ofSecond;
        for (const Report &report : reports) {
            if (report.percent == -1)
                QCOMPARE(report.id, quint64(2));
            if (report.id == 2)
                ofSecond.append(report);
        }
        QCOMPARE(ofSecond.size(), 3);
        QCOMPARE(ofSecond.at(0).percent, 0);
        QCOMPARE(ofSecond.at(0).text, QStringLiteral("Připravuji RandomX cache…"));
        QCOMPARE(ofSecond.at(1).percent, 100);
        QCOMPARE(ofSecond.at(1).text, QStringLiteral("RandomX je připraven."));
        const auto resources = ofSecond.at(2).resources;
        QVERIFY(resources);
        QVERIFY(ofSecond.at(2).text.isEmpty());
        QVERIFY(!resources->full);
        QVERIFY(!resources->jit);
        QVERIFY(!resources->dataset);
        QCOMPARE(resources->threads, 2);
        QCOMPARE(resources->duty, 50);

        randomx_vm *vm = resources->createVm();
        QVERIFY(vm);
        QByteArray hash(RANDOMX_HASH_SIZE, '\0');
        const QByteArray input("This is a test");
        randomx_calculate_hash(vm, input.constData(), size_t(input.size()), hash.data());
        randomx_destroy_vm(vm);
        QCOMPARE(hash.toHex(), QByteArray("639183aae1bf4c9a35884cb46b09cad9175f04efd7684e7262a0ac1c2f0b4e3f"));
    }

    void reasonTexts()
    {
        QVERIFY(mobile_rx::reasonText(Reason::None).isEmpty());
        QVERIFY(mobile_rx::reasonText(Reason(8)).isEmpty());
        QCOMPARE(mobile_rx::reasonText(Reason::NoReserve),
                 QStringLiteral("Pro RandomX nezbývá dost paměti s rezervou pro systém."));
    }
};

QTEST_GUILESS_MAIN(TstPreparation)

#include "tst_preparation.moc"
