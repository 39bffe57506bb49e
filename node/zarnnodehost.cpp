#include "zarnnodehost.h"

#include "zarnmainnet.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcNode, "zarn.node")

ZarnNodeHost::ZarnNodeHost(QObject *parent, const QString &baseDirectory)
    : QObject(parent)
    , baseDirectory(baseDirectory.isEmpty()
                        ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                        : baseDirectory)
{
    QSettings settings;
    runAtStartup = settings.value(QStringLiteral("node/runAtWalletStartup"), false).toBool();
    peerUrls = settings.value(QStringLiteral("node/peers"), defaultPeers()).toStringList();
    const int port = settings.value(QStringLiteral("node/peerListenPort"), 39480).toInt();
    peerListenPort = port >= 1024 && port <= 65535 ? port : 39480;
    sharePublicPeer = settings.value(QStringLiteral("node/sharePublicPeer"), false).toBool();
}

ZarnNodeHost::~ZarnNodeHost() = default;

QStringList ZarnNodeHost::defaultPeers()
{
    QStringList urls;
    for (const char *node : {"a", "b"}) {
        QUrl url(zarn_mainnet::peers);
        url.setQuery(QStringLiteral("node=") + QLatin1String(node));
        urls.append(url.toString());
    }
    return urls;
}

void ZarnNodeHost::setPeerState(bool ready, qlonglong localHeight, qlonglong target, int peers, const QString &status)
{
    networkReady = ready;
    height = localHeight;
    targetHeight = target;
    peerCount = peers;
    peerStatus = status;
    Q_EMIT changed();
}

void ZarnNodeHost::setListenState(int activePort, const QString &status)
{
    activeListenPort = activePort;
    listenStatus = status;
    Q_EMIT changed();
}

void ZarnNodeHost::startIfEnabled()
{
    qCDebug(lcNode) << "start-up: node";
    // The node daemon arrives with the own-node support; nothing to start yet.
}
