#pragma once

// Private state of the pool client, shared by its three source files:
// embeddedminer.cpp (session, socket, routing), embeddedminer_randomx.cpp
// (RandomX jobs and threads) and embeddedminer_classic.cpp (Stratum v1).

#include "dutylimit.h"
#include "embeddedminer.h"
#include "poolmessages.h"
#include "randomxpreparation.h"
#include "sharepace.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A line from the pool, or the rest of one still arriving, holds at most
// this many bytes.
inline constexpr qsizetype poolLineLimit = zarn_pool::lineLimit;
// Stratum: shares queued by the threads, and submissions unanswered.
inline constexpr int classicSubmitLimit = 64;
inline constexpr int reconnectDelayMs = 3000;
inline constexpr int statsIntervalMs = 3000;
inline constexpr int keepaliveIntervalMs = 30000;
// Share results and pool messages reach the controller at most once a second
// per kind, the same texts gathered into one notice (zarn_pool::NoticeBatch).
inline constexpr int noticeIntervalMs = 1000;

class EmbeddedMiner::Impl
{
public:
    explicit Impl(EmbeddedMiner *owner);
    ~Impl();

    bool start(const QString &host, quint16 port, const QString &login, const QString &password, int threads,
               int duty, int profile, zarn_classic::Algorithm algorithm);
    void stop();

    void sendJson(const QJsonObject &object);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    void onReconnect();
    void onKeepalive();
    void onStats();
    void handleMessage(const QByteArray &line);
    void poolFeedback(const QJsonObject &feedback);
    void emitStats();
    // A notice for the log, gathered with others of its kind: the first of
    // a quiet spell goes out at once, later ones with the next flush. The
    // flush also sends the statistics, which share results change.
    void notify(const QString &message, const QString &detail, int number = -1);
    void flushNotices();
    // An error text, except the same text again within noticeIntervalMs:
    // a pool that repeats a fault line after line must not flood the window.
    void reportError(const QString &text);
    // Called at every statistics tick: once per connection, a notice that
    // the pool's work is so easy that shares were dropped.
    void reportEasyPool();
    // A found share may go to the pool (zarn_pool::SharePace); any thread.
    bool admitShare() { return pace.admit(std::chrono::steady_clock::now()); }

    // RandomX (embeddedminer_randomx.cpp).
    void handleJob(const QJsonObject &message);
    void invalidateJob();
    void preparationReady(quint64 id, std::shared_ptr<mobile_rx::Resources> resources, const QString &text);
    void preparationProgress(quint64 id, int percent, const QString &text);
    void workerLoop(int index);
    void submitShare(quint64 generation, const QString &jobId, const QString &nonceHex, const QString &resultHex);
    void checkSafety();
    void safetyStop(const QString &reason);

    // Stratum v1 (embeddedminer_classic.cpp).
    void resetClassic();
    void handleClassic(const QJsonObject &message, int id);
    void classicLoop(int index);
    void submitClassic(quint64 generation, const QString &jobId, const QString &extranonce2, const QString &ntime,
                       const QString &nonceHex);

    // Rests when the limit says a rest is due, in slices, until less than a
    // microsecond is owed, ending early on a stop or new work; the time
    // actually slept goes to the limit, so a thread that woke late rests
    // that much less next time and the duty holds over many pauses.
    void pause(zarn_pool::DutyLimit &limit, std::chrono::nanoseconds slice, quint64 seenGeneration) const;

    EmbeddedMiner *owner;
    zarn_classic::Algorithm algorithm = zarn_classic::Algorithm::RandomX;
    QString host;
    quint16 port = 0;
    QString login;
    QString password;
    int threads = 1;
    int duty = 100;
    int profile = 0;
    QTcpSocket socket;
    QByteArray readBuffer;
    QString workerId;
    int nextSubmitId = 1000;
    int pendingSubmitId = -1;
    mutable std::mutex jobMutex;
    zarn_pool::MiningJob job;
    std::shared_ptr<mobile_rx::Resources> resources;
    std::atomic<quint64> jobGeneration{0};
    std::vector<std::thread> workers;
    std::atomic<bool> stopWorkers{false};
    std::atomic<bool> stopping{true};
    // Written by every hashing thread: kept off the cache line of the
    // members they only read at every hash.
    alignas(64) std::atomic<quint64> hashCount{0};
    alignas(64) std::atomic<int> accepted{0};
    std::atomic<int> rejected{0};
    std::atomic<bool> shareInFlight{false};
    quint64 requestId = 0;
    zarn_pool::MiningJob pendingJob;
    bool preparing = false;
    bool forceLight = false;
    bool fullDataset = false;
    bool mobile = false; // a platform with device state would set it
    std::atomic<int> effectiveDuty{100};
    QTimer safetyTimer;
    QTimer statsTimer;
    QTimer keepaliveTimer;
    QTimer reconnectTimer;
    QTimer noticeTimer; // single-shot, noticeIntervalMs
    zarn_pool::NoticeBatch notices;
    QString lastError;
    QElapsedTimer lastErrorClock;
    zarn_pool::SharePace pace;
    quint64 reportedWithheld = 0; // pace.withheld() when the connection began
    bool easyPoolReported = false;
    zarn_pool::PoolFeedback feedback;
    QElapsedTimer rateClock;
    quint64 lastHashCount = 0;
    double rate = 0;
    bool startedSent = false;

    QByteArray extranonce1;
    QString classicJobId;
    quint64 extranonce2Counter = 0;
    int extranonce2Size = 0;
    double difficulty = 0;
    QSet<int> pendingSubmits;
    std::atomic<int> queuedSubmits{0};

    // Last member: its thread posts into the members above until it is
    // joined, which its destructor does first.
    mobile_rx::Preparation preparation;
};
