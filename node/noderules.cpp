/*
 * Checks text and JSON handed in by the caller, and builds the daemon's launch line.
 * safeArchiveListing runs safeArchiveName over each name, carrying the top folder of the first
 * name to the rest, then holds the verbose listing against the number of names. goodInfo,
 * networkMarker and markerMatches all use the zarn_mainnet constants, so a daemon's answer and a
 * data folder are held to the same network. Nothing is kept between calls.
 */
#include "noderules.h"

#include "common/zarnmainnet.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace zarn_node {

namespace {

// Tested before the text is split, which bounds the work on an oversized input.
constexpr qsizetype peerTextLimit = 8192;
constexpr qsizetype peerLineLimit = 512;
constexpr int peerCountLimit = 16;
constexpr qsizetype markerLimit = 128;

} // namespace

bool safeArchiveName(const QString &name, QString &top)
{
    // Windows takes a backslash as a separator and a colon after a drive letter, while the split
    // below sees only "/".
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':')
        || name.contains(QChar(0)) || name.size() > nameLengthLimit)
        return false;
    // Empty parts are kept and allowed, so a directory entry such as "zarn/" passes as "zarn" and
    // "".
    const QStringList parts = name.split(u'/');
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    // With an empty top, "a/x" sets it to "a"; a following "b/y" is then refused.
    if (top.isEmpty()) {
        top = parts.first();
        return !top.isEmpty();
    }
    return parts.first() == top;
}

bool safeArchiveListing(const QByteArray &names, const QByteArray &verbose, QString &top)
{
    if (names.isEmpty() || names.size() > nameListingLimit || verbose.size() > verboseListingLimit)
        return false;
    const QStringList lines = QString::fromUtf8(names).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.size() > listingEntryLimit)
        return false;
    // A local starts empty whatever the caller passed, and keeps the caller's top unchanged when a
    // later check fails.
    QString first;
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!safeArchiveName(line, first))
            return false;
    }
    int entries = 0;
    for (QByteArray line : verbose.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The final line end leaves an empty piece, and front() must not be called on an empty
        // array.
        if (line.isEmpty())
            continue;
        // The first character is the entry's type. Links ("l", "h") are refused because they could
        // point outside the top folder.
        if (line.front() != '-' && line.front() != 'd')
            return false;
        ++entries;
    }
    // Unequal counts would mean that some name has no type checked above, or some typed entry no
    // name.
    if (entries != lines.size())
        return false;
    top = first;
    return true;
}

// Each option and its value are separate elements, so a folder with spaces needs no quoting.
// daemonsIn looks for "--data-dir" as an element of its own with the path after it; joining them
// with "=" would hide the daemon from it.
QStringList launchArguments(const QString &dataDirectory, quint16 p2pPort, quint16 rpcPort, quint16 zmqPort)
{
    const QString loopback = QStringLiteral("127.0.0.1");
    return {
        QStringLiteral("--offline"),
        QStringLiteral("--non-interactive"),
        QStringLiteral("--data-dir"),
        dataDirectory,
        QStringLiteral("--p2p-bind-ip"),
        loopback,
        QStringLiteral("--p2p-bind-port"),
        QString::number(p2pPort),
        QStringLiteral("--rpc-bind-ip"),
        loopback,
        QStringLiteral("--rpc-bind-port"),
        QString::number(rpcPort),
        QStringLiteral("--rpc-ssl"),
        QStringLiteral("disabled"),
        QStringLiteral("--no-zmq"),
        QStringLiteral("--zmq-rpc-bind-ip"),
        loopback,
        QStringLiteral("--zmq-rpc-bind-port"),
        QString::number(zmqPort),
        QStringLiteral("--disable-dns-checkpoints"),
        QStringLiteral("--check-updates"),
        QStringLiteral("disabled"),
        QStringLiteral("--max-concurrency"),
        QStringLiteral("2"),
        QStringLiteral("--log-file"),
        dataDirectory + QStringLiteral("/zarn.log"),
        QStringLiteral("--max-log-file-size"),
        QStringLiteral("5000000"),
        QStringLiteral("--max-log-files"),
        QStringLiteral("2"),
    };
}

bool goodInfo(const QJsonObject &result, qint64 &height)
{
    const auto integer = [&result](const char *name) {
        const QJsonValue value = result.value(QLatin1String(name));
        return value.isDouble() ? value.toInteger(0) : 0;
    };
    // Written before the checks, so the caller receives the height even when the answer is false.
    height = integer("height");
    return result.value(QLatin1String("status")).toString() == QLatin1String("OK")
        && result.value(QLatin1String("nettype")).toString() == zarn_mainnet::nettype
        && integer("zarn_rules_version") == zarn_mainnet::rulesVersion
        && integer("zarn_staking_activation_height") == zarn_mainnet::stakingHeight && height > 0;
}

int restartDelayMs(int restartsMade)
{
    static constexpr int delays[] = { 5000, 10000, 20000, 40000 };
    // 0 restarts give 5000 ms and 3 give 40000; from 4 on, or for a negative count, the wait is
    // 60000.
    return restartsMade >= 0 && restartsMade < 4 ? delays[restartsMade] : 60000;
}

QByteArray networkMarker()
{
    return zarn_mainnet::genesis.toLatin1() + '\n';
}

bool markerMatches(const QByteArray &bytes)
{
    // The size is that of the untrimmed bytes, so padding counts; trimming then drops the line end
    // that networkMarker writes.
    return bytes.size() <= markerLimit && bytes.trimmed() == zarn_mainnet::genesis.toLatin1();
}

bool validPackageHash(const QByteArray &text)
{
    // \z matches only at the very end, where $ would also accept a line end after the digits.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return text.size() <= 64 && pattern.match(QString::fromLatin1(text)).hasMatch();
}

PeerConfiguration parsePeers(const QString &addresses, int port)
{
    PeerConfiguration out;
    if (port < 1024 || port > 65535 || addresses.size() > peerTextLimit) {
        out.error
            = QString::fromUtf8(QT_TRANSLATE_NOOP("ZarnNodeHost", "Zadej port 1024–65535 a nejvýše 16 adres uzlů."));
        return out;
    }
    for (const QString &part : addresses.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = part.trimmed();
        if (line.isEmpty())
            continue;
        const QUrl url(line, QUrl::StrictMode);
        // port() is -1 when the URL names none, so only an explicit port 0 is refused here.
        const bool refused = !url.isValid()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            || url.host(QUrl::FullyDecoded).isEmpty() || !url.userInfo().isEmpty() || url.hasFragment()
            || url.port() == 0 || line.size() > peerLineLimit;
        if (refused) {
            // One bad line refuses the whole list, so an error never comes with a partial list.
            out.peers.clear();
            out.error = QString::fromUtf8(QT_TRANSLATE_NOOP(
                "ZarnNodeHost", "Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu."));
            return out;
        }
        const QString normal = url.toString(QUrl::FullyEncoded);
        if (!out.peers.contains(normal))
            out.peers.append(normal);
    }
    // The count is taken after repeats are dropped, so 17 lines with one repeat still pass.
    if (out.peers.isEmpty() || out.peers.size() > peerCountLimit) {
        out.peers.clear();
        out.error = QString::fromUtf8(QT_TRANSLATE_NOOP("ZarnNodeHost", "Ulož 1 až 16 známých ZARN peer adres."));
    }
    return out;
}

} // namespace zarn_node
