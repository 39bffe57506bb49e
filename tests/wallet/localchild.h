#pragma once

// Helpers for the tests that run NativeWallet against the localnet wallet RPC
// stand-in (build/localnet/bin/zarn-wallet-rpc, named by ZARN_WALLET_RPC in
// every test's environment).

#include "nativewallet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include <unistd.h>

namespace zarn_test {

// A wallet for the tests that run the stand-in without a localnet of their
// own: it reaches no operator service. The build's gateway and inbox are
// the localnet services' fixed port, where another test's localnet may be
// answering at that moment: sync passes through it, and a quiet inbox
// registration that takes the busy flag and clears the status, would come
// and go with that test, and its request log would hold this test's
// requests.
//
// With no route there is no chain height, and a new wallet is made only with
// one: this wallet knows a height as a wallet with a network would (the
// stand-in, with no daemon, scans whatever chain it has from block 0).
class OfflineWallet : public NativeWallet
{
public:
    explicit OfflineWallet(const QString &book)
        : NativeWallet(book)
    {
        setVoiceEndpoint(QUrl());
        dropGateway();
    }

    qint64 knownHeight = 1;

    void chainHeight(std::function<void(qint64)> then) override
    {
        const qint64 token = currentSessionToken();
        const qint64 height = knownHeight;
        QTimer::singleShot(0, this, [this, token, height, then = std::move(then)] {
            if (token == currentSessionToken())
                then(height);
        });
    }
};

inline bool standInPresent()
{
    return QFileInfo(qEnvironmentVariable("ZARN_WALLET_RPC")).isExecutable();
}

// The ".session-*" directories inside a book directory.
inline QStringList sessionDirectories(const QString &book)
{
    return QDir(book).entryList({ QStringLiteral(".session-*") }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

inline QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    return size > 0 ? QFile::decodeName(QByteArray(buffer, size)) : QString();
}

// Processes (not yet reaped zombies included) whose working directory is or
// was a session directory of the book: the wallet RPC children.
inline QList<qint64> childProcesses(const QString &book)
{
    const QString prefix = QFileInfo(book).canonicalFilePath() + QStringLiteral("/.session-");
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && linkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)).startsWith(prefix))
            found.append(pid);
    }
    return found;
}

inline QStringList commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    const QList<QByteArray> parts = file.readAll().split('\0');
    for (const QByteArray &part : parts)
        arguments.append(QString::fromLocal8Bit(part));
    if (!arguments.isEmpty() && arguments.constLast().isEmpty())
        arguments.removeLast();
    return arguments;
}

inline bool processGone(qint64 pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Faults for the stand-in, read again whenever the file changes. The file is
// replaced (not rewritten in place) so that the change is always seen.
// Copies the files of a prepared book into `book`; true when the copy holds
// a wallet keys file.
inline bool copyBook(const QString &templateBook, const QString &book)
{
    if (!QDir().mkpath(book))
        return false;
    const QStringList files = QDir(templateBook).entryList(QDir::Files);
    for (const QString &name : files) {
        if (!QFile::copy(QDir(templateBook).filePath(name), QDir(book).filePath(name)))
            return false;
    }
    return QFile::exists(QDir(book).filePath(QStringLiteral("zarn.keys")));
}

// Points the stand-in at a scenario file and a request log in `folder`, for
// every child started from now on; fills in their paths.
inline void useControlFiles(const QString &folder, QString &scenarioPath, QString &logPath)
{
    scenarioPath = QDir(folder).filePath(QStringLiteral("scenario.json"));
    logPath = QDir(folder).filePath(QStringLiteral("requests.log"));
    qputenv("ZARN_LOCALNET_SCENARIO", QFile::encodeName(scenarioPath));
    qputenv("ZARN_LOCALNET_LOG", QFile::encodeName(logPath));
}

inline bool writeScenario(const QString &path, const QJsonObject &scenario)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
    return file.commit();
}

inline QJsonObject walletRule(const QString &method, const QJsonObject &rule)
{
    return { { QStringLiteral("wallet"),
        QJsonObject { { QStringLiteral("methods"), QJsonObject { { method, rule } } } } } };
}

// The stand-in's request log: one JSON object per request.
inline QList<QJsonObject> requests(const QString &logPath, const QString &method = QString())
{
    QList<QJsonObject> found;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (!entry.isEmpty() && (method.isEmpty() || entry.value(QStringLiteral("method")).toString() == method))
            found.append(entry);
    }
    return found;
}

} // namespace zarn_test
