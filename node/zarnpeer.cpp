#include "zarnpeer.h"

#include <QUrl>

ZarnPeer::ZarnPeer(QObject *parent)
    : QObject(parent)
{
}

ZarnPeer::~ZarnPeer() = default;

void ZarnPeer::setPeers(const QStringList &urls)
{
    QStringList kept;
    for (const QString &url : urls) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty() || kept.contains(url))
            continue;
        kept.append(url);
        if (kept.size() == maximumPeers)
            break;
    }
    peerUrls = kept;
}

void ZarnPeer::setListenPort(int listenPort)
{
    if (listenPort >= 1 && listenPort <= 65535)
        port = listenPort;
}

void ZarnPeer::setShareEnabled(bool enabled)
{
    share = enabled;
}

void ZarnPeer::setLocalEndpoint(const QString &text)
{
    if (text.isEmpty()) {
        endpoint.clear();
        return;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") && url.port() > 0
        && (url.path().isEmpty() || url.path() == QLatin1String("/")))
        endpoint = text;
}

void ZarnPeer::requestRelay()
{
    // The pool relay arrives with the peer network; nothing to relay yet.
}
