/*
 * Picks at most one campaign from a downloaded catalog and holds it until it is closed. The
 * zarn_ads functions judge plain values, while WalletAds keeps the state and the settings.
 * refresh() checks permission and the daily limit and starts the download; finishRefresh() hands a
 * usable body to show(), which keeps the first accepted campaign and records its view. Changes
 * that affect the choice call closeAd() before refresh(), because refresh() does nothing while an
 * ad is on show or loading. closeAd() also raises generation, which makes a reply still under way
 * count as stale.
 */
#include "services/ads/walletads.h"

#include "common/languagenotice.h"
#include "common/servicerequest.h"
#include "common/zarnmainnet.h"
#include "tamramount.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zarn_ads {

namespace {

constexpr quint64 atomsPerCoin = 100000000;
constexpr int rewardTextLimit = 30;
constexpr int titleLimit = 90;
constexpr int textLimit = 360;

// Reads a whole decimal that fits in 64 bits.
bool readUnsigned(const QString &digits, quint64 *value)
{
    bool ok = false;
    *value = digits.toULongLong(&ok, 10);
    return ok;
}

// A targeting member of a campaign: missing or an empty string targets
// everyone; anything but a string never matches.
bool targets(const QJsonObject &campaign, const QString &key, const QString &own, Qt::CaseSensitivity sensitivity)
{
    // An explicit null is neither undefined nor a string, so it matches nobody, unlike a missing
    // member.
    const QJsonValue value = campaign.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    const QString wanted = value.toString();
    // A user who left the field empty matches only campaigns that do not target it.
    return wanted.isEmpty() || wanted.compare(own, sensitivity) == 0;
}

// Returns 0 for anything but a whole number, which the expiry check then treats as long past. The
// bound of 9.0e15 lies below 2^53, so every whole number within it is exact as a double and fits
// the cast.
qint64 integralSeconds(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double seconds = value.toDouble();
    if (seconds != std::floor(seconds) || std::abs(seconds) > 9.0e15)
        return 0;
    return static_cast<qint64>(seconds);
}

} // namespace

quint64 rewardAtoms(const QString &text, QString *canonical)
{
    if (text.size() > rewardTextLimit)
        return 0;
    bool ok = false;
    const QString normal = TamrAmount::normalizeInput(text, &ok);
    if (!ok)
        return 0;
    const qsizetype point = normal.indexOf(QLatin1Char('.'));
    quint64 whole = 0;
    if (!readUnsigned(point < 0 ? normal : normal.left(point), &whole))
        return 0;
    quint64 fraction = 0;
    // Padding on the right scales the fraction to atoms: "0.25" gives "25", then "25000000", so
    // 25000000 atoms. Without it, "0.25" and "0.00000025" would read the same.
    if (point >= 0 && !readUnsigned(normal.mid(point + 1).leftJustified(8, QLatin1Char('0')), &fraction))
        return 0;
    // Tests by division, before the multiplication could wrap round. With a fraction of 9551615
    // the largest whole part is 184467440737; one atom more in the fraction lowers that to
    // 184467440736.
    if (whole > (std::numeric_limits<quint64>::max() - fraction) / atomsPerCoin)
        return 0;
    const quint64 atoms = whole * atomsPerCoin + fraction;
    if (atoms == 0)
        return 0;
    // Written only on success; after a refusal the caller's string is as it was.
    if (canonical)
        *canonical = normal;
    return atoms;
}

QVariantMap recentViews(const QVariantMap &views, qint64 now)
{
    QVariantMap recent;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        bool ok = false;
        const qint64 chosen = it.value().toLongLong(&ok);
        // With now at 100000, times from 13600 to 100000 are kept. A time ahead of the clock, as
        // after the clock was set back, does not count against the limit.
        if (ok && chosen >= now - viewWindowSeconds && chosen <= now)
            recent.insert(it.key(), chosen);
    }
    return recent;
}

QVariantMap acceptedCampaign(const QJsonValue &value, const Offer &offer)
{
    static const QRegularExpression idPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9-]{0,47}")));
    if (!value.isObject())
        return {};
    const QJsonObject campaign = value.toObject();
    const QJsonValue id = campaign.value(QLatin1String("id"));
    // The id is 1 to 48 characters: "spring-1" passes, "-spring" and "Spring" do not. One already
    // in recent is skipped, so a campaign is not chosen twice within the window.
    if (!id.isString() || !idPattern.match(id.toString()).hasMatch() || offer.recent.contains(id.toString()))
        return {};
    const QString title = campaign.value(QLatin1String("title")).toString().trimmed();
    const QString text = campaign.value(QLatin1String("text")).toString().trimmed();
    if (title.isEmpty() || title.size() > titleLimit || text.isEmpty() || text.size() > textLimit)
        return {};
    const QJsonValue reward = campaign.value(QLatin1String("reward"));
    // The reward has to be a JSON string; a bare number counts as 0 and is refused. Zero is tested
    // on its own because a floor of 0 would let it through.
    const quint64 atoms = reward.isString() ? rewardAtoms(reward.toString()) : 0;
    if (atoms == 0 || atoms < offer.floor)
        return {};
    if (!targets(campaign, QStringLiteral("country"), offer.country, Qt::CaseSensitive)
        || !targets(campaign, QStringLiteral("region"), offer.region, Qt::CaseInsensitive))
        return {};
    const QUrl url(campaign.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    // User info is refused because text before an "@" can be mistaken for the host.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    // Only the JSON value true passes; "true", 1 or a missing member does not.
    if (campaign.value(QLatin1String("approved")) != QJsonValue(true))
        return {};
    if (integralSeconds(campaign.value(QLatin1String("expires"))) <= offer.now)
        return {};
    // The id is left out of the map, so show() takes it from the campaign itself. The reward keeps
    // the catalog's own spelling, not the normalised one.
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("text"), text},
        {QStringLiteral("url"), url.toString()},
        {QStringLiteral("reward"), reward.toString()},
    };
}

QString offerFault(const QString &minimum, int limit, const QString &country, const QString &region)
{
    static const QRegularExpression countryPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:[A-Z]{2})?")));
    // Cleaned up before the checks, so " cz " passes as "CZ". save() must apply the same steps, or
    // it would store something other than what was checked here.
    const QString c = country.trimmed().toUpper();
    const QString r = region.trimmed();
    if (rewardAtoms(minimum) == 0)
        return QStringLiteral("minimum");
    if (limit < 1 || limit > largestDailyLimit)
        return QStringLiteral("dailyLimit");
    if (!countryPattern.match(c).hasMatch() || (c.isEmpty() && !r.isEmpty()))
        return QStringLiteral("country");
    if (r.size() > regionLimit)
        return QStringLiteral("region");
    return QString();
}

} // namespace zarn_ads

namespace {

const QString enabledKey = QStringLiteral("zarnAds/enabled");
const QString whileLockedKey = QStringLiteral("zarnAds/whileLocked");
const QString minimumKey = QStringLiteral("zarnAds/minimum");
const QString dailyLimitKey = QStringLiteral("zarnAds/dailyLimit");
const QString countryKey = QStringLiteral("zarnAds/country");
const QString regionKey = QStringLiteral("zarnAds/region");
const QString viewsKey = QStringLiteral("zarnAds/views");
const QString defaultMinimum = QStringLiteral("0.1");

qint64 systemClock()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

WalletAds::WalletAds(QObject *parent)
    : WalletAds(QUrl(zarn_mainnet::adsCatalog), systemClock, parent)
{
}

WalletAds::WalletAds(const QUrl &catalog, Clock clock, QObject *parent)
    : WalletAds(catalog, std::move(clock), [](const QUrl &url) { return QDesktopServices::openUrl(url); }, parent)
{
}

WalletAds::WalletAds(const QUrl &catalog, Clock clock, Opener opener, QObject *parent)
    : QObject(parent)
    , catalogUrl(catalog)
    , clock(std::move(clock))
    , opener(std::move(opener))
{
    // The status and the minimum reward read in the interface language.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &WalletAds::changed);
    enabled = settings.value(enabledKey, false).toBool();
    whileLocked = settings.value(whileLockedKey, false).toBool();
    // A stored text that is no number reads as 0 and becomes 1; 100 becomes the largest limit, 24.
    dailyLimit = std::clamp(settings.value(dailyLimitKey, 3).toInt(), 1, zarn_ads::largestDailyLimit);
    minimum = settings.value(minimumKey, defaultMinimum).toString();
    // Replaced in memory only; the stored setting stays until the next save(). A valid minimum
    // here means the floor in show() is never 0.
    if (zarn_ads::rewardAtoms(minimum) == 0)
        minimum = defaultMinimum;
    country = settings.value(countryKey).toString();
    region = settings.value(regionKey).toString();
}

WalletAds::~WalletAds() = default;

QString WalletAds::minimumReward() const
{
    return zarn_amount::shownAmount(minimum);
}

bool WalletAds::allowed() const
{
    return enabled && (walletIsOpen || whileLocked);
}

QVariantMap WalletAds::current() const
{
    return allowed() ? currentAd : QVariantMap();
}

void WalletAds::setEnabled(bool value)
{
    if (value == enabled)
        return;
    enabled = value;
    settings.setValue(enabledKey, value);
    // Has to come before refresh(), which returns early while an ad is on show or loading. It also
    // emits changed() for the new value.
    closeAd();
    if (allowed())
        refresh();
}

void WalletAds::setWhileLocked(bool value)
{
    if (value == whileLocked)
        return;
    whileLocked = value;
    settings.setValue(whileLockedKey, value);
    closeAd();
    if (allowed())
        refresh();
}

void WalletAds::setWalletOpen(bool open)
{
    if (open == walletIsOpen)
        return;
    const bool wasAllowed = allowed();
    walletIsOpen = open;
    // With whileLocked on, or ads disabled, opening or locking the wallet makes no difference to
    // allowed(), so an ad on show stays.
    if (allowed() == wasAllowed)
        return;
    closeAd();
    if (allowed())
        refresh();
}

void WalletAds::closeAd()
{
    // The download itself is not aborted; its reply is recognised as old by its number. If
    // refresh() captured 5, this makes it 6 and finishRefresh() drops the reply.
    ++generation;
    loading = false;
    currentAd.clear();
    status = {};
    fault.clear();
    Q_EMIT changed();
}

void WalletAds::dismissAd()
{
    closeAd();
}

void WalletAds::openAd()
{
    if (!allowed() || currentAd.isEmpty())
        return;
    if (opener(QUrl(currentAd.value(QStringLiteral("url")).toString(), QUrl::TolerantMode)))
        return;
    status = trStatus("Odkaz kampaně se nepodařilo otevřít v prohlížeči.");
    Q_EMIT changed();
}

bool WalletAds::save(const QString &minimumText, int limit, const QString &countryText, const QString &regionText)
{
    const QString refused = zarn_ads::offerFault(minimumText, limit, countryText, regionText);
    // A refusal changes only the status and the blamed field; the previous offer, its settings and
    // the ad on show all stay.
    if (!refused.isEmpty()) {
        status = trStatus("Ověř odměnu, denní limit a dvoupísmenný kód země.");
        fault = refused;
        Q_EMIT changed();
        return false;
    }
    const QString c = countryText.trimmed().toUpper();
    const QString r = regionText.trimmed();
    QString canonical;
    zarn_ads::rewardAtoms(minimumText, &canonical);
    minimum = canonical;
    dailyLimit = limit;
    country = c;
    region = r;
    settings.setValue(minimumKey, minimum);
    settings.setValue(dailyLimitKey, dailyLimit);
    settings.setValue(countryKey, country);
    settings.setValue(regionKey, region);
    closeAd();
    // Set after closeAd(), which clears the status.
    status = trStatus("Nabídka pro příjem reklam byla uložena.");
    Q_EMIT changed();
    if (allowed())
        refresh();
    return true;
}

void WalletAds::refresh()
{
    if (!allowed() || loading || !currentAd.isEmpty())
        return;
    const qint64 now = clock();
    // Checked before the request, so a used-up limit costs no download. With a limit of 3, a new
    // ad is possible once the oldest of three views is more than 86400 seconds old.
    if (zarn_ads::recentViews(settings.value(viewsKey).toMap(), now).size() >= dailyLimit) {
        status = trStatus("Denní limit reklam je vyčerpán.");
        Q_EMIT changed();
        return;
    }
    loading = true;
    status = {};
    Q_EMIT changed();

    const qint64 captured = ++generation;
    QNetworkReply *reply = zarn_services::limitTotalTime(
        manager.get(zarn_services::serviceRequest(catalogUrl, zarn_ads::catalogTimeoutMs)), zarn_ads::catalogTimeoutMs);
    // The one extra byte is what reveals an oversized body: with a buffer of exactly catalogLimit,
    // the count could never exceed the limit.
    reply->setReadBufferSize(zarn_ads::catalogLimit + 1);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // Nothing is read before the reply finishes, so bytesAvailable() stands for all of the
        // body received so far.
        if (reply->bytesAvailable() > zarn_ads::catalogLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, captured] { finishRefresh(reply, captured); });
}

void WalletAds::finishRefresh(QNetworkReply *reply, qint64 captured)
{
    // Comes before the stale check so that dropped replies are freed as well.
    reply->deleteLater();
    // A stale reply must leave loading alone, since a newer request may be the one now under way.
    if (captured != generation || !allowed())
        return;
    loading = false;
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > zarn_ads::catalogLimit
        || httpStatus != 200) {
        status = trStatus("Katalog reklam ZARN teď není dostupný.");
    } else {
        show(QJsonDocument::fromJson(reply->readAll()).object());
    }
    Q_EMIT changed();
}

void WalletAds::show(const QJsonObject &catalog)
{
    const QJsonValue campaigns = catalog.value(QLatin1String("campaigns"));
    // A version that is missing, a string or not a whole number reads as 0 and is refused.
    if (catalog.value(QLatin1String("version")).toInteger(0) != 1 || !campaigns.isArray()) {
        status = trStatus("Katalog reklam ZARN nelze načíst.");
        return;
    }
    zarn_ads::Offer offer;
    // Time and views are taken afresh, because the download may have lasted seconds and a campaign
    // can have expired meanwhile.
    offer.now = clock();
    offer.recent = zarn_ads::recentViews(settings.value(viewsKey).toMap(), offer.now);
    offer.floor = zarn_ads::rewardAtoms(minimum);
    offer.country = country;
    offer.region = region;
    const QJsonArray list = campaigns.toArray();
    // The first acceptable campaign wins, so the catalog's order decides, not the size of the
    // reward.
    for (const QJsonValue &campaign : list) {
        if (offer.recent.size() >= dailyLimit)
            break;
        const QVariantMap accepted = zarn_ads::acceptedCampaign(campaign, offer);
        if (accepted.isEmpty())
            continue;
        currentAd = accepted;
        // The view counts from the moment of choice, whether or not the ad is ever opened. Storing
        // recent instead of the full map also drops views older than the window, so the setting
        // does not keep growing.
        offer.recent.insert(campaign.toObject().value(QLatin1String("id")).toString(), offer.now);
        settings.setValue(viewsKey, offer.recent);
        return;
    }
    status = trStatus("Pro tvoje nastavení teď není schválená kampaň.");
}
