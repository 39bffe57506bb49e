#include "nodebridge.h"

#include "zarnmainnet.h"

#include <QNetworkProxy>

NodeBridge::NodeBridge(QObject *parent)
    : QTcpServer(parent)
    , gatewayUrl(zarn_mainnet::gateway)
{
    localNetwork.setProxy(QNetworkProxy::NoProxy);
}

NodeBridge::~NodeBridge() = default;

void NodeBridge::setLocalEndpoint(const QString &) { }

void NodeBridge::post(const QString &, const QByteArray &, qint64, std::function<void(QByteArray)> callback, bool)
{
    callback({});
}

void NodeBridge::publicRead(const QString &, const QJsonObject &, std::function<void(QJsonObject)> callback)
{
    callback({});
}

void NodeBridge::blockCount(std::function<void(qint64)> callback)
{
    callback(-1);
}

bool NodeBridge::start()
{
    return isListening() || listen(QHostAddress::LocalHost, 0);
}

void NodeBridge::stop()
{
    close();
}
