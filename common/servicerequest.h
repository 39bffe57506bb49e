#pragma once

#include <QNetworkRequest>
#include <QUrl>

class QNetworkReply;

// Requests to the operator's services (the ad catalog, the chat, the inbox)
// and the node release downloads.
namespace zarn_services {

// A request to `url` that follows no redirect and gives up after `timeoutMs`
// without progress. Over HTTPS it trusts the system's certificates and, in a
// build that names one (localnet), the extra CA file as well.
QNetworkRequest serviceRequest(const QUrl &url, int timeoutMs);

// Aborts `reply` once `totalMs` have passed, however its bytes trickle in:
// the transfer time-out of QNetworkRequest restarts with every byte, so a
// peer that sends a few bytes a second would hold a request open without
// end. The abort ends the reply with OperationCanceledError through the
// usual finished(); the timer belongs to the reply and dies with it.
// Returns `reply`.
QNetworkReply *limitTotalTime(QNetworkReply *reply, int totalMs);

} // namespace zarn_services
