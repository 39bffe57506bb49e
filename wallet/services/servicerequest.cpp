#include "servicerequest.h"

#include "zarnmainnet.h"

#include <QSslConfiguration>

namespace zarn_services {

QNetworkRequest serviceRequest(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    if (url.scheme() != QLatin1String("https") || zarn_mainnet::extraCaFile.isEmpty())
        return request;
    // Read until found: the localnet stand-in may make the file after the
    // program started. Naming any CA turns off the on-demand loading of the
    // system's, so they are named too.
    static QList<QSslCertificate> trusted;
    if (trusted.isEmpty()) {
        const QList<QSslCertificate> extra = zarn_mainnet::extraCertificates();
        if (!extra.isEmpty())
            trusted = QSslConfiguration::systemCaCertificates() + extra;
    }
    if (!trusted.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(trusted);
        request.setSslConfiguration(tls);
    }
    return request;
}

} // namespace zarn_services
