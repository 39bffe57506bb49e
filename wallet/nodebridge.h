#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QUrl>

#include <functional>

// The wallet's loopback daemon facade. The wallet RPC child uses it as its
// daemon; every request leaves through post(), to the verified own node or to
// the operator's gateway.
class NodeBridge : public QTcpServer
{
    Q_OBJECT
public:
    explicit NodeBridge(QObject *parent = nullptr);
    ~NodeBridge() override;

    void setLocalEndpoint(const QString &endpoint);
    void post(const QString &path, const QByteArray &body, qint64 limit, std::function<void(QByteArray)> callback,
              bool viaGateway = false);
    void publicRead(const QString &method, const QJsonObject &params, std::function<void(QJsonObject)> callback);
    void blockCount(std::function<void(qint64)> callback);
    bool start();
    void stop();

Q_SIGNALS:
    void routeChanged();
    void localTransactionQueued();

private:
    QNetworkAccessManager gatewayNetwork;
    QNetworkAccessManager localNetwork;
    QUrl activeEndpoint;
    QUrl candidateEndpoint;
    QUrl gatewayUrl;
    quint64 routeGeneration = 0;
};
