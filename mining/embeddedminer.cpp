/*
 * Runs the session side of a pool client: the public calls are forwarded to an Impl that holds one
 * TCP socket, its timers and the hashing threads. start() launches the threads and connects,
 * onConnected() logs in, onReadyRead() cuts the stream into lines, and handleMessage() routes them
 * to the RandomX or Stratum handlers, which install jobs for the threads. Finds come back as calls
 * queued to the owner, so the socket is used from the owner's thread alone. A lost connection
 * clears what belonged to it and is retried by timer until stop() sets stopping and joins the
 * threads.
 */
#include "embeddedminer.h"

#include "embeddedminer_p.h"
#include "zarnbuildconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMining)

namespace {

const QString connectingText = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Připojuji se k poolu…"));
const QString reconnectingText = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "V cestě ti stojí peklo. Obnovuji spojení…"));
const QString miningText = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Těžba běží"));

// noticeIntervalMs unless a test set another (setNoticeIntervalForTests).
std::atomic<int> noticeInterval{noticeIntervalMs};

} // namespace

int EmbeddedMiner::setNoticeIntervalForTests(int milliseconds)
{
    return noticeInterval.exchange(milliseconds);
}

EmbeddedMiner::EmbeddedMiner(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this))
{
}

EmbeddedMiner::~EmbeddedMiner()
{
    // Stops while d and the owner's signals still work. The stop() in ~Impl then finds no session
    // left and emits no second stopped().
    d->stop();
}

bool EmbeddedMiner::start(const QString &host, quint16 port, const QString &login, const QString &password,
                          int threads, int duty, int profile, zarn_classic::Algorithm algorithm)
{
    return d->start(host, port, login, password, threads, duty, profile, algorithm);
}

void EmbeddedMiner::stop()
{
    d->stop();
}

EmbeddedMiner::Impl::Impl(EmbeddedMiner *owner)
    : owner(owner)
    , preparation(
          owner,
          [this](quint64 id, std::shared_ptr<mobile_rx::Resources> prepared, QString text) {
              preparationReady(id, std::move(prepared), text);
          },
          [this](quint64 id, int percent, QString text) { preparationProgress(id, percent, text); },
          mobile_rx::readDeviceState)
{
    safetyTimer.setInterval(1000);
    statsTimer.setInterval(statsIntervalMs);
    keepaliveTimer.setInterval(keepaliveIntervalMs);
    reconnectTimer.setInterval(reconnectDelayMs);
    // Both onSocketError() and onDisconnected() may start this timer for one failure. Starting it
    // again only restarts the countdown, so a single attempt follows.
    reconnectTimer.setSingleShot(true);
    noticeTimer.setInterval(noticeInterval.load());
    noticeTimer.setSingleShot(true);
    QObject::connect(&socket, &QTcpSocket::connected, owner, [this] { onConnected(); });
    QObject::connect(&socket, &QTcpSocket::readyRead, owner, [this] { onReadyRead(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, owner, [this] { onDisconnected(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, owner, [this] { onSocketError(); });
    QObject::connect(&reconnectTimer, &QTimer::timeout, owner, [this] { onReconnect(); });
    QObject::connect(&keepaliveTimer, &QTimer::timeout, owner, [this] { onKeepalive(); });
    QObject::connect(&statsTimer, &QTimer::timeout, owner, [this] { onStats(); });
    QObject::connect(&noticeTimer, &QTimer::timeout, owner, [this] { flushNotices(); });
    QObject::connect(&safetyTimer, &QTimer::timeout, owner, [this] { checkSafety(); });
}

EmbeddedMiner::Impl::~Impl()
{
    stop();
}

bool EmbeddedMiner::Impl::start(const QString &newHost, quint16 newPort, const QString &newLogin,
                                const QString &newPassword, int newThreads, int newDuty, int newProfile,
                                zarn_classic::Algorithm newAlgorithm)
{
    // Checked before stop(), so a refused call leaves a running session alone.
    if (newHost.trimmed().isEmpty() || newPort == 0 || newLogin.trimmed().isEmpty())
        return false;
    // The old threads must be joined first: algorithm and threads are plain members that the
    // workers read without a lock, so they may change only while no worker exists.
    stop();
    algorithm = newAlgorithm;
    host = newHost.trimmed();
    port = newPort;
    login = newLogin.trimmed();
    password = newPassword;
    // Out-of-range settings are corrected, not refused: 0 threads become 1, a duty of 5 becomes 10
    // and 150 becomes 100, and profile 7 falls back to 0.
    threads = std::max(newThreads, 1);
    duty = std::clamp(newDuty, 10, 100);
    profile = newProfile >= 0 && newProfile <= 4 ? newProfile : 0;
    forceLight = false;
    fullDataset = false;
    effectiveDuty = duty;

    if (mobile)
        safetyTimer.start();
    Q_EMIT owner->deviceStateChanged(mobile_rx::readDeviceState().thermalStatus);

    stopping = false;
    stopWorkers = false;
    shareInFlight = false;
    // Generation 0 means that this session has had no job yet. Installing or invalidating a job
    // raises the number, and the threads notice by comparing it with the one they saw last.
    jobGeneration = 0;
    hashCount = 0;
    accepted = 0;
    rejected = 0;
    lastHashCount = 0;
    workerId.clear();
    readBuffer.clear();
    startedSent = false;
    // Submissions count up from 1000, clear of ids 1 and 2, which the login and keepalive or
    // authorise requests use.
    nextSubmitId = 1000;
    pace.reset();
    reportedWithheld = 0;
    easyPoolReported = false;
    lastError.clear();

    // The threads start before there is a connection and sleep in short steps until a job raises
    // jobGeneration.
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([this, i] { workerLoop(i); });

    rateClock.restart();
    rate = 0;
    statsTimer.start();
    Q_EMIT owner->status(connectingText);
    // A slot connected to status() may already have called stop(), so the state is tested again
    // before connecting.
    if (!stopping && socket.state() == QAbstractSocket::UnconnectedState)
        socket.connectToHost(host, port);
    return true;
}

void EmbeddedMiner::Impl::stop()
{
    // Taken before the teardown below erases the evidence. The stop() inside a first start() finds
    // nothing running and so does not report stopped().
    const bool hadSession = !workers.empty() || socket.state() != QAbstractSocket::UnconnectedState || startedSent;
    // Must precede abort(), which can emit disconnected() at once: onDisconnected() would
    // otherwise schedule a reconnect.
    stopping = true;
    safetyTimer.stop();
    statsTimer.stop();
    keepaliveTimer.stop();
    reconnectTimer.stop();
    noticeTimer.stop();
    // The threads check the generation and stopWorkers between hashes and between sleep slices, so
    // the join below does not wait out a whole rest.
    invalidateJob();
    stopWorkers = true;
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.abort();
    // A hashing thread must not call stop() itself, as it would join itself; it queues the call to
    // the owner instead.
    for (std::thread &worker : workers)
        worker.join();
    workers.clear();
    {
        std::lock_guard lock(jobMutex);
        job = {};
        resources.reset();
    }
    workerId.clear();
    readBuffer.clear();
    shareInFlight = false;
    startedSent = false;
    // What a stopped session would still have shown is of no use any more.
    notices.take();
    Q_EMIT owner->preparationChanged(false, 0);
    Q_EMIT owner->runtimeChanged(QString(), false, 0, 0, QString());
    if (hadSession) {
        Q_EMIT owner->stats(0.0, accepted, rejected);
        Q_EMIT owner->stopped();
    }
}

// Compact JSON contains no line breaks, so the appended newline marks the end of the message.
// Without a connection the message is dropped, not kept for later.
void EmbeddedMiner::Impl::sendJson(const QJsonObject &object)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return;
    // QJsonObject keeps its members sorted by key.
    socket.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void EmbeddedMiner::Impl::onConnected()
{
    if (stopping)
        return;
    Q_EMIT owner->status(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Přihlašuji miner do poolu…")));
    // The dropped-share count so far becomes the baseline, so reportEasyPool() judges this
    // connection only.
    reportedWithheld = pace.withheld();
    easyPoolReported = false;
    const QString agent = QStringLiteral("ZARN-Wallet/" ZARN_VERSION_TEXT);
    if (algorithm == zarn_classic::Algorithm::RandomX) {
        sendJson({{QStringLiteral("id"), 1},
                  {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                  {QStringLiteral("method"), QStringLiteral("login")},
                  {QStringLiteral("params"),
                   QJsonObject{{QStringLiteral("login"), login},
                               {QStringLiteral("pass"), password},
                               {QStringLiteral("algo"), QJsonArray{QStringLiteral("rx/0")}},
                               {QStringLiteral("agent"), agent}}}});
        return;
    }
    // The extranonce, the difficulty and the job id belong to one connection; the subscribe reply
    // brings new ones.
    resetClassic();
    sendJson({{QStringLiteral("id"), 1},
              {QStringLiteral("method"), QStringLiteral("mining.subscribe")},
              {QStringLiteral("params"), QJsonArray{agent}}});
}

void EmbeddedMiner::Impl::onReadyRead()
{
    // One read may end in the middle of a line, so the bytes are collected in readBuffer across
    // calls.
    readBuffer += socket.readAll();
    const zarn_pool::PoolLines received = zarn_pool::takeLines(readBuffer, poolLineLimit);
    if (received.overflow) {
        qCWarning(lcMining) << "pool line over" << poolLineLimit << "bytes; reconnecting";
        socket.abort();
        return;
    }
    for (const QByteArray &line : received.lines) {
        handleMessage(line);
        // A handler may have stopped the session or dropped the connection.
        if (stopping || socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
}

void EmbeddedMiner::Impl::onDisconnected()
{
    keepaliveTimer.stop();
    // Makes the threads drop work of the lost connection. This part also runs when stop() aborts
    // the socket; the reconnect below does not.
    invalidateJob();
    workerId.clear();
    pendingSubmits.clear();
    if (stopping)
        return;
    readBuffer.clear();
    shareInFlight = false;
    pendingSubmitId = -1;
    Q_EMIT owner->status(reconnectingText);
    reconnectTimer.start();
}

// A refused or failed connection attempt never emits disconnected(), so the retry has to be
// scheduled here as well.
void EmbeddedMiner::Impl::onSocketError()
{
    if (stopping)
        return;
    reportError(reconnectingText);
    reconnectTimer.start();
}

void EmbeddedMiner::Impl::onReconnect()
{
    if (stopping || socket.state() != QAbstractSocket::UnconnectedState)
        return;
    socket.connectToHost(host, port);
}

void EmbeddedMiner::Impl::onKeepalive()
{
    if (workerId.isEmpty() || socket.state() != QAbstractSocket::ConnectedState)
        return;
    sendJson({{QStringLiteral("id"), 2},
              {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
              {QStringLiteral("method"), QStringLiteral("keepalived")},
              {QStringLiteral("params"), QJsonObject{{QStringLiteral("id"), workerId}}}});
}

void EmbeddedMiner::Impl::onStats()
{
    // The rate covers the time really elapsed, not the nominal interval: 1500 new hashes in 3000
    // ms give 500 per second. An elapsed time of 0 counts as 1 ms to avoid dividing by zero.
    qint64 elapsed = rateClock.restart();
    if (elapsed <= 0)
        elapsed = 1;
    const quint64 count = hashCount;
    rate = double(count - lastHashCount) * 1000.0 / double(elapsed);
    lastHashCount = count;
    emitStats();
    reportEasyPool();
}

void EmbeddedMiner::Impl::emitStats()
{
    Q_EMIT owner->stats(rate, accepted, rejected);
}

void EmbeddedMiner::Impl::notify(const QString &message, const QString &detail, int number)
{
    notices.add(message, detail, number);
    // A running timer means a flush happened recently. With the interval at 1000 ms, a notice at 0
    // ms goes out at once and those at 200 and 700 ms go out together at 1000 ms.
    if (!noticeTimer.isActive())
        flushNotices();
}

void EmbeddedMiner::Impl::flushNotices()
{
    // Returning without restarting the timer ends the busy spell, so the next notice is shown
    // immediately.
    if (notices.isEmpty())
        return;
    for (const auto &notice : notices.take())
        Q_EMIT owner->notice(notice.message, notice.detail);
    emitStats();
    noticeTimer.start();
}

void EmbeddedMiner::Impl::reportError(const QString &text)
{
    // Reconnect attempts are 3 s apart, so each failed one is still reported, while the same text
    // twice within a second is shown once.
    if (text == lastError && lastErrorClock.isValid() && lastErrorClock.elapsed() < noticeIntervalMs)
        return;
    lastError = text;
    lastErrorClock.start();
    Q_EMIT owner->error(text);
}

void EmbeddedMiner::Impl::reportEasyPool()
{
    if (easyPoolReported || pace.withheld() == reportedWithheld)
        return;
    easyPoolReported = true;
    // The text below spells out the number 8, so changing the pace must fail the build until the
    // text follows.
    static_assert(zarn_pool::SharePace::sharesPerSecond == 8, "the notice names the pace");
    qCWarning(lcMining) << "the pool's work is too easy;" << pace.withheld() - reportedWithheld << "shares dropped";
    notify(QString::fromUtf8(QT_TRANSLATE_NOOP(
               "Runtime", "Pool zadává příliš snadnou práci: posílám mu nejvýše 8 podílů za sekundu, ostatní zahazuji.")),
           QString());
}

void EmbeddedMiner::Impl::handleMessage(const QByteArray &line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        reportError(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pool poslal neplatnou odpověď.")));
        return;
    }
    const QJsonObject message = document.object();
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    // A missing or non-numeric id, as in a message the pool sends unasked, becomes -1.
    const int id = idValue.isDouble() ? idValue.toInt(-1) : -1;
    if (algorithm != zarn_classic::Algorithm::RandomX) {
        handleClassic(message, id);
        return;
    }

    const QJsonValue error = message.value(QStringLiteral("error"));
    if (!error.isUndefined() && !error.isNull()) {
        const QString text = zarn_pool::errorText(error);
        // pendingSubmitId is also -1 when nothing is pending. The test for more than 999 keeps a
        // message without an id from matching it.
        if (id > 999 && id == pendingSubmitId) {
            pendingSubmitId = -1;
            shareInFlight = false;
            ++rejected;
            notify(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíl odmítnut.")), text);
        } else {
            notify(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pool odmítl požadavek.")), text);
        }
        return;
    }
    if (message.value(QStringLiteral("method")).toString() == QLatin1String("job")) {
        handleJob(message.value(QStringLiteral("params")).toObject());
        return;
    }
    const QJsonObject result = message.value(QStringLiteral("result")).toObject();
    const QJsonObject zarn = result.value(QStringLiteral("zarn")).toObject();
    if (id == 2) {
        if (!workerId.isEmpty())
            poolFeedback(zarn);
        return;
    }
    if (id == 1) {
        if (result.isEmpty())
            return;
        // Set before handleJob() below, because preparationReady() and submitShare() refuse to act
        // while it is empty.
        workerId = result.value(QStringLiteral("id")).toString();
        if (workerId.isEmpty()) {
            reportError(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Pool nevrátil worker ID.")));
            return;
        }
        // The flag outlives reconnects and is cleared by stop(), so a repeated login in the same
        // session does not emit started() again.
        if (!startedSent) {
            startedSent = true;
            Q_EMIT owner->started();
        }
        Q_EMIT owner->status(miningText);
        keepaliveTimer.start();
        poolFeedback(zarn);
        handleJob(result.value(QStringLiteral("job")).toObject());
        return;
    }
    if (id > 999 && id == pendingSubmitId) {
        pendingSubmitId = -1;
        shareInFlight = false;
        if (result.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
            const int count = ++accepted;
            notify(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíl přijat.")), QString(), count);
        } else {
            ++rejected;
            notify(QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíl odmítnut.")), QString());
        }
        poolFeedback(zarn);
    }
}

void EmbeddedMiner::Impl::poolFeedback(const QJsonObject &object)
{
    for (const auto &notice : feedback.take(object))
        notify(notice.message, notice.detail);
}

// An owed rest of 50 ms with a slice of 20 ms is slept as about 20, 20 and 10 ms, and a stop or a
// new job is noticed between the slices.
void EmbeddedMiner::Impl::pause(zarn_pool::DutyLimit &limit, std::chrono::nanoseconds slice,
                                quint64 seenGeneration) const
{
    using namespace std::chrono;
    if (limit.due() <= nanoseconds::zero())
        return;
    while (limit.owed() >= microseconds(1)) {
        if (stopWorkers || jobGeneration != seenGeneration)
            return;
        const auto before = steady_clock::now();
        std::this_thread::sleep_for(std::min(limit.owed(), slice));
        limit.rested(duration_cast<nanoseconds>(steady_clock::now() - before));
    }
}
