#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Pure rules of the wallet RPC child's protocol: its login file, the
// acceptance of a JSON-RPC reply, the time-out of each method and the
// command line the child is started with.
namespace zarn_rpc {

// The login file, read at most this many bytes per attempt.
inline constexpr qint64 loginReadLimit = 512;

struct Login
{
    QString user;
    QString password;
};

// The child's login file name inside its working directory.
QString loginFileName(quint16 rpcPort);

// One line "user:password", trimmed; accepted only with exactly one colon,
// a non-empty user and a password of at least 12 bytes. The given bytes and
// every copy made here are overwritten with zeros before returning.
std::optional<Login> takeLogin(QByteArray &bytes);

struct Reply
{
    bool accepted = false;
    QJsonObject result; // the "result" object when accepted
    int code = 0; // the "error" object's code when not accepted; 0 when there is none
    // The child answered with an "error" object of its own: it got the
    // request and says it failed. Without one (a lost connection, a time-out,
    // an HTTP error, a body that is no answer) whether the child carried the
    // request out is not known.
    bool refused = false;
};

// A reply counts only when the transport reported no error, "result" is an
// object and there is no "error" member at all.
Reply judgeReply(bool transportOk, const QByteArray &body);

// Transfer time-out of a request in milliseconds: how long it may wait
// without any progress.
int transferTimeout(const QString &method);

// The child's command line. It carries no login option: the child makes up
// its own login and writes it into its working directory.
QStringList childArguments(const QString &walletDirectory, quint16 rpcPort, quint16 daemonPort);

} // namespace zarn_rpc
