#pragma once

#include "common/statustext.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSettings>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// The rules of the ad campaigns, apart from the controller so that they can
// be checked without a network.
namespace zarn_ads {

inline constexpr qint64 viewWindowSeconds = 86400;
inline constexpr int catalogLimit = 24576;
inline constexpr int catalogTimeoutMs = 10000;
inline constexpr int largestDailyLimit = 24;
inline constexpr int regionLimit = 48;

// Atoms of a reward text in coins (100000000 atoms a coin); 0 when the text
// is no valid reward, zero included. `canonical` receives the normalised
// text of a valid one.
quint64 rewardAtoms(const QString &text, QString *canonical = nullptr);

// The views (campaign id to the Unix second it was chosen) of the 24 hours
// up to `now`, both ends included; later or older ones are left out.
QVariantMap recentViews(const QVariantMap &views, qint64 now);

// What a campaign needs besides a free place under the daily limit.
struct Offer
{
    quint64 floor = 0; // rewardAtoms of the user's minimum
    QString country; // upper case or empty
    QString region;
    qint64 now = 0; // Unix seconds
    QVariantMap recent; // recentViews of the stored views
};

// The current-ad map ({title, text, url, reward}) of a campaign that the
// offer accepts; an empty map when any rule fails.
QVariantMap acceptedCampaign(const QJsonValue &campaign, const Offer &offer);

// The first input of an offer that a save refuses, by the property that
// holds it ("minimum", "dailyLimit", "country", "region"); empty when the
// offer is acceptable. A region without a country blames the country.
QString offerFault(const QString &minimum, int limit, const QString &country, const QString &region);

} // namespace zarn_ads

// Opt-in ad campaigns: the user's offer (settings "zarnAds/"), the catalog
// fetched on request, and the campaign on show in the window's footer. The
// reward is only an offer shown to the user; nothing is paid here.
class WalletAds : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool whileLocked READ isWhileLocked WRITE setWhileLocked NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString minimum READ minimumReward NOTIFY changed)
    Q_PROPERTY(int dailyLimit READ limit NOTIFY changed)
    Q_PROPERTY(QString country READ targetCountry NOTIFY changed)
    Q_PROPERTY(QString region READ targetRegion NOTIFY changed)
    Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(QString invalidField READ invalidField NOTIFY changed)
public:
    // Seconds since the Unix epoch; tests put their own clock in.
    using Clock = std::function<qint64()>;
    // Opens a link in the system browser; false when none could be opened.
    using Opener = std::function<bool(const QUrl &)>;

    explicit WalletAds(QObject *parent = nullptr);
    // Reads the catalog from `catalog` and the time from `clock`.
    WalletAds(const QUrl &catalog, Clock clock, QObject *parent = nullptr);
    WalletAds(const QUrl &catalog, Clock clock, Opener opener, QObject *parent = nullptr);
    ~WalletAds() override;

    bool isEnabled() const { return enabled; }
    bool isWhileLocked() const { return whileLocked; }
    bool isLoading() const { return loading; }
    // The minimum with the interface language's decimal sign.
    QString minimumReward() const;
    int limit() const { return dailyLimit; }
    QString targetCountry() const { return country; }
    QString targetRegion() const { return region; }
    QString statusText() const { return status.toString(); }
    // The offer input that the last save refused (see zarn_ads::offerFault).
    QString invalidField() const { return fault; }
    bool walletOpen() const { return walletIsOpen; }

    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }

    Q_INVOKABLE bool save(const QString &minimum, int limit, const QString &country, const QString &region);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openAd();
    Q_INVOKABLE void dismissAd();

    void setEnabled(bool value);
    void setWhileLocked(bool value);

    bool allowed() const;
    QVariantMap current() const;
    // Forgets the ad on show and any outstanding reply.
    void closeAd();
    // Chooses the ad on show from a catalog.
    void show(const QJsonObject &catalog);

public Q_SLOTS:
    void setWalletOpen(bool open);

Q_SIGNALS:
    void changed();

private:
    void finishRefresh(class QNetworkReply *reply, qint64 captured);

    QSettings settings;
    QNetworkAccessManager manager;
    bool enabled = false;
    bool whileLocked = false;
    bool walletIsOpen = false;
    bool loading = false;
    qint64 generation = 0;
    int dailyLimit = 3;
    QString minimum;
    QString country;
    QString region;
    StatusText status;
    QString fault;
    QVariantMap currentAd;
    QUrl catalogUrl;
    Clock clock;
    Opener opener;
};
