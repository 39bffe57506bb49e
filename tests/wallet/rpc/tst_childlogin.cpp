#include "nativewallet.h"
#include "rpc/walletrpc.h"
#include "wallet/localchild.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The launch and login of the wallet RPC child, with small shell programs in
// its place. This test is built into a folder of its own, so the program
// beside it is whatever the test writes there.
class TstChildLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The program beside the test, as a release build finds it, rather than
    // the localnet stand-in that the tests' environment names.
    void initTestCase() { qunsetenv("ZARN_WALLET_RPC"); }
    void init();
    void cleanup();

    void programMissing();
    void programNotExecutable();
    void loginAccepted();
    void loginNeverValid();
    void exitBeforeLogin();

private:
    bool writeEngine(const QByteArray &script, bool executable = true);
    QString status(const NativeWallet &wallet) const { return wallet.property("status").toString(); }

    QTemporaryDir scratch;
    QString book;
    int run = 0;
};

bool TstChildLogin::writeEngine(const QByteArray &script, bool executable)
{
    QFile file(QCoreApplication::applicationDirPath() + u"/zarn-wallet-rpc"_s);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script) != script.size())
        return false;
    file.close();
    return file.setPermissions(
        executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner : QFile::ReadOwner | QFile::WriteOwner);
}

void TstChildLogin::init()
{
    QVERIFY(scratch.isValid());
    book = scratch.filePath(u"book-%1"_s.arg(++run));
    QFile::remove(QCoreApplication::applicationDirPath() + u"/zarn-wallet-rpc"_s);
}

void TstChildLogin::cleanup()
{
    QTRY_VERIFY(zarn_test::childProcesses(book).isEmpty());
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
}

// A package without the wallet RPC program says which program is missing
// and where it was looked for, on the page and on standard error.
void TstChildLogin::programMissing()
{
    const QString folder = QCoreApplication::applicationDirPath();
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(u"the wallet RPC program %1/zarn-wallet-rpc is missing"_s.arg(folder)));
    zarn_test::OfflineWallet wallet(book);
    bool started = false;
    wallet.start([&] { started = true; });
    QCOMPARE(
        status(wallet), u"Místní jádro ZARN není dostupné: ve složce %1 chybí program zarn-wallet-rpc."_s.arg(folder));
    QVERIFY(!started);
}

void TstChildLogin::programNotExecutable()
{
    QVERIFY(writeEngine("#!/bin/sh\nexec sleep 60\n", false));
    const QString folder = QCoreApplication::applicationDirPath();
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(u"the wallet RPC program %1/zarn-wallet-rpc cannot be run"_s.arg(folder)));
    zarn_test::OfflineWallet wallet(book);
    bool started = false;
    wallet.start([&] { started = true; });
    QCOMPARE(status(wallet),
        u"Místní jádro ZARN není dostupné: program zarn-wallet-rpc ve složce %1 nelze spustit."_s.arg(folder));
    QVERIFY(!started);
}

void TstChildLogin::loginAccepted()
{
    // A password of exactly 12 bytes is enough. The program reports what it
    // was given into the book directory, above its working directory.
    QVERIFY(writeEngine("#!/bin/sh\n"
                        "printf '%s\\n' \"$@\" > ../arguments.txt\n"
                        "printf '%s' \"$LD_LIBRARY_PATH\" > ../libraries.txt\n"
                        "pwd > ../directory.txt\n"
                        "printf 'user:abcdefghijkl\\n' > \"monero-wallet-rpc.$6.login\"\n"
                        "exec sleep 60\n"));
    qputenv("LD_LIBRARY_PATH", "/opt/earlier");
    zarn_test::OfflineWallet wallet(book);
    int started = 0;
    wallet.start([&] { ++started; });
    qunsetenv("LD_LIBRARY_PATH");
    QTRY_COMPARE_WITH_TIMEOUT(started, 1, 10000);
    QVERIFY(status(wallet).isEmpty());

    auto read = [this](const QString &name) {
        QFile file(QDir(book).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    };
    const QStringList arguments = read(u"arguments.txt"_s).split(u'\n');
    QCOMPARE(arguments.size(), 17);
    QCOMPARE(arguments,
        zarn_rpc::childArguments(
            QFileInfo(book).absoluteFilePath(), arguments.at(5).toUShort(), arguments.at(7).mid(10).toUShort()));
    QCOMPARE(read(u"libraries.txt"_s), QCoreApplication::applicationDirPath() + u"/lib:/opt/earlier"_s);
    const QStringList sessions = zarn_test::sessionDirectories(book);
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(read(u"directory.txt"_s), QFileInfo(QDir(book).filePath(sessions.first())).canonicalFilePath());

    wallet.lock();
}

void TstChildLogin::loginNeverValid()
{
    // Three parts are never a login: after 150 polls (about 15 s) the start
    // gives up, and the child that never logged in is ended.
    QVERIFY(writeEngine("#!/bin/sh\n"
                        "printf 'user:abcdefghijkl:more' > \"monero-wallet-rpc.$6.login\"\n"
                        "exec sleep 60\n"));
    zarn_test::OfflineWallet wallet(book);
    bool started = false;
    wallet.start([&] { started = true; });
    QTRY_VERIFY_WITH_TIMEOUT(!zarn_test::childProcesses(book).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!status(wallet).isEmpty(), 25000);
    QCOMPARE(status(wallet), u"Místní jádro ZARN se nepodařilo spustit."_s);
    QVERIFY(!started);
}

void TstChildLogin::exitBeforeLogin()
{
    // A program that refuses its arguments ends at once: the start failed;
    // the engine never ran, so it cannot have stopped.
    QVERIFY(writeEngine("#!/bin/sh\n"
                        "echo 'unknown option' >&2\n"
                        "exit 2\n"));
    zarn_test::OfflineWallet wallet(book);
    bool started = false;
    wallet.start([&] { started = true; });
    QTRY_VERIFY_WITH_TIMEOUT(!status(wallet).isEmpty(), 10000);
    QCOMPARE(status(wallet), u"Místní jádro ZARN se nepodařilo spustit."_s);
    QVERIFY(!started);
    QVERIFY(!wallet.isBusy());
}

QTEST_MAIN(TstChildLogin)
#include "tst_childlogin.moc"
