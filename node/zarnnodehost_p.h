#pragma once

// The state of ZarnNodeHost, shared by its three source files.

#include "zarnnodehost.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcNode)

class ZarnNodeHost::Impl
{
public:
    explicit Impl(ZarnNodeHost *owner)
        : network(owner), localNetwork(owner), process(owner), pollTimer(owner), restartTimer(owner)
    { }

    QNetworkAccessManager network;
    QNetworkAccessManager localNetwork;
    QPointer<QNetworkReply> transfer;
    QProcess process;
    QTimer pollTimer;
    QTimer restartTimer;
    QElapsedTimer runClock;
    std::shared_ptr<QTemporaryDir> runtimeDirectory;
    std::shared_ptr<QTemporaryDir> downloadDirectory;
    std::unique_ptr<QLockFile> installLock;
    zarn_node::Manifest manifest;
    zarn_node::Manifest previousManifest;
    QString previousPackageDirectory;
    bool candidatePending = false;
    QString packageDirectory;
    QString status;
    QString error;
    QString publishedLocalEndpoint;
    QString publishedRpcEndpoint;
    QString baseDirectory;
    bool autoStart = false;
    bool wantStart = false;
    bool installing = false;
    bool preparing = false;
    bool stopping = false;
    bool rpcVerified = false;
    bool networkReady = false;
    bool pollInFlight = false;
    int progress = 0;
    int generation = 0;
    int failures = 0;
    int restarts = 0;
    quint16 rpcPort = 0;
    qint64 height = 0;
    qint64 targetHeight = 0;
    int peerCount = 0;
    QStringList peers;
    int listenPort = 39480;
    bool shareEnabled = false;
    int activeListenPort = 0;
    QString sharingStatus;

    QUrl manifestUrl;
    QString releaseBase;

    // The archive download in flight: its file, hash and byte count.
    std::unique_ptr<QFile> downloadFile;
    std::unique_ptr<QCryptographicHash> downloadHash;
    qint64 downloadWritten = 0;
    qint64 downloadExpected = 0;
    bool downloadBroken = false;
};

namespace zarn_node {

// Sizes and times of the node host, named once.
inline constexpr qint64 manifestLimit = 65536;
inline constexpr qint64 archiveReadBuffer = 262144;
inline constexpr qint64 archiveChunk = 131072;
inline constexpr int downloadTimeoutMs = 30000;
inline constexpr qint64 rpcReplyLimit = 65536;
inline constexpr int rpcTimeoutMs = 2500;
inline constexpr int pollIntervalMs = 3000;
inline constexpr int toolTimeoutMs = 120000;
inline constexpr qint64 toolOutputLimit = 2097152;
inline constexpr qint64 toolErrorLimit = 8192;
inline constexpr qint64 toolErrorShown = 4096;
inline constexpr int unpackedEntryLimit = 8192;
inline constexpr qint64 unpackedBytesLimit = 536870912;
inline constexpr qint64 tolerantStartMs = 90000;
inline constexpr int stopTimeoutMs = 3000;
inline constexpr int terminateAfterMs = 15000;
inline constexpr int killAfterMs = 5000;
inline constexpr qint64 stableRunMs = 60000;

} // namespace zarn_node
