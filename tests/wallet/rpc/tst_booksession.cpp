#include "nativewallet.h"
#include "rpc/booksession.h"
#include "rpc/walletrpc.h"
#include "wallet/localchild.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString password = u"12345678"_s;
const QString unlocked = u"Peněženka je odemčená."_s;
const QString openElsewhere = u"Tato peněženka je otevřená v jiném okně nebo programu."_s;

// The refusal when another wallet object of this program holds the book.
QString heldByThisProgram()
{
    return openElsewhere
        + u" Drží ji jiné okno tohoto programu (proces %1); zamkni v něm peněženku a zkus to znovu."_s.arg(
            QCoreApplication::applicationPid());
}

// The refusal when another program on this host holds the book.
QString heldHere(const QString &program, qint64 pid)
{
    return openElsewhere
        + u" Drží ji program %1 (proces %2) na tomto počítači; zamkni v něm peněženku nebo ho zavři a zkus to znovu."_s
              .arg(program)
              .arg(pid);
}

// The parent process id of a process, -1 when it is gone.
qint64 parentOf(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// Gone, or a zombie: it runs no more and holds nothing.
bool ended(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

// One program and one wallet object per book at a time, and what a program
// that is gone left in the book: its wallet RPC child and its session
// folders. Against the localnet stand-in, with a second program
// (walletholder) that holds a book open until it is killed.
class TstBookSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void secondWalletRefused();
    void killedProgram();
    void leftoverChildEnded();
    void staleSessionsRemoved();
    void lockFileOwner_data();
    void lockFileOwner();
    void heldBookText_data();
    void heldBookText();
    void otherHostsLock();

private:
    static QString status(const NativeWallet &wallet) { return wallet.property("status").toString(); }
    bool unlock(NativeWallet &wallet);
    // Calls the wallet RPC child on `port` with the login in `session`.
    std::optional<QJsonObject> callChild(
        quint16 port, const QString &session, const QString &method, const QJsonObject &params);

    QTemporaryDir scratch;
    QString templateBook;
    QString book;
    QString scenario;
    QString log;
    int run = 0;
};

bool TstBookSession::unlock(NativeWallet &wallet)
{
    wallet.access(password);
    return QTest::qWaitFor([&] { return !wallet.isBusy(); }, 20000) && wallet.isOpen();
}


std::optional<QJsonObject> TstBookSession::callChild(
    quint16 port, const QString &session, const QString &method, const QJsonObject &params)
{
    QFile file(QDir(session).filePath(zarn_rpc::loginFileName(port)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    const std::optional<zarn_rpc::Login> login = zarn_rpc::takeLogin(bytes);
    if (!login)
        return std::nullopt;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    connect(&network, &QNetworkAccessManager::authenticationRequired, this, [&](QNetworkReply *, QAuthenticator *a) {
        a->setUser(login->user);
        a->setPassword(login->password);
    });
    QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/json_rpc"_s.arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const QJsonObject envelope {
        { u"id"_s, u"test"_s }, { u"jsonrpc"_s, u"2.0"_s }, { u"method"_s, method }, { u"params"_s, params }
    };
    QNetworkReply *reply = network.post(request, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000))
        return std::nullopt;
    reply->deleteLater();
    const zarn_rpc::Reply judged = zarn_rpc::judgeReply(reply->error() == QNetworkReply::NoError, reply->readAll());
    return judged.accepted ? std::optional<QJsonObject>(judged.result) : std::nullopt;
}

void TstBookSession::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(scratch.isValid());
    zarn_test::useControlFiles(scratch.path(), scenario, log);
    QVERIFY(zarn_test::writeScenario(scenario, {}));

    templateBook = scratch.filePath(u"template"_s);
    zarn_test::OfflineWallet wallet(templateBook);
    QVERIFY(unlock(wallet));
    wallet.lock();
    QVERIFY(!QFileInfo::exists(QDir(templateBook).filePath(zarn_booksession::lockFileName)));
}

void TstBookSession::init()
{
    book = scratch.filePath(u"book-%1"_s.arg(++run));
    QVERIFY(zarn_test::copyBook(templateBook, book));
}

void TstBookSession::cleanup()
{
    QTRY_VERIFY(zarn_test::childProcesses(book).isEmpty());
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
}

// A second wallet object on the open book is refused with a plain text and
// starts nothing; the first one goes on. Once the first is locked, the
// second opens the book.
void TstBookSession::secondWalletRefused()
{
    zarn_test::OfflineWallet first(book);
    QVERIFY(unlock(first));
    const QStringList sessions = zarn_test::sessionDirectories(book);
    const QList<qint64> children = zarn_test::childProcesses(book);
    QCOMPARE(children.size(), 1);

    zarn_test::OfflineWallet second(book);
    QVERIFY(!unlock(second));
    QCOMPARE(status(second), heldByThisProgram());
    QVERIFY(!second.isBusy());
    QCOMPARE(zarn_test::childProcesses(book), children);
    QCOMPARE(zarn_test::sessionDirectories(book), sessions);

    bool answered = false;
    first.call(u"get_version"_s, {}, [&](const QJsonObject &) { answered = true; });
    QTRY_VERIFY(answered);
    QVERIFY(first.isOpen());

    first.lock();
    QVERIFY(!QFileInfo::exists(QDir(book).filePath(zarn_booksession::lockFileName)));
    QVERIFY(unlock(second));
    QCOMPARE(status(second), unlocked);
}

// A program that holds the book keeps it while it lives, and its child
// ends with it when it is killed; the next program then opens the book
// with the right password, and what the killed one left is gone.
void TstBookSession::killedProgram()
{
    QProcess holder;
    holder.setProgram(QCoreApplication::applicationDirPath() + u"/walletholder"_s);
    holder.setArguments({ book, password });
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start();
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine() || holder.state() != QProcess::Running, 30000);
    QCOMPARE(holder.readLine().trimmed(), QByteArray("open"));
    const QList<qint64> children = zarn_test::childProcesses(book);
    QCOMPARE(children.size(), 1);
    // The program's own child, not a grandchild behind a launcher that
    // would outlive it.
    QCOMPARE(parentOf(children.first()), holder.processId());
    const QStringList sessions = zarn_test::sessionDirectories(book);
    QCOMPARE(sessions.size(), 1);
    const auto reap = qScopeGuard([child = children.first()] {
        if (!ended(child))
            ::kill(pid_t(child), SIGKILL);
    });

    // Another program is refused while the holder lives; its session stays.
    {
        zarn_test::OfflineWallet other(book);
        QVERIFY(!unlock(other));
        QCOMPARE(status(other), heldHere(u"walletholder"_s, holder.processId()));
        QCOMPARE(zarn_test::childProcesses(book), children);
        QCOMPARE(zarn_test::sessionDirectories(book), sessions);
    }

    QCOMPARE(::kill(pid_t(holder.processId()), SIGKILL), 0);
    QVERIFY(holder.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(ended(children.first()), 5000);
    // The killed program could not clean up after itself.
    QVERIFY(QFileInfo::exists(QDir(book).filePath(zarn_booksession::lockFileName)));
    QCOMPARE(zarn_test::sessionDirectories(book), sessions);

    zarn_test::OfflineWallet next(book);
    QVERIFY(unlock(next));
    QCOMPARE(status(next), unlocked);
    const QStringList now = zarn_test::sessionDirectories(book);
    QCOMPARE(now.size(), 1);
    QVERIFY(now.first() != sessions.first());
}

// A child left behind by a program that is gone (started here by hand, in a
// session folder of the book) still holds the wallet; the unlock ends it and
// opens the wallet, and never says the password is wrong.
void TstBookSession::leftoverChildEnded()
{
    const QString session = QDir(book).filePath(u".session-left0"_s);
    QVERIFY(QDir().mkpath(session));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    qint64 pid = 0;
    QVERIFY(QProcess::startDetached(qEnvironmentVariable("ZARN_WALLET_RPC"),
        zarn_rpc::childArguments(QFileInfo(book).absoluteFilePath(), port, 9),
        session,
        &pid));
    // Whatever happens below, the test leaves no process behind.
    const auto reap = qScopeGuard([pid] {
        if (!ended(pid))
            ::kill(pid_t(pid), SIGKILL);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(session).filePath(zarn_rpc::loginFileName(port))), 20000);
    QVERIFY(callChild(port, session, u"open_wallet"_s, { { u"filename"_s, u"zarn"_s }, { u"password"_s, password } }));
    QCOMPARE(zarn_booksession::leftoverChildren(book), QList<qint64> { pid });

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet));
    QCOMPARE(status(wallet), unlocked);
    QVERIFY(ended(pid));
    QVERIFY(!QFileInfo::exists(session));
    QCOMPARE(zarn_test::childProcesses(book).size(), 1);
}

// Session folders of children that are gone pile up no more: the next
// unlock removes them, login files and all; anything that only looks like
// one (a symbolic link) is left alone, and so is what it points to.
void TstBookSession::staleSessionsRemoved()
{
    const QDir dir(book);
    QVERIFY(dir.mkpath(u".session-old001"_s));
    QVERIFY(dir.mkpath(u".session-old002/nested"_s));
    QFile login(dir.filePath(u".session-old001/"_s + zarn_rpc::loginFileName(4242)));
    QVERIFY(login.open(QIODevice::WriteOnly));
    login.write("zarn:abcdefghijklmnop\n");
    login.close();
    const QString outside = scratch.filePath(u"outside-%1"_s.arg(run));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QFile(outside + u"/keep"_s).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(outside, dir.filePath(u".session-link"_s)));
    // The lock file of a program that is gone.
    QFile stale(dir.filePath(zarn_booksession::lockFileName));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("999999999\nzarn-wallet\n\n");
    stale.close();

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet));
    QCOMPARE(status(wallet), unlocked);
    QVERIFY(!QFileInfo::exists(dir.filePath(u".session-old001"_s)));
    QVERIFY(!QFileInfo::exists(dir.filePath(u".session-old002"_s)));
    QCOMPARE(zarn_booksession::sessionFolders(book).size(), 1); // the live session
    QVERIFY(QFileInfo(dir.filePath(u".session-link"_s)).isSymLink());
    QVERIFY(QFileInfo::exists(outside + u"/keep"_s));
    wallet.lock();
    QVERIFY(QFile::remove(dir.filePath(u".session-link"_s)));
}

void TstBookSession::lockFileOwner_data()
{
    QTest::addColumn<QByteArray>("content"); // of the book's lock file left behind
    QTest::addColumn<bool>("natively"); // a program holds the file's native lock (it is writing its id now)
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("refusal"); // when it does not open

    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + "\n\n";
    QTest::newRow("empty: killed before writing its id") << QByteArray() << false << true << QString();
    QTest::newRow("no process id") << "\nzarn-wallet\n\n"_ba << false << true << QString();
    QTest::newRow("not a number") << "x1\n"_ba << false << true << QString();
    QTest::newRow("process id 0") << "0\nzarn-wallet\n\n"_ba << false << true << QString();
    QTest::newRow("empty, being written") << QByteArray() << true << false << openElsewhere;
    QTest::newRow("a living owner") << self << false << false << heldByThisProgram();
}

// A program killed after creating the book's lock file and before writing
// its id into it leaves a file that names nobody: the book opens after it.
// A file that a program is writing at this moment, and a living owner's,
// keep the book closed.
void TstBookSession::lockFileOwner()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, natively);
    QFETCH(bool, opens);
    QFETCH(QString, refusal);

    const QString path = QDir(book).filePath(zarn_booksession::lockFileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.flush();
    int writer = -1;
    if (natively) {
        writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);
    }
    file.close();
    const auto release = qScopeGuard([writer] {
        if (writer >= 0)
            ::close(writer);
    });

    zarn_test::OfflineWallet wallet(book);
    if (opens) {
        QVERIFY(unlock(wallet));
        QCOMPARE(status(wallet), unlocked);
        wallet.lock();
        QVERIFY(!QFileInfo::exists(path));
    } else {
        wallet.access(password);
        QTRY_VERIFY_WITH_TIMEOUT(!wallet.isBusy(), 20000);
        QCOMPARE(status(wallet), refusal);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(QFile::remove(path));
    }
}

void TstBookSession::heldBookText_data()
{
    QTest::addColumn<QString>("host"); // in the lock file
    QTest::addColumn<qint64>("pid"); // in the lock file
    QTest::addColumn<QString>("text");

    const QString elsewhere = openElsewhere
        + u" Drží ji program zarn-wallet (proces %1) na počítači pc-kuchyne. Zavři ho tam; pokud ten počítač už "
          "neběží, smaž soubor /mnt/sdilene/kniha/.zarn-book.lock a zkus to znovu."_s;
    QTest::newRow("another host") << u"pc-kuchyne"_s << qint64(4242) << elsewhere.arg(4242);
    QTest::newRow("another host, this process id") << u"pc-kuchyne"_s << qint64(100) << elsewhere.arg(100);
    QTest::newRow("this host") << u"pracovna"_s << qint64(4242) << heldHere(u"zarn-wallet"_s, 4242);
    QTest::newRow("no host named") << QString() << qint64(4242) << heldHere(u"zarn-wallet"_s, 4242);
    QTest::newRow("this process") << u"pracovna"_s << qint64(100)
                                  << openElsewhere
            + u" Drží ji jiné okno tohoto programu (proces 100); zamkni v něm peněženku a zkus to znovu."_s;
}

// Every refusal starts with the same sentence and names the holder and the
// way out; only another host's lock names the file to remove.
void TstBookSession::heldBookText()
{
    QFETCH(QString, host);
    QFETCH(qint64, pid);
    QFETCH(QString, text);
    const zarn_booksession::LockHolder holder { pid, u"zarn-wallet"_s, host };
    QCOMPARE(
        zarn_booksession::heldBookText(holder, u"pracovna"_s, 100, u"/mnt/sdilene/kniha/.zarn-book.lock"_s).toString(),
        text);
}

// A book on a shared folder, locked by a program on another host: this host
// cannot see whether that program lives, so the lock stays and the refusal
// names the host, the program and the file; once the user removed the file
// (that host being off), the book opens.
void TstBookSession::otherHostsLock()
{
    const QString path = QDir(book).filePath(zarn_booksession::lockFileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("4242\nzarn-wallet\npc-kuchyne.invalid\n\n");
    file.close();

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(!unlock(wallet));
    QCOMPARE(status(wallet),
        openElsewhere
            + u" Drží ji program zarn-wallet (proces 4242) na počítači pc-kuchyne.invalid. Zavři ho tam; pokud ten "
              "počítač už neběží, smaž soubor %1 a zkus to znovu."_s.arg(QDir::toNativeSeparators(path)));
    QVERIFY(!wallet.isBusy());
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(zarn_test::childProcesses(book).isEmpty());
    // Asked again, the lock is still not broken.
    QVERIFY(!unlock(wallet));
    QVERIFY(QFileInfo::exists(path));

    QVERIFY(QFile::remove(path));
    QVERIFY(unlock(wallet));
    QCOMPARE(status(wallet), unlocked);
}

QTEST_MAIN(TstBookSession)
#include "tst_booksession.moc"
