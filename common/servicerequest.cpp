/*
 * Prepares requests and puts an overall deadline on running replies. The two limits are set
 * separately: one on the request before it is sent, the other on the reply.
 */
#include "common/servicerequest.h"

#include "common/zarnmainnet.h"

#include <QNetworkReply>
#include <QTimer>

namespace zarn_services {

QNetworkRequest serviceRequest(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    zarn_mainnet::trustExtraCertificates(request);
    return request;
}

QNetworkReply *limitTotalTime(QNetworkReply *reply, int totalMs)
{
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    // A reply that ends in time may live on; stopping its timer spares it a pointless timeout.
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(totalMs);
    return reply;
}

} // namespace zarn_services
