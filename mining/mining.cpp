/*
 * Splits the work between two threads. The object's own thread holds the settings, the published
 * state and the event list, while the miner is created, started, stopped and deleted only by calls
 * queued to m_workerContext. A start takes a new session number and queues the creation; the
 * miner's signals come back through queued connections that carry this number and are dropped once
 * it is out of date. A stop raises the number first and queues the deletion after it. Queued calls
 * keep their order, so a stop followed by a start removes the old miner before the new one exists.
 */
#include "mining.h"

#include "common/zarnmainnet.h"
#include "embeddedminer.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMining, "zarn.mining")

namespace {

const QString algorithmKey = QStringLiteral("mining/algorithm");
const QString threadsKey = QStringLiteral("mining/threads");
const QString limitKey = QStringLiteral("mining/cpu");
const QString soloKey = QStringLiteral("mining/solo");
const QString autoStartKey = QStringLiteral("mining/autoStart");
const QString publicAddressKey = QStringLiteral("mining/publicAddress");
const QString mobileProfileKey = QStringLiteral("mining/mobileProfile");

constexpr int eventLimit = 50;
// The algorithm index is added to this port, so the values 0 to 2 use 43433 to 43435.
constexpr quint16 basePort = 43433;

} // namespace

Mining::Mining(QObject *parent)
    : Mining(poolHost(), parent)
{
}

Mining::Mining(const QString &poolHost, QObject *parent)
    : QObject(parent)
    , m_poolHost(poolHost.trimmed())
    , m_workerContext(new QObject)
{
    m_algorithm = std::clamp(m_settings.value(algorithmKey, 2).toInt(), 0, 2);
    // A stored count may come from a machine with more cores: 16 becomes 8 where maxThreads() is
    // 8. The outer max turns zero, negative or unreadable values into 1.
    m_threads = std::max(std::min(m_settings.value(threadsKey, 1).toInt(), maxThreads()), 1);
    m_limit = std::clamp(m_settings.value(limitKey, 50).toInt(), 10, 100);
    m_solo = m_settings.value(soloKey, false).toBool();
    m_mineOnStartup = m_settings.value(autoStartKey, false).toBool();
    m_startupAddress = m_settings.value(publicAddressKey).toString();
    const int profile = m_settings.value(mobileProfileKey, 0).toInt();
    // A profile outside 0 to 4 falls back to 0, not to the nearest valid value as the algorithm
    // and limit do.
    m_mobileProfile = profile >= 0 && profile <= 4 ? profile : 0;

    m_workerThread.setObjectName(QStringLiteral("zarn-miner"));
    m_workerContext->moveToThread(&m_workerThread);
    // The context lives on the worker thread, so it has to be deleted there. It has no parent,
    // which moveToThread requires, so this connection is what frees it.
    connect(&m_workerThread, &QThread::finished, m_workerContext, &QObject::deleteLater);
    m_workerThread.start(QThread::InheritPriority);
}

Mining::~Mining()
{
    // Must run on the object's own thread: the blocking call below would deadlock if made from the
    // worker thread.
    stop();
    // Returns once every call queued before it, the stop included, has run.
    QMetaObject::invokeMethod(m_workerContext, [] {}, Qt::BlockingQueuedConnection);
    // Leaving the event loop any earlier could strand the queued call that stops and deletes the
    // miner. The wait then keeps the QThread member from being destroyed while it still runs.
    m_workerThread.quit();
    m_workerThread.wait();
}

int Mining::maxThreads() const
{
    return std::max(QThread::idealThreadCount(), 1);
}

QString Mining::poolHost()
{
    return zarn_mainnet::pool_host;
}

QString Mining::endpoint() const
{
    if (!poolAvailable())
        return {};
    return QStringLiteral("%1:%2").arg(m_poolHost).arg(basePort + m_algorithm);
}

void Mining::start(const QString &address)
{
    startWorker(address);
}

void Mining::stop()
{
    stopWorker();
}

void Mining::startWorker(const QString &address)
{
    // Without a pool a session would only ever be connecting.
    if (m_active || !poolAvailable() || !zarn_mainnet::isMainnetAddress(address))
        return;
    // The state is reset here and not in stopWorker(), so the events of an ended session stay
    // visible until the next start.
    m_events.clear();
    m_payoutAddress = address;
    m_preparing = false;
    m_preparationPercent = 0;
    m_memoryMode.clear();
    m_safetyDetail.clear();
    m_effectiveDuty = 0;
    m_effectiveThreads = 0;
    m_active = true;
    m_jitActive = false;
    // From here current() rejects whatever an earlier session still has in the queue.
    const quint64 session = ++m_session;
    m_thermalStatus = -1;

    const QString login = address + QStringLiteral(".desktop");
    // The password field tells the pool which mode is wanted: solo or shared.
    const QString password = m_solo ? QStringLiteral("solo") : QStringLiteral("x");
    const quint16 port = quint16(basePort + m_algorithm);
    // The settings are copied into locals so that the worker thread never reads members which this
    // thread may change.
    const int threads = m_threads;
    const int limit = m_limit;
    const int profile = m_mobileProfile;
    const auto algorithm = zarn_classic::Algorithm(m_algorithm);

    m_accepted = 0;
    m_rejected = 0;
    m_rate = 0;
    m_status = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Připojuji se k poolu…"));
    record(m_status, QString());
    Q_EMIT changed();

    qCInfo(lcMining) << "mining session" << session << "on port" << port << "with" << threads << "threads";
    QMetaObject::invokeMethod(
        m_workerContext,
        [this, session, host = m_poolHost, login, password, port, threads, limit, profile, algorithm] {
            m_miner = new EmbeddedMiner(m_workerContext);
            // Connected before start(), so that no early signal is lost.
            connectMiner(m_miner, session);
            m_miner->start(host, port, login, password, threads, limit, profile, algorithm);
        },
        Qt::QueuedConnection);
}

void Mining::connectMiner(EmbeddedMiner *miner, quint64 session)
{
    // Handles both status and error. It runs on this object's thread although connectMiner()
    // itself runs on the worker, so the members need no lock. A repeated text adds no event but
    // still emits changed().
    const auto text = [this, session](const QString &value) {
        if (!current(session))
            return;
        if (value != m_status) {
            record(value, QString());
            m_status = value;
        }
        Q_EMIT changed();
    };
    connect(miner, &EmbeddedMiner::status, this, text, Qt::QueuedConnection);
    connect(miner, &EmbeddedMiner::error, this, text, Qt::QueuedConnection);
    connect(
        miner, &EmbeddedMiner::notice, this,
        [this, session](const QString &message, const QString &detail) {
            if (current(session))
                record(message, detail);
        },
        Qt::QueuedConnection);
    connect(
        miner, &EmbeddedMiner::preparationChanged, this,
        [this, session](bool preparing, int percent) {
            if (!current(session))
                return;
            m_preparing = preparing;
            m_preparationPercent = percent;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
    connect(
        miner, &EmbeddedMiner::runtimeChanged, this,
        [this, session](const QString &memoryMode, bool jit, int duty, int threads, const QString &detail) {
            if (!current(session))
                return;
            m_memoryMode = memoryMode;
            m_jitActive = jit;
            m_effectiveDuty = duty;
            m_effectiveThreads = threads;
            m_safetyDetail = detail;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
    connect(
        miner, &EmbeddedMiner::deviceStateChanged, this,
        [this, session](int thermalStatus) {
            if (!current(session))
                return;
            m_thermalStatus = thermalStatus;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
    connect(
        miner, &EmbeddedMiner::safetyStopped, this,
        [this, session](const QString &reason) {
            if (!current(session))
                return;
            // The stop comes first because it writes its own status text, which the reason then
            // replaces. It also raises the session number, so later reports of this miner cannot
            // overwrite the reason.
            stop();
            m_safetyDetail = reason;
            m_status = reason;
            record(reason, QString());
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
    connect(
        miner, &EmbeddedMiner::stats, this,
        [this, session](double hashRate, int accepted, int rejected) {
            if (!current(session))
                return;
            m_rate = hashRate;
            m_accepted = accepted;
            m_rejected = rejected;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

void Mining::stopWorker()
{
    if (!m_active)
        return;
    // Raised before the miner is told to stop: reports it sends until its deletion then change
    // nothing. The accepted and rejected counts are not cleared here and stay readable until the
    // next start.
    ++m_session;
    m_active = false;
    m_rate = 0;
    m_preparing = false;
    m_preparationPercent = 0;
    m_memoryMode.clear();
    m_jitActive = false;
    m_effectiveDuty = 0;
    m_effectiveThreads = 0;
    m_payoutAddress.clear();
    m_status = QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Těžba zastavena."));
    record(m_status, QString());
    // Runs after the creation queued by the matching start, even if that has not run yet, so a
    // quick start and stop leaves no miner behind.
    QMetaObject::invokeMethod(
        m_workerContext,
        [this] {
            if (!m_miner)
                return;
            m_miner->stop();
            delete m_miner;
            m_miner = nullptr;
        },
        Qt::QueuedConnection);
    Q_EMIT changed();
}

void Mining::record(const QString &message, const QString &detail)
{
    if (message.isEmpty())
        return;
    // Only a repeat of the newest message is dropped, and only when it has no detail. A notice
    // with a detail, such as a block height, is added even when its text is the same.
    if (!m_events.isEmpty() && detail.isEmpty()
        && m_events.constFirst().toMap().value(QStringLiteral("message")).toString() == message)
        return;
    // The list runs from newest to oldest, so the last entry is the one to give up: the 51st event
    // pushes out the first.
    if (m_events.size() >= eventLimit)
        m_events.removeLast();
    m_events.prepend(QVariantMap{{QStringLiteral("time"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))},
                                 {QStringLiteral("message"), message},
                                 {QStringLiteral("detail"), detail}});
    Q_EMIT eventsChanged();
}

void Mining::setAlgorithm(int value)
{
    if (value < 0 || value > 2 || value == m_algorithm)
        return;
    QString address;
    // Unlike the thread, limit and solo setters, this one works during a session by restarting it.
    // The address is copied first because stopWorker() clears it.
    if (m_active) {
        address = m_payoutAddress;
        stopWorker();
    }
    m_algorithm = value;
    m_settings.setValue(algorithmKey, value);
    // Follows the assignment of m_algorithm, from which the new session takes its port. The
    // address is empty when nothing was running, so choosing an algorithm while idle does not
    // start mining.
    if (!address.isEmpty())
        startWorker(address);
    Q_EMIT changed();
}

void Mining::setThreads(int value)
{
    // The running miner received its thread count at the start, so a change is ignored until the
    // session ends. The limit and solo setters do the same.
    if (m_active)
        return;
    value = value > maxThreads() ? maxThreads() : value;
    value = value <= 0 ? 1 : value;
    if (value == m_threads)
        return;
    m_threads = value;
    m_settings.setValue(threadsKey, value);
    Q_EMIT changed();
}

void Mining::setLimit(int value)
{
    if (m_active)
        return;
    value = std::clamp(value, 10, 100);
    if (value == m_limit)
        return;
    m_limit = value;
    m_settings.setValue(limitKey, value);
    Q_EMIT changed();
}

void Mining::setSolo(bool value)
{
    if (m_active || value == m_solo)
        return;
    m_solo = value;
    m_settings.setValue(soloKey, value);
    Q_EMIT changed();
}

void Mining::setMineOnStartup(bool value)
{
    // Allowed during a session, because the value is read only at launch.
    if (value == m_mineOnStartup)
        return;
    m_mineOnStartup = value;
    m_settings.setValue(autoStartKey, value);
    Q_EMIT changed();
}

void Mining::setMobileProfile(int)
{
    // The desktop offers no mobile profile.
}

void Mining::startIfEnabled()
{
    qCDebug(lcMining) << "start-up: mining";
    if (m_mineOnStartup)
        start(m_startupAddress);
}

void Mining::rememberAddress(const QString &address)
{
    // An invalid address leaves the remembered one in place.
    if (address == m_startupAddress || !zarn_mainnet::isMainnetAddress(address))
        return;
    m_startupAddress = address;
    m_settings.setValue(publicAddressKey, address);
    Q_EMIT changed();
}

void Mining::switchWallet()
{
    // The session pays to the old wallet's address, so it ends before that address is forgotten.
    // The wish to mine at launch is kept and applies to the next address remembered.
    stop();
    m_startupAddress.clear();
    m_settings.remove(publicAddressKey);
    // Writes the removal out at once instead of leaving it to a later automatic sync.
    m_settings.sync();
    Q_EMIT changed();
}
