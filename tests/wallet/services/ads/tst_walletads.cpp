// The ad campaigns: the offer's rules, which campaign a catalog yields, the
// daily limit on a test clock, and catalog requests against a canned server.
#include "common/languagenotice.h"
#include "eventloop.h"
#include "services/ads/walletads.h"
#include "wallet/cannedserver.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// The test clock's zero point, in seconds. Expiry times and view stamps are written relative to
// it, so no result depends on the real date.
constexpr qint64 start = 1800000000;

// Builds a campaign that passes the eligibility rules, then applies the changes, so a row needs to
// name only the field it is about. The spaces around title and text are there to be trimmed, and
// the url holds an escaped letter to show where it is decoded.
QJsonObject campaign(const QString &id, const QJsonObject &changes = {})
{
    QJsonObject base{{u"id"_s, id},
                     {u"title"_s, u"  Svíce poutníka  "_s},
                     {u"text"_s, u" Vosk pro dlouhé noci. "_s},
                     {u"reward"_s, u"2"_s},
                     {u"url"_s, u"https://shop.example/svice?druh=v%C3%B3sk"_s},
                     {u"approved"_s, true},
                     {u"expires"_s, start + 10 * 86400}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // Null or undefined in changes means "leave this key out", not a JSON null: {expires:
        // Null} gives a campaign with no expires at all. The "missing" rows rely on this.
        if (it.value().isUndefined() || it.value().isNull())
            base.remove(it.key());
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

// The smallest well-formed catalog around the given entries. An empty array is still valid and
// leads to "no campaign", not to "cannot be read".
QJsonObject catalogOf(const QJsonArray &campaigns)
{
    return QJsonObject{{u"version"_s, 1}, {u"campaigns"_s, campaigns}};
}

QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// QDesktopServices calls its handler by slot name on a QObject, so this has to be a class with
// Q_OBJECT and a slot taking a QUrl; a lambda would not do.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class TstWalletAds : public QObject
{
    Q_OBJECT

    qint64 now = start;
    // One server for the whole run. init() resets its queue, request bodies and fallback, but not
    // its list of paths.
    zarn_test::CannedServer server;

    // The clock lambda reads now at each call, so a test moves time by assigning to it, even after
    // the controller is made. Settings outlive the controller, which lets a second make() stand
    // for a restart.
    std::unique_ptr<WalletAds> make()
    {
        return std::make_unique<WalletAds>(server.url(u"/zarn/mainnet/ads-campaigns.json"_s), [this] { return now; });
    }

    // A controller that may show ads, with an open wallet.
    std::unique_ptr<WalletAds> allowedAds()
    {
        // Both switches are needed: an open wallet with ads off asks for nothing, and so do
        // enabled ads with the wallet closed unless whileLocked is set.
        auto ads = make();
        ads->setWalletOpen(true);
        ads->setEnabled(true);
        // Turning ads on looks for a campaign at once; let that end.
        waitIdle(*ads);
        ads->dismissAd();
        // The first look has sent a request of its own. It is forgotten here so that tests count
        // only the requests they cause.
        server.bodies.clear();
        return ads;
    }

    // Runs the event loop until loading ends and returns at once when nothing is loading. After
    // ten seconds it gives up and returns false, so callers should verify the result where it
    // matters.
    bool waitIdle(WalletAds &ads)
    {
        return QTest::qWaitFor([&ads] { return !ads.isLoading(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A QSettings made without arguments finds its place from these two names. They must be
        // set before init() first clears the settings, so that the clearing hits the test's own
        // store.
        QCoreApplication::setOrganizationName(u"ZARN-Test"_s);
        QCoreApplication::setApplicationName(u"walletads"_s);
        // Amounts are shown with the interface language's decimal sign;
        // English writes the stored form.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Runs before each test function and again before each data row. The offer, the switches and
    // the views are kept in QSettings, so without the clearing one row's views would count against
    // the next row's daily limit.
    void init()
    {
        QSettings().clear();
        now = start;
        server.queue.clear();
        server.bodies.clear();
        // An empty catalog by default: the look that allowedAds() sets off then finds no campaign
        // and records no view.
        server.fallback = {200, bytes(catalogOf({}))};
    }

    void rewardAtoms_data()
    {
        QTest::addColumn<QString>("text");
        // A unit has 100000000 atoms, so "1,5" gives 150000000. As 0 means refusal, a reward of
        // zero cannot be told from an unreadable one, and the zero rows below are refused too.
        QTest::addColumn<quint64>("atoms"); // 0: refused
        QTest::addColumn<QString>("canonical");
        QTest::newRow("decimal comma") << u"1,5"_s << quint64(150000000) << u"1.5"_s;
        QTest::newRow("leading point") << u".5"_s << quint64(50000000) << u"0.5"_s;
        QTest::newRow("grouped digits") << u"1 000,5"_s << quint64(100050000000) << u"1000.5"_s;
        // No-break and narrow no-break spaces, which some languages use to group digits, are
        // dropped like plain ones.
        QTest::newRow("no-break spaces") << u"\u00a01\u202f000\u00a0"_s << quint64(100000000000) << u"1000"_s;
        QTest::newRow("one atom") << u"0.00000001"_s << quint64(1) << u"0.00000001"_s;
        // 18446744073709551615 is the largest value of 64 bits. The next two rows go past it,
        // first by one atom and then in the whole part alone; both must be refused, not wrapped
        // round to a small reward.
        QTest::newRow("largest") << u"184467440737.09551615"_s << quint64(18446744073709551615ULL)
                                 << u"184467440737.09551615"_s;
        QTest::newRow("one atom too many") << u"184467440737.09551616"_s << quint64(0) << QString();
        QTest::newRow("whole part beyond 64 bits") << u"99999999999999999999999"_s << quint64(0) << QString();
        // With both signs present the text is refused; the point is not taken for a digit group.
        QTest::newRow("comma and point") << u"1.000,5"_s << quint64(0) << QString();
        // A ninth decimal is less than one atom. It is refused, not rounded.
        QTest::newRow("nine decimals") << u"0.123456789"_s << quint64(0) << QString();
        QTest::newRow("zero") << u"0"_s << quint64(0) << QString();
        QTest::newRow("zero with decimals") << u"0.00"_s << quint64(0) << QString();
        // The length is judged before spaces are dropped: "1" and 30 spaces make 31 characters and
        // fail, while "1" and 29 spaces make 30 and read as 1.
        QTest::newRow("31 characters") << (u"1"_s + QString(30, u' ')) << quint64(0) << QString();
        QTest::newRow("30 characters") << (u"1"_s + QString(29, u' ')) << quint64(100000000) << u"1"_s;
        QTest::newRow("sign") << u"-1"_s << quint64(0) << QString();
        QTest::newRow("empty") << QString() << quint64(0) << QString();
    }

    void rewardAtoms()
    {
        QFETCH(QString, text);
        QFETCH(quint64, atoms);
        QFETCH(QString, canonical);
        // A marker that no row produces. It shows that a refused text leaves the caller's string
        // as it was.
        QString written = u"untouched"_s;
        QCOMPARE(zarn_ads::rewardAtoms(text, &written), atoms);
        QCOMPARE(written, atoms ? canonical : u"untouched"_s);
    }

    void recentViews_data()
    {
        QTest::addColumn<qint64>("chosen");
        QTest::addColumn<bool>("counts");
        QTest::newRow("now") << start << true;
        // The window includes its far edge: an age of 86400 seconds still counts, 86401 does not.
        // A stamp ahead of the clock does not count either.
        QTest::newRow("exactly a day old") << start - 86400 << true;
        QTest::newRow("a day and a second old") << start - 86401 << false;
        QTest::newRow("a second in the future") << start + 1 << false;
    }

    void recentViews()
    {
        QFETCH(qint64, chosen);
        QFETCH(bool, counts);
        // The second entry holds text instead of a time and must be dropped in each row, whatever
        // happens to the first.
        const QVariantMap views{{u"a"_s, chosen}, {u"junk"_s, u"soon"_s}};
        const QVariantMap recent = zarn_ads::recentViews(views, start);
        QCOMPARE(recent.contains(u"a"_s), counts);
        QVERIFY(!recent.contains(u"junk"_s));
    }

    void storedOfferIsCheckedAtStart_data()
    {
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<QVariant>("limit");
        QTest::addColumn<QString>("expectedMinimum");
        QTest::addColumn<int>("expectedLimit");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << u"0.1"_s << 3;
        QTest::newRow("stored offer") << QVariant(u"2.5"_s) << QVariant(7) << u"2.5"_s << 7;
        // A stored limit is pulled into the range 1 to 24, so 0 becomes 1 and 99 becomes 24,
        // whereas a bad minimum falls back to the default 0.1. save() is stricter and refuses such
        // values.
        QTest::newRow("zero minimum") << QVariant(u"0"_s) << QVariant(0) << u"0.1"_s << 1;
        QTest::newRow("unreadable minimum") << QVariant(u"lots"_s) << QVariant(99) << u"0.1"_s << 24;
    }

    void storedOfferIsCheckedAtStart()
    {
        QFETCH(QVariant, minimum);
        QFETCH(QVariant, limit);
        QFETCH(QString, expectedMinimum);
        QFETCH(int, expectedLimit);
        QSettings settings;
        // An invalid QVariant means the key is not written at all, which differs from storing an
        // empty value.
        if (minimum.isValid())
            settings.setValue(u"zarnAds/minimum"_s, minimum);
        if (limit.isValid())
            settings.setValue(u"zarnAds/dailyLimit"_s, limit);
        settings.sync();
        const auto ads = make();
        QCOMPARE(ads->minimumReward(), expectedMinimum);
        QCOMPARE(ads->limit(), expectedLimit);
        // Reading the offer neither turns ads on nor sends a request.
        QVERIFY(!ads->isEnabled() && !ads->isWhileLocked() && ads->current().isEmpty());
        QVERIFY(server.bodies.isEmpty());
    }

    void save_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("accepted");
        // Has two uses: three values for an accepted row, or one field name for a refused row,
        // which save() reads as its first element.
        QTest::addColumn<QStringList>("stored"); // minimum, country, region; or the input at fault
        const QString refused = u"Ověř odměnu, denní limit a dvoupísmenný kód země."_s;
        // The offer is stored in normal form: the comma becomes a point, the country is trimmed
        // and put in upper case, the region only trimmed.
        QTest::newRow("comma reward, lower-case country") << u"1,5"_s << 5 << u" cz "_s << u" Praha "_s << true
                                                          << QStringList{u"1.5"_s, u"CZ"_s, u"Praha"_s};
        QTest::newRow("no targeting") << u".5"_s << 1 << QString() << QString() << true
                                      << QStringList{u"0.5"_s, QString(), QString()};
        QTest::newRow("24 a day") << u"1"_s << 24 << u"DE"_s << QString() << true
                                  << QStringList{u"1"_s, u"DE"_s, QString()};
        QTest::newRow("region of 48") << u"1"_s << 3 << u"SK"_s << QString(48, u'r') << true
                                      << QStringList{u"1"_s, u"SK"_s, QString(48, u'r')};
        QTest::newRow("limit 0") << u"1"_s << 0 << QString() << QString() << false << QStringList{u"dailyLimit"_s};
        QTest::newRow("limit 25") << u"1"_s << 25 << QString() << QString() << false << QStringList{u"dailyLimit"_s};
        QTest::newRow("zero reward") << u"0,00"_s << 3 << QString() << QString() << false << QStringList{u"minimum"_s};
        QTest::newRow("three letters") << u"1"_s << 3 << u"CZE"_s << QString() << false << QStringList{u"country"_s};
        QTest::newRow("digits as country") << u"1"_s << 3 << u"C1"_s << QString() << false << QStringList{u"country"_s};
        // The fault is reported on the country, since that is the input the user has to fill in
        // for the region to count.
        QTest::newRow("region without country") << u"1"_s << 3 << QString() << u"Praha"_s << false << QStringList{u"country"_s};
        // The leading space is trimmed first, and the 49 letters left are still one too many. The
        // row with 48 above is the longest region accepted.
        QTest::newRow("region of 49") << u"1"_s << 3 << u"CZ"_s << (u" "_s + QString(49, u'r')) << false
                                      << QStringList{u"region"_s};
    }

    void save()
    {
        QFETCH(QString, minimum);
        QFETCH(int, limit);
        QFETCH(QString, country);
        QFETCH(QString, region);
        QFETCH(bool, accepted);
        QFETCH(QStringList, stored);
        const auto ads = make();
        QSignalSpy changed(ads.get(), &WalletAds::changed);
        QCOMPARE(ads->save(minimum, limit, country, region), accepted);
        // changed() is emitted for a refusal as well, because the status text and the field at
        // fault have to reach the page.
        QVERIFY(changed.count() >= 1);
        if (!accepted) {
            QCOMPARE(ads->statusText(), u"Ověř odměnu, denní limit a dvoupísmenný kód země."_s);
            QCOMPARE(ads->invalidField(), stored.value(0));
            // A refused save changes nothing: the defaults 0.1 and 3 remain in memory and no
            // minimum is written to the settings.
            QCOMPARE(ads->minimumReward(), u"0.1"_s);
            QCOMPARE(ads->limit(), 3);
            QVERIFY(!QSettings().contains(u"zarnAds/minimum"_s));
            return;
        }
        QCOMPARE(ads->statusText(), u"Nabídka pro příjem reklam byla uložena."_s);
        QCOMPARE(ads->invalidField(), QString());
        QCOMPARE((QStringList{ads->minimumReward(), ads->targetCountry(), ads->targetRegion()}), stored);
        QCOMPARE(ads->limit(), limit);
        // A second controller knows only what was stored, so this shows that the offer was written
        // and not just kept in memory.
        const auto reread = make();
        QCOMPARE((QStringList{reread->minimumReward(), reread->targetCountry(), reread->targetRegion()}), stored);
        QCOMPARE(reread->limit(), limit);
        // Ads are off: saving looks for nothing.
        QVERIFY(server.bodies.isEmpty());
    }

    void eligibility_data()
    {
        // Laid over campaign() and judged against the offer saved in eligibility(): minimum 1,
        // country CZ, region praha. The unchanged campaign offers 2 and has neither country nor
        // region.
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("as it stands") << QJsonObject() << true;
        QTest::newRow("reward equals the minimum") << QJsonObject{{u"reward"_s, u"1"_s}} << true;
        // One atom below the minimum of 1, so the comparison has to be exact; the row above shows
        // that an equal reward is enough.
        QTest::newRow("reward below the minimum") << QJsonObject{{u"reward"_s, u"0.99999999"_s}} << false;
        QTest::newRow("reward as a number") << QJsonObject{{u"reward"_s, 5}} << false;
        QTest::newRow("reward unreadable") << QJsonObject{{u"reward"_s, u"five"_s}} << false;
        QTest::newRow("plain http") << QJsonObject{{u"url"_s, u"http://shop.example/"_s}} << false;
        QTest::newRow("user information") << QJsonObject{{u"url"_s, u"https://me:pw@shop.example/"_s}} << false;
        // Three slashes leave the host empty although the scheme is right.
        QTest::newRow("no host") << QJsonObject{{u"url"_s, u"https:///x"_s}} << false;
        QTest::newRow("not a strict url") << QJsonObject{{u"url"_s, u"https://shop.example/a b"_s}} << false;
        // The expiry must lie after the clock: start itself is too late, start + 1 still passes.
        QTest::newRow("expires now") << QJsonObject{{u"expires"_s, start}} << false;
        QTest::newRow("expires a second later") << QJsonObject{{u"expires"_s, start + 1}} << true;
        QTest::newRow("expires missing") << QJsonObject{{u"expires"_s, QJsonValue::Null}} << false;
        QTest::newRow("expires not integral") << QJsonObject{{u"expires"_s, start + 0.5}} << false;
        QTest::newRow("approved missing") << QJsonObject{{u"approved"_s, QJsonValue::Null}} << false;
        // Only the JSON value true approves a campaign; the text "true" does not.
        QTest::newRow("approved as text") << QJsonObject{{u"approved"_s, u"true"_s}} << false;
        QTest::newRow("id in upper case") << QJsonObject{{u"id"_s, u"Svice"_s}} << false;
        QTest::newRow("id starting with a dash") << QJsonObject{{u"id"_s, u"-svice"_s}} << false;
        QTest::newRow("id of 48") << QJsonObject{{u"id"_s, QString(48, u'a')}} << true;
        QTest::newRow("id of 49") << QJsonObject{{u"id"_s, QString(49, u'a')}} << false;
        // In a regular expression, $ also matches before a final newline, so a pattern ending that
        // way would let this id through.
        QTest::newRow("id with a newline") << QJsonObject{{u"id"_s, u"svice\n"_s}} << false;
        QTest::newRow("blank title") << QJsonObject{{u"title"_s, u"   "_s}} << false;
        QTest::newRow("title of 90") << QJsonObject{{u"title"_s, QString(90, u't')}} << true;
        QTest::newRow("title of 91") << QJsonObject{{u"title"_s, QString(91, u't')}} << false;
        QTest::newRow("text of 360") << QJsonObject{{u"text"_s, QString(360, u't')}} << true;
        QTest::newRow("text of 361") << QJsonObject{{u"text"_s, QString(361, u't')}} << false;
        QTest::newRow("text missing") << QJsonObject{{u"text"_s, QJsonValue::Null}} << false;
        QTest::newRow("own country") << QJsonObject{{u"country"_s, u"CZ"_s}} << true;
        // The campaign's country is compared as written. Only the user's own input is put in upper
        // case, by save().
        QTest::newRow("country in lower case") << QJsonObject{{u"country"_s, u"cz"_s}} << false;
        QTest::newRow("other country") << QJsonObject{{u"country"_s, u"SK"_s}} << false;
        // An empty country means no targeting, the same as a missing one.
        QTest::newRow("empty country") << QJsonObject{{u"country"_s, u""_s}} << true;
        // Regions, unlike countries, match without regard to case: PRAHA fits the saved praha.
        QTest::newRow("region in other case") << QJsonObject{{u"region"_s, u"PRAHA"_s}} << true;
        QTest::newRow("other region") << QJsonObject{{u"region"_s, u"Brno"_s}} << false;
        QTest::newRow("region as a number") << QJsonObject{{u"region"_s, 7}} << false;
    }

    void eligibility()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(bool, chosen);
        const auto ads = allowedAds();
        // Ads are on, so saving starts a look of its own. It has to end and be dismissed before
        // show() hands over the catalog directly, or its outcome could mix with the one under
        // test.
        QVERIFY(ads->save(u"1"_s, 3, u"CZ"_s, u"praha"_s));
        QVERIFY(waitIdle(*ads));
        ads->dismissAd();
        ads->show(catalogOf({campaign(u"svice"_s, changes)}));
        QCOMPARE(!ads->current().isEmpty(), chosen);
        if (!chosen) {
            QCOMPARE(ads->statusText(), u"Pro tvoje nastavení teď není schválená kampaň."_s);
            // A campaign that was not chosen leaves no view and so uses up none of the daily
            // limit.
            QVERIFY(!QSettings().contains(u"zarnAds/views"_s));
            return;
        }
        QCOMPARE(ads->statusText(), QString());
        // The view is stored under the campaign's id, which is "svice" unless the row replaces it.
        QCOMPARE(QSettings().value(u"zarnAds/views"_s).toMap().keys(), QStringList{changes.value(u"id"_s).toString(u"svice"_s)});
    }

    void currentAdIsTheTrimmedCampaign()
    {
        const auto ads = allowedAds();
        // An unapproved campaign and an entry that is no object come first. Both are passed over
        // and do not spoil the catalog; the third entry is taken.
        ads->show(catalogOf({campaign(u"nothing-here"_s, {{u"approved"_s, false}}), QJsonValue(u"junk"_s),
                             campaign(u"svice"_s, {{u"reward"_s, u" 0,50 "_s}})}));
        // Title and text are trimmed and the url is decoded for display, %C3%B3 becoming ó. The
        // reward keeps the catalog's own text, spaces and comma included, although it was read as
        // 0.5 to compare with the minimum.
        const QVariantMap expected{{u"title"_s, u"Svíce poutníka"_s},
                                   {u"text"_s, u"Vosk pro dlouhé noci."_s},
                                   {u"url"_s, u"https://shop.example/svice?druh=vósk"_s},
                                   {u"reward"_s, u" 0,50 "_s}};
        QCOMPARE(ads->current(), expected);
        // Not allowed any more: nothing reads as shown, and nothing returns.
        ads->setWalletOpen(false);
        QVERIFY(ads->current().isEmpty());
        ads->setWalletOpen(true);
        QVERIFY(ads->current().isEmpty());
    }

    // Each catalog here breaks the outer form, version 1 with an array of campaigns, and gets the
    // "cannot be read" status instead of "no suitable campaign".
    void malformedCatalogs_data()
    {
        QTest::addColumn<QJsonObject>("catalog");
        QTest::newRow("version 2") << QJsonObject{{u"version"_s, 2}, {u"campaigns"_s, QJsonArray()}};
        QTest::newRow("version missing") << QJsonObject{{u"campaigns"_s, QJsonArray()}};
        QTest::newRow("campaigns as object") << QJsonObject{{u"version"_s, 1}, {u"campaigns"_s, QJsonObject()}};
        QTest::newRow("empty") << QJsonObject();
    }

    void malformedCatalogs()
    {
        QFETCH(QJsonObject, catalog);
        const auto ads = allowedAds();
        ads->show(catalog);
        QVERIFY(ads->current().isEmpty());
        QCOMPARE(ads->statusText(), u"Katalog reklam ZARN nelze načíst."_s);
    }

    // Three a day: the fourth look makes no request until the first choice
    // is more than 86400 seconds old, also after a restart.
    void dailyLimitAcrossADay()
    {
        const QJsonArray campaigns{campaign(u"a"_s), campaign(u"b"_s), campaign(u"c"_s), campaign(u"d"_s)};
        auto ads = allowedAds();
        // Set only after allowedAds(): its first look would otherwise pick "a" and use up one of
        // the three views.
        server.fallback = {200, bytes(catalogOf(campaigns))};
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            // The looks are an hour apart, so the views are stamped start, start + 3600 and start
            // + 7200, and later leave the window one by one.
            now = start + i * 3600;
            ads->refresh();
            QVERIFY(waitIdle(*ads));
            QVERIFY2(!ads->current().isEmpty(), qPrintable(ads->statusText()));
            // A QVariantMap keeps its keys sorted, so the joined text does not depend on the order
            // of viewing. It grows by one id each time because a campaign already viewed within
            // the day is skipped, even after it was dismissed.
            shown.append(QSettings().value(u"zarnAds/views"_s).toMap().keys().join(u','));
            ads->dismissAd();
        }
        QCOMPARE(shown, (QStringList{u"a"_s, u"a,b"_s, u"a,b,c"_s}));
        QCOMPARE(server.bodies.size(), 3);

        ads = make(); // a restart keeps the views
        ads->setWalletOpen(true);
        ads->setEnabled(true);
        // No refresh() is called here: becoming allowed makes the new controller check the limit
        // by itself, and the stored views already fill it.
        QCOMPARE(ads->statusText(), u"Denní limit reklam je vyčerpán."_s);
        now = start + 86400; // the first choice is exactly a day old: it still counts
        ads->refresh();
        QCOMPARE(ads->statusText(), u"Denní limit reklam je vyčerpán."_s);
        QCOMPARE(server.bodies.size(), 3);

        // Only the view of "a" is now too old. Those of "b" and "c" are 82801 and 79201 seconds
        // old and still count, which makes two of three and leaves room for one more look.
        now = start + 86401;
        ads->refresh();
        QVERIFY(ads->isLoading());
        QVERIFY(waitIdle(*ads));
        // "a" is free again and first in the catalog; the old entry is gone
        // and the new one stamped with the new time.
        QCOMPARE(ads->current().value(u"title"_s), u"Svíce poutníka"_s);
        const QVariantMap views = QSettings().value(u"zarnAds/views"_s).toMap();
        QCOMPARE(views.keys(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // The fresh stamp matters: with the old one kept, "a" would be free again at the next
        // look.
        QCOMPARE(views.value(u"a"_s).toLongLong(), start + 86401);
        QCOMPARE(server.bodies.size(), 4);
    }

    void failedRequests_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("expected");
        const QString unavailable = u"Katalog reklam ZARN teď není dostupný."_s;
        // The error rows carry this valid catalog too, so only the status can be the reason for
        // their failure.
        const QByteArray good = bytes(catalogOf({campaign(u"a"_s)}));
        QTest::newRow("server error") << 503 << good << false << unavailable;
        QTest::newRow("not found") << 404 << good << false << unavailable;
        QTest::newRow("redirect") << 302 << good << false << unavailable;
        QTest::newRow("closed without answer") << 200 << QByteArray() << true << unavailable;
        // The limit is 24576 bytes. The body is filled up with spaces, which JSON allows after the
        // object, so size is the only difference between this row and the next, which succeeds.
        QTest::newRow("one byte over the limit") << 200 << good.leftJustified(24577, ' ') << false << unavailable;
        QTest::newRow("exactly the limit") << 200 << good.leftJustified(24576, ' ') << false << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << u"Katalog reklam ZARN nelze načíst."_s;
    }

    void failedRequests()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, expected);
        const auto ads = allowedAds();
        zarn_test::CannedServer::Answer answer{status, body};
        answer.drop = drop;
        // The redirect points to another path of the same server, so following it would show up in
        // server.paths below.
        if (status == 302)
            answer.extraHeaders = "Location: " + server.url(u"/elsewhere"_s).toEncoded() + "\r\n";
        server.answerNext(answer);
        server.fallback = answer; // Qt sends a request again once when the connection closes unanswered
        ads->refresh();
        QVERIFY(waitIdle(*ads));
        QCOMPARE(ads->statusText(), expected);
        // An empty expected status marks the one row that succeeds, and only there an ad is shown.
        QCOMPARE(ads->current().isEmpty(), !expected.isEmpty());
        // The paths pile up over the run, so the expected list takes its length from them. It
        // requires each request so far to have gone to the catalog's path, none to /elsewhere.
        QCOMPARE(server.paths, QList<QByteArray>(server.paths.size(), "/zarn/mainnet/ads-campaigns.json"));
    }

    // A reply that belongs to an earlier generation is dropped unread.
    void staleCatalogIsDropped_data()
    {
        // What happens while the answer is still held back by the server.
        QTest::addColumn<QString>("change");
        QTest::newRow("ads turned off") << u"off"_s;
        QTest::newRow("ad dismissed") << u"dismiss"_s;
        QTest::newRow("wallet closed") << u"closed"_s;
        QTest::newRow("offer saved") << u"save"_s;
    }

    void staleCatalogIsDropped()
    {
        QFETCH(QString, change);
        const auto ads = allowedAds();
        // The last value makes the server hold this answer until release(), which leaves time to
        // change the controller's state in between.
        server.answerNext({200, bytes(catalogOf({campaign(u"old"_s)})), true});
        ads->refresh();
        // The request must have reached the server before the change; otherwise there would be no
        // earlier reply to drop.
        QVERIFY(QTest::qWaitFor([this] { return server.heldCount() == 1; }, 5000));
        QVERIFY(ads->isLoading());
        if (change == u"off"_s)
            ads->setEnabled(false);
        else if (change == u"dismiss"_s)
            ads->dismissAd();
        else if (change == u"closed"_s)
            ads->setWalletOpen(false);
        else
            QVERIFY(ads->save(u"0.2"_s, 3, QString(), QString())); // looks again, with a fresh answer
        // Three of the changes end the loading at once, without waiting for the held answer.
        // Saving the offer starts a new request straight away, so it may still be loading.
        QVERIFY(!ads->isLoading() || change == u"save"_s);
        server.release();
        // The stale catalog is out, its connection closed behind it, and the
        // controller's network thread and this one have served it.
        QTRY_COMPARE(server.openConnections(), 0);
        QVERIFY(zarn_test::settleProcess());
        QVERIFY(waitIdle(*ads));
        QVERIFY(!ads->current().contains(u"old"_s));
        const QVariantMap views = QSettings().value(u"zarnAds/views"_s).toMap();
        // A view is written when a campaign is chosen, so "old" in this map would mean the late
        // catalog had been used, and had cost one of the day's views.
        QVERIFY2(!views.contains(u"old"_s), qPrintable(views.keys().join(u',')));
        // After a save, the new request gets the empty fallback catalog and reports that nothing
        // suits. The other changes start no new look and leave no status.
        QCOMPARE(ads->statusText(), change == u"save"_s ? u"Pro tvoje nastavení teď není schválená kampaň."_s : QString());
    }

    void permissions()
    {
        auto ads = make();
        QSignalSpy changed(ads.get(), &WalletAds::changed);
        ads->refresh(); // off: nothing
        ads->setWalletOpen(true); // allowed() stays false: no signal
        QCOMPARE(changed.count(), 0);
        QVERIFY(server.bodies.isEmpty());

        // Permission to show ads while locked does not turn them on; setEnabled() below is what
        // sends the first request.
        ads->setWhileLocked(true);
        QVERIFY(server.bodies.isEmpty());
        ads->setEnabled(true);
        QVERIFY(ads->isLoading());
        QVERIFY(waitIdle(*ads));
        QCOMPARE(server.bodies.size(), 1);
        changed.clear();
        // With whileLocked set, closing the wallet does not change whether ads are allowed, so
        // there is nothing to signal.
        ads->setWalletOpen(false); // still allowed while locked
        QCOMPARE(changed.count(), 0);
        QVERIFY(QSettings().value(u"zarnAds/enabled"_s).toBool());
        QVERIFY(QSettings().value(u"zarnAds/whileLocked"_s).toBool());
        // The two choices of the user are stored, but whether the wallet is open is not: it holds
        // only for the running program.
        QVERIFY(!QSettings().contains(u"zarnAds/walletOpen"_s));
    }

    void openAd()
    {
        UrlRecorder recorder;
        // Takes over https links so that no browser starts. The handler is removed again before
        // the recorder goes out of scope, as QDesktopServices keeps a pointer to it.
        QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
        const auto ads = allowedAds();
        ads->openAd(); // no ad: nothing
        ads->show(catalogOf({campaign(u"svice"_s)}));
        ads->openAd();
        ads->setEnabled(false);
        ads->openAd(); // not allowed: nothing
        QDesktopServices::unsetUrlHandler(u"https"_s);
        // Of the three calls only the middle one opens anything, and it opens the campaign's link
        // with its escapes, not the decoded text that current() shows.
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(u"https://shop.example/svice?druh=v%C3%B3sk"_s)});
        QCOMPARE(ads->statusText(), QString());
    }

    // No browser to open the link: the user is told, the ad stays.
    void openAdWithoutBrowser()
    {
        QList<QUrl> tried;
        // The third argument replaces the way links are opened; returning false stands for a
        // failed opening. allowedAds() cannot pass it on, so its steps are repeated below.
        WalletAds ads(server.url(u"/zarn/mainnet/ads-campaigns.json"_s), [this] { return now; },
                      [&tried](const QUrl &url) {
                          tried.append(url);
                          return false;
                      });
        ads.setWalletOpen(true);
        ads.setEnabled(true);
        QVERIFY(waitIdle(ads));
        ads.dismissAd();
        ads.show(catalogOf({campaign(u"svice"_s)}));
        // Created after show(), so that only the signal from openAd() is counted.
        QSignalSpy changed(&ads, &WalletAds::changed);
        ads.openAd();
        QCOMPARE(tried.size(), 1);
        QCOMPARE(ads.statusText(), u"Odkaz kampaně se nepodařilo otevřít v prohlížeči."_s);
        QVERIFY(changed.count() >= 1);
        QVERIFY(!ads.current().isEmpty());
    }

    // The minimum reward is written with the decimal sign of the interface
    // language, as balances are; typing either sign is read the same.
    void numbersFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("minimum");
        QTest::newRow("Czech") << u"cs_CZ"_s << u"0,8"_s;
        QTest::newRow("German") << u"de_DE"_s << u"0,8"_s;
        QTest::newRow("English") << u"en_US"_s << u"0.8"_s;
    }

    void numbersFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, minimum);
        // A default-constructed QLocale is a copy of the current default, kept here to be set
        // again at the end.
        const QLocale before;
        QLocale::setDefault(QLocale(language));
        const auto ads = allowedAds();
        QVERIFY(ads->save(u"0.8"_s, 3, QString(), QString()));
        QVERIFY(waitIdle(*ads));
        QCOMPARE(ads->minimumReward(), minimum);
        // The language touches only what is shown. The settings keep the point, so an offer saved
        // under Czech reads the same after a change to English.
        QCOMPARE(QSettings().value(u"zarnAds/minimum"_s).toString(), u"0.8"_s);
        // Saves the text just as it is shown, as the page would send it back: "0,8" must give the
        // stored 0.8 again.
        QVERIFY(ads->save(minimum, 3, QString(), QString()));
        QCOMPARE(QSettings().value(u"zarnAds/minimum"_s).toString(), u"0.8"_s);
        QLocale::setDefault(before);
    }

    // A status made in Czech, and the minimum written with the decimal sign of the moment, read anew in the language
    // chosen later; the page hears of it through changed().
    void textsFollowTheLanguage()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(u"cs"_s));
        // Ads stay off here, so saving starts no look whose outcome would replace the status text
        // under test.
        const auto ads = make();
        QVERIFY(ads->save(u"1.5"_s, 3, QString(), QString()));
        QCOMPARE(ads->statusText(), u"Nabídka pro příjem reklam byla uložena."_s);
        QCOMPARE(ads->minimumReward(), u"1,5"_s);

        struct English : QTranslator
        {
            // A QTranslator that has loaded no file counts as empty, and installTranslator() sends
            // no language change event for an empty one.
            bool isEmpty() const override { return false; }
            QString translate(const char *context, const char *source, const char *, int) const override
            {
                // Marks the texts of the WalletAds context with a prefix. The null string for
                // other contexts means "no translation", so Qt goes on to use their source text.
                return qstrcmp(context, "WalletAds") == 0 ? u"EN "_s + QString::fromUtf8(source) : QString();
            }
        } english;
        QSignalSpy changed(ads.get(), &WalletAds::changed);
        QCoreApplication::installTranslator(&english);
        QLocale::setDefault(QLocale(u"en"_s));
        // Called only after both the translator and the locale are in place, so that whoever reads
        // the texts on changed() gets both in the new language.
        LanguageNotice::announce();
        QVERIFY(changed.count() >= 1);
        QCOMPARE(ads->statusText(), u"EN Nabídka pro příjem reklam byla uložena."_s);
        QCOMPARE(ads->minimumReward(), u"1.5"_s);

        QCoreApplication::removeTranslator(&english);
        QLocale::setDefault(before);
        LanguageNotice::announce();
        // The prefix is gone again, which shows that the translated text did not replace the
        // status from which it was made.
        QCOMPARE(ads->statusText(), u"Nabídka pro příjem reklam byla uložena."_s);
    }
};

// Creates an application object, which the network requests, the waiting on the event loop and
// QDesktopServices need.
QTEST_MAIN(TstWalletAds)
#include "tst_walletads.moc"
