// The wallet RPC child: its launch inside a private session directory, its
// login, and the JSON-RPC client through which every other part of the wallet
// core reaches it.
#include "common/stalelock.h"
#include "nativewallet.h"
#include "rpc/booksession.h"
#include "rpc/walletrpc.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTcpServer>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcWallet)

namespace {

// Polls of the login file, 100 ms apart: about 15 s for the child to come up.
constexpr int loginPollInterval = 100;
constexpr int loginPollLimit = 150;

} // namespace

void NativeWallet::start(std::function<void()> then)
{
    if (session && process.state() == QProcess::Running && !rpcPassword.isEmpty()) {
        then();
        return;
    }

    const QFileInfo program(engine());
    if (!program.isFile() || !program.isExecutable()) {
        // A package without the wallet RPC program, or with one that lost
        // its execute bit: the line names what to look for, and where.
        const bool missing = !program.exists();
        qCWarning(lcWallet).noquote() << "the wallet RPC program" << program.absoluteFilePath()
                                      << (missing ? "is missing" : "cannot be run");
        fail((missing ? trStatus("Místní jádro ZARN není dostupné: ve složce %2 chybí program %1.")
                      : trStatus("Místní jádro ZARN není dostupné: program %1 ve složce %2 nelze spustit."))
                 .arg(program.fileName())
                 .arg(QDir::toNativeSeparators(program.absolutePath())));
        return;
    }
    if (!QDir().mkpath(bookDirectory.absolutePath())) {
        fail(trStatus("Místní jádro ZARN není dostupné."));
        return;
    }
    QFile::setPermissions(
        bookDirectory.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const bool heldBefore = bookLock != nullptr;
    if (const StatusText refused = holdBook(); !refused.isEmpty()) {
        fail(refused);
        return;
    }
    // A start that fails from here on gives the book back, unless an earlier
    // start of this session holds it.
    auto failStart = [this, heldBefore](const StatusText &text) {
        if (!heldBefore)
            bookLock.reset();
        fail(text);
    };

    if (!bridge.start()) {
        failStart(trStatus("Místní spojení se nepodařilo otevřít."));
        return;
    }
    // The port is found by binding it briefly; the probe stays bound until
    // just before the child starts, so nothing else takes it meanwhile.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        failStart(trStatus("Místní spojení se nepodařilo otevřít."));
        return;
    }
    rpcPort = probe.serverPort();

    session = std::make_unique<QTemporaryDir>(
        bookDirectory.absoluteFilePath(zarn_booksession::sessionPrefix + QStringLiteral("XXXXXX")));
    if (!session->isValid()) {
        session.reset();
        failStart(trStatus("Soukromou relaci nelze vytvořit."));
        return;
    }

    process.setWorkingDirectory(session->path());
    process.setProgram(engine());
    process.setArguments(zarn_rpc::childArguments(bookDirectory.absolutePath(), rpcPort, bridge.serverPort()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString libraries = QCoreApplication::applicationDirPath() + QStringLiteral("/lib");
    const QString previous = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(
        QStringLiteral("LD_LIBRARY_PATH"), previous.isEmpty() ? libraries : libraries + QLatin1Char(':') + previous);
    process.setProcessEnvironment(environment);
    // The child ends with this program, however the program ends: a child
    // left running keeps the wallet file held, finishes requests of a
    // program that is gone and, ended later, writes its old copy of the
    // wallet over a newer one. The signal comes when the forking thread ends,
    // and this is the GUI thread. A parent that died before prctl() took
    // effect is caught by the parent check.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });

    probe.close();
    process.start(QIODevice::ReadWrite);

    auto *poll = new QTimer(this);
    poll->setInterval(loginPollInterval);
    const qint64 token = sessionToken;
    connect(poll, &QTimer::timeout, this, [this, poll, token, then = std::move(then), ticks = 0]() mutable {
        if (token != sessionToken) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        QByteArray bytes;
        if (session) {
            QFile file(QDir(session->path()).filePath(zarn_rpc::loginFileName(rpcPort)));
            if (file.open(QIODevice::ReadOnly))
                bytes = file.read(zarn_rpc::loginReadLimit);
        }
        if (std::optional<zarn_rpc::Login> login = zarn_rpc::takeLogin(bytes)) {
            rpcUser = login->user;
            rpcPassword = std::move(login->password); // moved, so no unwiped copy remains
            poll->stop();
            poll->deleteLater();
            then();
            return;
        }
        if (++ticks >= loginPollLimit || process.state() == QProcess::NotRunning) {
            poll->stop();
            poll->deleteLater();
            lock();
            fail(trStatus("Místní jádro ZARN se nepodařilo spustit."));
        }
    });
    poll->start();
}

int NativeWallet::callTimeout(const QString &method) const
{
    return zarn_rpc::transferTimeout(method);
}

StatusText NativeWallet::holdBook()
{
    if (bookLock)
        return {};
    auto held = std::make_unique<QLockFile>(bookDirectory.absoluteFilePath(zarn_booksession::lockFileName));
    if (!zarn_lock::takeLock(*held)) {
        if (held->error() != QLockFile::LockFailedError)
            return trStatus("Místní jádro ZARN není dostupné.");
        zarn_booksession::LockHolder holder;
        // Unreadable while its owner is still writing it: that program is
        // opening the book right now, and the plain sentence says so.
        if (!held->getLockInfo(&holder.pid, &holder.host, &holder.program))
            return trStatus("Tato peněženka je otevřená v jiném okně nebo programu.");
        qCWarning(lcWallet).noquote() << "the book is locked by" << holder.program << "process" << holder.pid << "on"
                                      << holder.host;
        return zarn_booksession::heldBookText(holder,
            QSysInfo::machineHostName(),
            QCoreApplication::applicationPid(),
            QDir::toNativeSeparators(held->fileName()));
    }
    // No live program of ours uses this book now: whatever children of a
    // program that is gone left here goes.
    if (!zarn_booksession::clearLeftovers(bookDirectory.absolutePath())) {
        qCWarning(lcWallet) << "a wallet RPC child of an ended program could not be ended";
        return trStatus("Tato peněženka je otevřená v jiném okně nebo programu.");
    }
    bookLock = std::move(held);
    return {};
}

void NativeWallet::call(const QString &method,
    const QJsonObject &params,
    ResultHandler onResult,
    FailureHandler onFailure,
    ErrorHandler onError,
    UnansweredHandler onUnanswered)
{
    const QJsonObject envelope {
        { QStringLiteral("id"), QStringLiteral("book") },
        { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
        { QStringLiteral("method"), method },
        { QStringLiteral("params"), params },
    };
    // The exchange sends the request at most once more, and only to answer
    // the child's login challenge; a lost connection fails the call. It is
    // read and parsed on the exchanges' thread: the transfers of a long
    // history are megabytes, which would hold the window for several frames.
    const qint64 token = sessionToken;
    rpcThread.send(rpcPort,
        QJsonDocument(envelope).toJson(QJsonDocument::Compact),
        rpcUser,
        rpcPassword,
        callTimeout(method),
        [this,
            token,
            method,
            onResult = std::move(onResult),
            onFailure = std::move(onFailure),
            onError = std::move(onError),
            onUnanswered = std::move(onUnanswered)](const RpcThread::Outcome &outcome) {
            if (token != sessionToken)
                return;
            const zarn_rpc::Reply &judged = outcome.reply;
            if (judged.accepted) {
                if (onResult)
                    onResult(judged.result);
                return;
            }
            qCDebug(lcWallet) << "wallet RPC" << method << "not accepted: HTTP" << outcome.status << outcome.error
                              << "code" << judged.code;
            if (onUnanswered && !judged.refused)
                onUnanswered();
            else if (onError)
                onError(judged.code);
            else if (onFailure)
                onFailure();
            else
                fail(trStatus("Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu."));
        });
}
