/*
 * Holds the stateless rules for starting the child, reading its login, choosing time-outs and
 * judging replies. The functions share no state and can be called in any order, except that
 * takeLogin() uses up the bytes it is given.
 */
#include "rpc/walletrpc.h"

#include "common/secrets.h"

#include <QJsonDocument>
#include <QList>
#include <QProcess>

namespace zarn_rpc {

QString loginFileName(quint16 rpcPort)
{
    return QStringLiteral("monero-wallet-rpc.%1.login").arg(rpcPort);
}

std::optional<Login> takeLogin(QByteArray &bytes)
{
    QByteArray line = bytes.trimmed();
    zarn_secrets::wipe(bytes);
    QList<QByteArray> parts = line.split(':');
    zarn_secrets::wipe(line);

    std::optional<Login> login;
    // "user:a:b" splits into three parts and is refused. The bytes are gone even after a refusal,
    // so another attempt has to read the file again.
    if (parts.size() == 2 && !parts.at(0).isEmpty() && parts.at(1).size() >= 12)
        login = Login { QString::fromUtf8(parts.at(0)), QString::fromUtf8(parts.at(1)) };
    for (QByteArray &part : parts)
        zarn_secrets::wipe(part);
    return login;
}

Reply judgeReply(bool transportOk, const QByteArray &body)
{
    // A body that is not a JSON object gives an empty object here, which ends as neither accepted
    // nor refused, with code 0.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    Reply reply;
    const QJsonValue result = object.value(QLatin1String("result"));
    // Even "error": null blocks acceptance; as null is no object, refused then stays false too.
    if (transportOk && result.isObject() && !object.contains(QLatin1String("error"))) {
        reply.accepted = true;
        reply.result = result.toObject();
        return reply;
    }
    const QJsonValue error = object.value(QLatin1String("error"));
    reply.code = error.toObject().value(QLatin1String("code")).toInt();
    reply.refused = error.isObject();
    return reply;
}

int transferTimeout(const QString &method)
{
    // Names are matched exactly, case included; an unlisted method gets the 60 seconds at the end.
    if (method == QLatin1String("transfer_split") || method == QLatin1String("transfer"))
        return 600000;
    if (method == QLatin1String("refresh") || method == QLatin1String("rescan_blockchain")
        || method == QLatin1String("scan_tx"))
        return 180000;
    return 60000;
}

QStringList childArguments(const QString &walletDirectory, quint16 rpcPort, quint16 daemonPort)
{
    // Each element reaches the child as one argument, so a directory with spaces needs no quotes.
    // Both connections run unencrypted, over the loopback address only.
    return {
        QStringLiteral("--wallet-dir"),
        walletDirectory,
        QStringLiteral("--rpc-bind-ip"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("--rpc-bind-port"),
        QString::number(rpcPort),
        QStringLiteral("--daemon-address"),
        QStringLiteral("127.0.0.1:%1").arg(daemonPort),
        QStringLiteral("--rpc-ssl"),
        QStringLiteral("disabled"),
        QStringLiteral("--daemon-ssl"),
        QStringLiteral("disabled"),
        QStringLiteral("--allow-mismatched-daemon-version"),
        QStringLiteral("--log-file"),
        QProcess::nullDevice(),
        QStringLiteral("--log-level"),
        QStringLiteral("0"),
    };
}

} // namespace zarn_rpc
