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

#include <atomic>
#include <openssl/evp.h>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcNode)

namespace zarn_node {

// SHA-256 of the release archive, fed as it streams in. OpenSSL's, which
// uses the processor's SHA instructions: the archive is hashed at download,
// before every start and at activation, and Qt's portable hash made those
// passes the slowest part of an installation.
class Sha256
{
public:
    Sha256() : context(EVP_MD_CTX_new()) { ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1; }
    ~Sha256() { EVP_MD_CTX_free(context); }
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qsizetype size) { ok = ok && EVP_DigestUpdate(context, data, size_t(size)) == 1; }
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    // 64 lowercase hexadecimal digits; empty when hashing failed.
    QString hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!ok || EVP_DigestFinal_ex(context, digest, &size) != 1)
            return {};
        ok = false; // finished
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex());
    }

private:
    EVP_MD_CTX *context;
    bool ok = false;
};

// The install lock in the node's root, held from the manifest fetch until
// the new release is in place.
inline const QString installLockName = QStringLiteral("install.lock");

// Sizes and times of the node host, named once.
inline constexpr qint64 manifestLimit = 65536;
inline constexpr qint64 archiveReadBuffer = 4194304;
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
inline constexpr int leftoverPollMs = 100;

} // namespace zarn_node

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
    std::shared_ptr<QTemporaryDir> downloadDirectory;
    std::unique_ptr<QLockFile> installLock;
    // Held from the start of a preparation until the daemon has exited: one
    // daemon per data folder, across programs.
    std::unique_ptr<QLockFile> dataLock;
    zarn_node::Manifest manifest;
    zarn_node::Manifest previousManifest;
    QString previousPackageDirectory;
    bool candidatePending = false;
    QString packageDirectory;
    StatusText status;
    StatusText error;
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
    StatusText sharingStatus;
    QVariantList peerDetails;

    QUrl manifestUrl;
    QString releaseBase;
    // The transfer time-out of the manifest and archive downloads; only the
    // tests' probe shortens it.
    int downloadTimeoutMs = zarn_node::downloadTimeoutMs;

    // The archive download in flight: its file, hash and byte count.
    std::unique_ptr<QFile> downloadFile;
    std::unique_ptr<zarn_node::Sha256> downloadHash;
    qint64 downloadWritten = 0;
    qint64 downloadExpected = 0;
    bool downloadBroken = false;

    // Start-at-login is switched on by an installation only once a daemon of
    // the installed release passed the identity check.
    bool autoStartWhenVerified = false;

    // The unpacking of a release on its worker; the flag stops it early.
    std::thread unpacker;
    std::shared_ptr<std::atomic<bool>> unpackCancel;

    void cancelUnpacking()
    {
        if (unpackCancel)
            unpackCancel->store(true);
        if (unpacker.joinable())
            unpacker.join();
    }
};
