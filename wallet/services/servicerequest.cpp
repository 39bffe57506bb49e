/*
 * Gives service requests their redirect, timeout and certificate settings in one place.
 */
#include "servicerequest.h"

#include "zarnmainnet.h"


namespace zarn_services {

QNetworkRequest serviceRequest(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    // Qt 6 follows redirects by default; with the manual policy a 3xx reply comes back to the
    // caller.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    zarn_mainnet::trustExtraCertificates(request);
    return request;
}

} // namespace zarn_services
