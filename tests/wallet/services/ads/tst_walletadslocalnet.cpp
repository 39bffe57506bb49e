// The ad controller against the localnet catalog over HTTPS, trusting only
// what the build trusts: a campaign is found, and a catalog that trickles in
// a few bytes a second is given up on after the catalog's time limit.
#include "common/zarnmainnet.h"
#include "services/ads/walletads.h"
#include "wallet/localnetwork.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class TstWalletAdsLocalnet : public QObject
{
    Q_OBJECT

    QTemporaryDir directory;
    zarn_test::LocalNetwork network;

    void writeScenario(const QByteArray &json)
    {
        QFile file(directory.filePath(u"scenario.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    std::unique_ptr<WalletAds> allowedAds()
    {
        QSettings().clear();
        auto ads = std::make_unique<WalletAds>(
            network.service(u"ads"_s), [] { return QDateTime::currentSecsSinceEpoch(); });
        ads->setWalletOpen(true);
        return ads;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (zarn_mainnet::extraCaFile.isEmpty())
            QSKIP("a release build trusts no localnet certificate");
        QCoreApplication::setOrganizationName(u"ZARN-Test"_s);
        QCoreApplication::setApplicationName(u"walletadslocalnet"_s);
        QVERIFY(directory.isValid());
        qputenv("ZARN_LOCALNET_SCENARIO", directory.filePath(u"scenario.json"_s).toUtf8());
        QVERIFY(network.start(directory.filePath(u"chain"_s)));
        QCOMPARE(network.service(u"ads"_s).path(), QUrl(zarn_mainnet::adsCatalog).path());
    }

    void cleanup() { writeScenario("{}"); }

    void campaignIsFound()
    {
        const auto ads = allowedAds();
        ads->setEnabled(true);
        QVERIFY(QTest::qWaitFor([&ads] { return !ads->isLoading(); }, 15000));
        QCOMPARE(ads->statusText(), QString());
        QVERIFY(!ads->current().value(u"title"_s).toString().isEmpty());
    }

    void tricklingCatalogIsGivenUp()
    {
        // 4200 bytes at 20 a second: each byte restarts the transfer time-out,
        // and the whole catalog would take 210 s.
        writeScenario(R"({"ads": {"paths": {"ads-campaigns.json":
                         {"perform": true, "drip_bytes_per_second": 20, "pad_to": 4200}}}})");
        const auto ads = allowedAds();
        QElapsedTimer clock;
        clock.start();
        ads->setEnabled(true);
        QVERIFY(ads->isLoading());
        QVERIFY(QTest::qWaitFor([&ads] { return !ads->isLoading(); }, 40000));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ads->statusText(), u"Katalog reklam ZARN teď není dostupný."_s);
        QVERIFY(ads->current().isEmpty());
    }
};

QTEST_MAIN(TstWalletAdsLocalnet)
#include "tst_walletadslocalnet.moc"
