#pragma once

#include <QObject>
#include <QSettings>
#include <QThread>
#include <QVariantList>

class EmbeddedMiner;

// The controller of the built-in CPU miner, the context property "mining".
// It keeps the mining settings, runs one pool client (EmbeddedMiner) per
// session on a worker thread it owns, and publishes what the client reports.
// A session counter makes signals that arrive late from an earlier session
// change nothing. Texts in status, safetyDetail and the events are Czech
// source texts; the interface translates them in the context "Runtime".
class Mining : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int algorithm READ algorithm WRITE setAlgorithm NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(double rate MEMBER m_rate NOTIFY changed)
    Q_PROPERTY(int accepted MEMBER m_accepted NOTIFY changed)
    Q_PROPERTY(int rejected MEMBER m_rejected NOTIFY changed)
    Q_PROPERTY(QVariantList events MEMBER m_events NOTIFY eventsChanged)
    Q_PROPERTY(QString status MEMBER m_status NOTIFY changed)
    Q_PROPERTY(int threads READ threads WRITE setThreads NOTIFY changed)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY changed)
    Q_PROPERTY(bool solo READ solo WRITE setSolo NOTIFY changed)
    Q_PROPERTY(int maxThreads READ maxThreads CONSTANT)
    Q_PROPERTY(QString endpoint READ endpoint NOTIFY changed)
    // False in a build made without a pool host: nothing can be mined.
    Q_PROPERTY(bool poolAvailable READ poolAvailable CONSTANT)
    Q_PROPERTY(bool mineOnStartup READ mineOnStartup WRITE setMineOnStartup NOTIFY changed)
    Q_PROPERTY(QString startupAddress READ startupAddress NOTIFY changed)
    Q_PROPERTY(QString payoutAddress READ payoutAddress NOTIFY changed)
    Q_PROPERTY(bool mobileProfiles READ mobileProfiles CONSTANT)
    Q_PROPERTY(int mobileProfile READ mobileProfile WRITE setMobileProfile NOTIFY changed)
    Q_PROPERTY(bool preparing MEMBER m_preparing NOTIFY changed)
    Q_PROPERTY(int preparationPercent MEMBER m_preparationPercent NOTIFY changed)
    Q_PROPERTY(QString memoryMode MEMBER m_memoryMode NOTIFY changed)
    Q_PROPERTY(bool jitActive MEMBER m_jitActive NOTIFY changed)
    Q_PROPERTY(int effectiveDuty MEMBER m_effectiveDuty NOTIFY changed)
    Q_PROPERTY(int effectiveThreads MEMBER m_effectiveThreads NOTIFY changed)
    Q_PROPERTY(int thermalStatus MEMBER m_thermalStatus NOTIFY changed)
    Q_PROPERTY(QString safetyDetail MEMBER m_safetyDetail NOTIFY changed)
public:
    explicit Mining(QObject *parent = nullptr);
    // Mines at poolHost instead of the build's pool host; empty: no pool.
    explicit Mining(const QString &poolHost, QObject *parent = nullptr);
    ~Mining() override;

    Q_INVOKABLE void start(const QString &address);
    Q_INVOKABLE void stop();

    // When the user asked to mine at launch, starts with the remembered
    // address.
    void startIfEnabled();
    // Remembers a valid payout address for launches.
    void rememberAddress(const QString &address);
    // Stops and forgets the remembered address: another wallet takes over.
    void switchWallet();

    int algorithm() const { return m_algorithm; }
    bool active() const { return m_active; }
    int threads() const { return m_threads; }
    int limit() const { return m_limit; }
    bool solo() const { return m_solo; }
    int maxThreads() const;
    QString endpoint() const;
    bool poolAvailable() const { return !m_poolHost.isEmpty(); }
    bool mineOnStartup() const { return m_mineOnStartup; }
    QString startupAddress() const { return m_startupAddress; }
    QString payoutAddress() const { return m_payoutAddress; }
    bool mobileProfiles() const { return false; }
    int mobileProfile() const { return m_mobileProfile; }
    double rate() const { return m_rate; }
    int accepted() const { return m_accepted; }
    int rejected() const { return m_rejected; }
    QVariantList events() const { return m_events; }
    QString status() const { return m_status; }
    bool preparing() const { return m_preparing; }
    int preparationPercent() const { return m_preparationPercent; }
    QString memoryMode() const { return m_memoryMode; }
    QString safetyDetail() const { return m_safetyDetail; }

    void setAlgorithm(int value);
    void setThreads(int value);
    void setLimit(int value);
    void setSolo(bool value);
    void setMineOnStartup(bool value);
    void setMobileProfile(int value);

    // The build's pool host, an IPv4 address; empty when the build has none.
    static QString poolHost();

Q_SIGNALS:
    void changed();
    void eventsChanged();

private:
    void startWorker(const QString &address);
    void stopWorker();
    void record(const QString &message, const QString &detail);
    // True when a signal of session belongs to the running session.
    bool current(quint64 session) const { return m_active && session == m_session; }
    void connectMiner(EmbeddedMiner *miner, quint64 session);

    QVariantList m_events;
    const QString m_poolHost;
    QSettings m_settings;
    QThread m_workerThread;
    QObject *m_workerContext = nullptr;
    EmbeddedMiner *m_miner = nullptr; // only on m_workerThread
    bool m_active = false;
    bool m_solo = false;
    bool m_mineOnStartup = false;
    QString m_startupAddress;
    QString m_payoutAddress;
    quint64 m_session = 0;
    int m_threads = 1;
    int m_limit = 50;
    int m_accepted = 0;
    int m_rejected = 0;
    double m_rate = 0;
    QString m_status;
    int m_algorithm = 2;
    int m_mobileProfile = 0;
    bool m_preparing = false;
    bool m_jitActive = false;
    int m_preparationPercent = 0;
    int m_effectiveDuty = 0;
    int m_effectiveThreads = 0;
    int m_thermalStatus = -1;
    QString m_memoryMode;
    QString m_safetyDetail;
};
