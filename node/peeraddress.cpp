/*
 * Filters URL text without any name lookup: localEndpoint takes or refuses one endpoint, while
 * peerUrls drops unfit entries and keeps the others; both use QUrl only for checking and return
 * the text itself, not a normalised form.
 */
#include "peeraddress.h"

#include <QHostAddress>
#include <QUrl>

namespace zarn_peer {

QString localEndpoint(const QString &text)
{
    // QUrl lowers the scheme; the text itself must carry it in lower case.
    if (!text.startsWith(QLatin1String("http:")))
        return {};
    const QUrl url(text, QUrl::StrictMode);
    // port() is -1 when none is given, so this also demands an explicit port.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || url.port() <= 0)
        return {};
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return {};
    QHostAddress host;
    if (!host.setAddress(url.host()) || !host.isLoopback())
        return {};
    return text;
}

QStringList peerUrls(const QStringList &urls)
{
    QStringList kept;
    for (const QString &entry : urls) {
        const QString text = entry.trimmed();
        if (text.size() > peerUrlLimit)
            continue;
        const QUrl url(text, QUrl::StrictMode);
        // A missing port reads as 80 and passes; an explicit 0 fails.
        if (!url.isValid() || (!text.startsWith(QLatin1String("http:")) && !text.startsWith(QLatin1String("https:")))
            || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment() || url.port(80) <= 0)
            continue;
        if (kept.contains(text) || kept.size() >= maximumPeers)
            continue;
        kept.append(text);
    }
    return kept;
}

} // namespace zarn_peer
