#pragma once

#include <QString>
#include <QStringList>

// Which local node endpoints and community peer URLs the peer component takes.
namespace zarn_peer {

constexpr qsizetype maximumPeers = 16;
constexpr qsizetype peerUrlLimit = 2048;

// The endpoint as given when it is "http://" with a loopback IP literal, an
// explicit port, no user info, query or fragment, and an empty path or "/";
// else the empty string. Host names, even "localhost", are refused: the
// endpoint must not depend on name resolution.
QString localEndpoint(const QString &text);

// The trimmed entries that are http or https URLs with a host, no user info
// and no fragment, in input order, without repeats, at most maximumPeers.
QStringList peerUrls(const QStringList &urls);

} // namespace zarn_peer
