#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The rules of the node host that need no process, file or network: the
// archive listing check, the daemon's launch line, the identity answers, the
// restart back-off, the network marker and the peer list. Pure and
// table-tested; ZarnNodeHost only sequences them.
namespace zarn_node {

// Limits of a release archive's listings (tar -tf and tar -tvf).
inline constexpr qsizetype nameListingLimit = 1048576;
inline constexpr qsizetype verboseListingLimit = 2097152;
inline constexpr int listingEntryLimit = 4096;
inline constexpr int nameLengthLimit = 1024;

// One member name of a release archive: relative, without "." or ".."
// components, backslashes, colons or NUL characters, at most nameLengthLimit
// characters, below `top`. An empty `top` (the first name) is set to the
// name's first component.
bool safeArchiveName(const QString &name, QString &top);

// Accepts only relative names below one shared top directory, without "."
// or ".." components, backslashes, colons or NUL characters, whose verbose
// lines are all regular files ("-") or directories ("d"), one for each name.
// On success `top` is the top directory.
bool safeArchiveListing(const QByteArray &names, const QByteArray &verbose, QString &top);

// The daemon's 30 launch arguments, ports in decimal.
QStringList launchArguments(const QString &dataDirectory, quint16 p2pPort, quint16 rpcPort, quint16 zmqPort);

// Whether a get_info result names this network and its rules, with a height
// above 0 (a missing or non-integral value counts as 0). `height` receives it.
bool goodInfo(const QJsonObject &result, qint64 &height);

// The wait before the next automatic restart, by the restarts already made.
int restartDelayMs(int restartsMade);

// The data directory's network marker: the genesis hash and a line end.
QByteArray networkMarker();
// Whether the marker's bytes (at most 128; trimmed) name this network.
bool markerMatches(const QByteArray &bytes);

// The contents of the "active" file, when they name a package: 64 lowercase
// hexadecimal digits, nothing else.
bool validPackageHash(const QByteArray &text);

// The peer list of the own-node page: URLs one a line, normalised, without
// repeats; `error` is set (an untranslated Czech source text) when refused.
struct PeerConfiguration
{
    QStringList peers;
    QString error;
};
PeerConfiguration parsePeers(const QString &addresses, int port);

} // namespace zarn_node
