#pragma once

#include <QNetworkRequest>
#include <QUrl>

// Requests to the operator's community services (the ad catalog, the chat).
namespace zarn_services {

// A request to `url` that follows no redirect and gives up after `timeoutMs`.
// Over HTTPS it trusts the system's certificates and, in a build that names
// one (localnet), the extra CA file as well.
QNetworkRequest serviceRequest(const QUrl &url, int timeoutMs);

} // namespace zarn_services
