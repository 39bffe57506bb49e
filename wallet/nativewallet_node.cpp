// The wallet core's side of the daemon facade: the own-node endpoint from the
// node host, the daemon reads of the payment and migration checks, and what
// a change of route does to the sync state.
#include "nativewallet.h"

#include <QTimer>

void NativeWallet::setLocalNodeEndpoint(const QString &endpoint)
{
    bridge.setLocalEndpoint(endpoint);
}

void NativeWallet::publicRead(const QString &method, const QJsonObject &params,
                              std::function<void(QJsonObject)> callback)
{
    const qint64 token = sessionToken;
    bridge.publicRead(method, params, [this, token, callback = std::move(callback)](const QJsonObject &reply) {
        if (token != sessionToken || address.isEmpty())
            return;
        callback(reply);
    });
}

void NativeWallet::onRequestServed(bool ownNode, bool fallback, qint64 atMs)
{
    const QString route = ownNode ? QStringLiteral("ownNode") : QStringLiteral("gateway");
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(atMs);
    // Once the own node has answered, every gateway answer is a fall back to
    // the gateway, whether the node failed the request or was withdrawn for a
    // while (as when it takes in a new round).
    const bool fellBack = !ownNode && (fallback || ownNodeAnswered);
    daemonRoute = route;
    daemonRouteAt = at;
    if (fellBack)
        gatewayFallbackAt = at;
    if (ownNode)
        ownNodeAnswered = true;
    Q_EMIT routeReported();
}

void NativeWallet::onRouteChanged()
{
    // Heights read from the other route say nothing about this one.
    networkHeight = -1;
    verifiedHeight = -1;
    refreshRequested = true;
    syncError = true;
    syncStatus = trStatus("Ověřuji spojení a stav peněženky…");
    Q_EMIT syncChanged();
    if (!isOpen())
        return;
    const qint64 token = sessionToken;
    QTimer::singleShot(0, this, [this, token] {
        if (token == sessionToken)
            pollSync();
    });
}
