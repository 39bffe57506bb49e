// The update check against the localnet stand-in's release page over HTTPS,
// trusting only what the build trusts (the localnet profile's certificate).
// The stand-in runs on 127.0.0.1 on ports the system picks.
#include "common/zarnmainnet.h"
#include "walletupdates.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class TstWalletUpdatesLocalnet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping here skips every test of the class. The process is then never started, which
        // cleanupTestCase() allows for.
        if (zarn_mainnet::extraCaFile.isEmpty())
            QSKIP("a release build trusts no localnet certificate");
        QCoreApplication::setApplicationVersion(u"1.0.23"_s);
        QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
        QVERIFY(directory.isValid());
        // Errors of the daemon go straight to the test's own output, while its standard output
        // stays readable for the start-up line.
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No --tls-file: the stand-in serves the certificate that the build
        // names (the network file's tls_file).
        daemon.start(QStringLiteral(ZARN_SOURCE_DIR "/localnet/localnet-daemon"),
                     {u"--rpc-port"_s, u"0"_s, u"--gateway-port"_s, u"0"_s, u"--block-interval"_s, u"0"_s,
                      u"--state-dir"_s, directory.filePath(u"chain"_s), u"--release-version"_s, u"1.0.24"_s});
        // The ports are given as 0, so the real address is known only from the first line it
        // prints, a JSON object.
        QVERIFY2(QTest::qWaitFor([this] { return daemon.canReadLine(); }, 30000), "the daemon stand-in did not start");
        const QJsonObject started = QJsonDocument::fromJson(daemon.readLine()).object();
        releases = QUrl(started.value(u"releases"_s).toString());
        QCOMPARE(releases.scheme(), u"https"_s);
        QCOMPARE(releases.host(), u"127.0.0.1"_s);
        // Ties the test page to the path that the build itself uses.
        QCOMPARE(releases.path(), zarn_release::releasePage().path());
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        if (daemon.state() == QProcess::NotRunning)
            return;
        // Asks politely first and kills only after 5 seconds, so that no process is left behind.
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished(2000);
        }
    }

    void findsTheOfferedVersion()
    {
        WalletUpdates updates(releases);
        updates.checkNow();
        QVERIFY(QTest::qWaitFor([&updates] { return !updates.checking(); }, 20000));
        // Empty means success; a failed connection would have left an error text.
        QCOMPARE(updates.property("status").toString(), QString());
        QCOMPARE(updates.property("availableVersion").toString(), u"1.0.24"_s);
        updates.openDownload();
        QCOMPARE(recorder.opened,
                 QList<QUrl>({QUrl(zarn_release::originOf(releases)
                                   + u"/zarn/downloads/ZARN-Wallet-1.0.24-Linux-x86_64.AppImage"_s)}));
    }

private:
    // Declared before the process, so it is destroyed after it: the state directory is not removed
    // while the daemon may still write there.
    QTemporaryDir directory;
    QProcess daemon;
    QUrl releases;
    UrlRecorder recorder;
};

QTEST_MAIN(TstWalletUpdatesLocalnet)
#include "tst_walletupdateslocalnet.moc"
