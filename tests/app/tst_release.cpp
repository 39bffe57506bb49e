// The release page scan's free functions: the channel's link expression, the
// greatest version on a page, the version comparison, the channel choice and
// the page request.
#include "common/zarnmainnet.h"
#include "walletupdates.h"

#include <QTest>

using zarn_release::Channel;

namespace {

// Passed to pattern() explicitly, so the expected results do not change with the address set in
// the build. The .invalid ending is reserved and never resolves.
const QString origin = QStringLiteral("https://releases.zarn.invalid");

// Makes one line of a page with the target between two equal quotes. The results can be joined
// with + to form a page with several links.
QString link(const QString &target, QChar quote = QLatin1Char('"'))
{
    return QStringLiteral("<a href=") + quote + target + quote + QStringLiteral(">download</a>\n");
}

// Gives the root-relative path of an AppImage. The version is inserted unchecked, so the tests can
// also build names that must be refused, such as one for "1.30".
QString appImage(const QString &version)
{
    return QStringLiteral("/zarn/downloads/ZARN-Wallet-%1-Linux-x86_64.AppImage").arg(version);
}

} // namespace

// The functions under test get their input as arguments and return values, so no network, settings
// or init() are involved, and the tests may run in any order.
class TstRelease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void releasePageComesFromTheBuild()
    {
        const QUrl page = zarn_release::releasePage();
        QCOMPARE(page, QUrl(zarn_mainnet::releases));
        QCOMPARE(page.scheme(), QStringLiteral("https"));
        // A malformed address in the build would give a URL without a host, which fails here and
        // not first at a user's update check.
        QVERIFY(!page.host().isEmpty());
        QCOMPARE(page.path(), QStringLiteral("/zarn/mainnet/"));
    }

    void originOf_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("origin");
        QTest::newRow("release host") << QStringLiteral("https://releases.zarn.invalid/zarn/mainnet/")
                                      << QStringLiteral("https://releases.zarn.invalid");
        QTest::newRow("port kept") << QStringLiteral("https://127.0.0.1:39443/zarn/mainnet/")
                                   << QStringLiteral("https://127.0.0.1:39443");
        QTest::newRow("query, fragment and user dropped")
            << QStringLiteral("https://user@releases.zarn.invalid/zarn/mainnet/?a=1#top")
            << QStringLiteral("https://releases.zarn.invalid");
    }

    void originOf()
    {
        QFETCH(QString, page);
        // This local hides the constant of the same name for the rest of the function.
        QFETCH(QString, origin);
        // The expected origins end without a slash, so an origin and a path that begins with one
        // can be joined directly.
        QCOMPARE(zarn_release::originOf(QUrl(page)), origin);
    }

    void patternOfTheBuildUsesItsOrigin()
    {
        const QString buildOrigin = zarn_release::originOf(zarn_release::releasePage());
        // The overload without an origin must give the same expression as the one that is handed
        // the origin of the build page.
        QCOMPARE(zarn_release::pattern(Channel::LinuxAppImage).pattern(),
                 zarn_release::pattern(Channel::LinuxAppImage, buildOrigin).pattern());
    }

    void patternIsTheConcatenation()
    {
        // The link must follow the page start, white space or an opening angle bracket. The origin
        // is optional and escaped, so its dots match only dots. Group 1 is the path without the
        // origin and group 2 is the version; latest() works with these two, so a new capturing
        // group before them would shift its results.
        const QString expected = QStringLiteral("(?:^|[\\s<])href\\s*=\\s*[\"'](?:")
            + QRegularExpression::escape(origin)
            + QStringLiteral(")?(/zarn/downloads/ZARN-Wallet-([0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4})"
                             "-Linux-x86_64\\.AppImage)[\"']");
        const QRegularExpression expression = zarn_release::pattern(Channel::LinuxAppImage, origin);
        QCOMPARE(expression.pattern(), expected);
        // No option means that letter case counts and that ^ matches only at the very start of the
        // page, not at each line.
        QCOMPARE(expression.patternOptions(), QRegularExpression::NoPatternOption);
        QVERIFY(expression.isValid());
    }

    void channels_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("file"); // the file name of version 1.2.3
        // The version stands at the end of the Android name but in the middle of the others, so a
        // common pattern with the version in a fixed place would not do.
        QTest::newRow("1 android") << 1 << QStringLiteral("ZARN-Wallet-Android-arm64-1.2.3.apk");
        QTest::newRow("2 windows") << 2 << QStringLiteral("ZARN-Wallet-1.2.3-Windows-x64.zip");
        QTest::newRow("3 appimage") << 3 << QStringLiteral("ZARN-Wallet-1.2.3-Linux-x86_64.AppImage");
        QTest::newRow("4 ubuntu") << 4 << QStringLiteral("ZARN-Wallet-1.2.3-Ubuntu22.04-amd64.deb");
        QTest::newRow("5 debian") << 5 << QStringLiteral("ZARN-Wallet-1.2.3-Debian13-amd64.deb");
        // The suffix differs from the AppImage one only after "-Linux-", so the expressions have
        // to be matched up to the extension.
        QTest::newRow("6 legacy") << 6 << QStringLiteral("ZARN-Wallet-1.2.3-Linux-Legacy-Debian11-x86_64.tar.gz");
    }

    void channels()
    {
        QFETCH(int, channel);
        QFETCH(QString, file);
        const QString path = QStringLiteral("/zarn/downloads/") + file;
        // Tries the file against all six expressions. Over the six rows that makes 36 pairs, of
        // which only the six with equal numbers may match, so no channel can offer the package of
        // another.
        for (int other = 1; other <= 6; ++other) {
            const auto found = zarn_release::latest(zarn_release::pattern(Channel(other), origin), link(path));
            if (other == channel) {
                QCOMPARE(found.first, QVersionNumber(1, 2, 3));
                QCOMPARE(found.second, path);
            } else {
                QVERIFY2(found.first.isNull(), qPrintable(QStringLiteral("channel %1 took %2").arg(other).arg(file)));
            }
        }
        // The dot before the extension is literal.
        QString loose = path;
        // Replaces the last dot, so "amd64.deb" becomes "amd64xdeb" and "tar.gz" becomes "tarxgz".
        // An unescaped dot in the expression would still accept these.
        loose[path.lastIndexOf(QLatin1Char('.'))] = QLatin1Char('x');
        QVERIFY(zarn_release::latest(zarn_release::pattern(Channel(channel), origin), link(loose)).first.isNull());
    }

    void otherChannelValuesHaveNoExpression_data()
    {
        QTest::addColumn<int>("channel");
        QTest::newRow("0") << 0;
        QTest::newRow("7") << 7;
        QTest::newRow("-1") << -1;
    }

    void otherChannelValuesHaveNoExpression()
    {
        QFETCH(int, channel);
        QVERIFY(zarn_release::fileExpression(Channel(channel)).isEmpty());
        // The result must be wholly empty, not the usual link expression around a missing file
        // name.
        QVERIFY(zarn_release::pattern(Channel(channel), origin).pattern().isEmpty());
        QVERIFY(zarn_release::pattern(Channel(channel)).pattern().isEmpty());
    }

    void latest_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("version"); // empty: nothing found
        QTest::addColumn<QString>("path");

        const QString v22 = appImage(QStringLiteral("1.0.22"));
        const QString v30 = appImage(QStringLiteral("1.0.30"));
        const QString v4 = appImage(QStringLiteral("1.0.4"));
        // The greatest version is in the middle, so taking the first or the last link fails. Text
        // order fails as well, since "1.0.4" sorts after "1.0.30".
        QTest::newRow("greatest of three, root-relative")
            << link(v22) + link(v30) + link(v4) << QStringLiteral("1.0.30") << v30;
        // The links carry the origin but the expected path does not: the result has the same form
        // for both kinds of link.
        QTest::newRow("greatest of three, absolute")
            << link(origin + v22) + link(origin + v30) + link(origin + v4) << QStringLiteral("1.0.30") << v30;
        QTest::newRow("numeric, not textual order")
            << link(appImage(QStringLiteral("1.0.9"))) + link(appImage(QStringLiteral("1.0.10")))
            << QStringLiteral("1.0.10") << appImage(QStringLiteral("1.0.10"));
        // The expression itself accepts "1.00.30", since a group is just one to four digits.
        // latest() must drop it afterwards and go on to the smaller 1.0.22; a single zero as a
        // whole group is fine.
        QTest::newRow("leading zero ignored")
            << link(appImage(QStringLiteral("1.00.30"))) + link(v22) << QStringLiteral("1.0.22") << v22;
        QTest::newRow("only leading zeros") << link(appImage(QStringLiteral("01.0.30"))) << QString() << QString();
        // The Windows version is the greater one, so the row fails if the channel is not
        // respected.
        QTest::newRow("other channel ignored")
            << link(QStringLiteral("/zarn/downloads/ZARN-Wallet-1.0.90-Windows-x64.zip")) + link(v22)
            << QStringLiteral("1.0.22") << v22;
        // The absolute and the root-relative link give the same version and, once the origin is
        // left out, the same path.
        QTest::newRow("equal versions: first link")
            << link(origin + v30) + link(v30) + link(v22) << QStringLiteral("1.0.30") << v30;
        QTest::newRow("single quotes") << link(v30, QLatin1Char('\'')) << QStringLiteral("1.0.30") << v30;
        QTest::newRow("spaces around =")
            << QStringLiteral("<a class=\"x\" href  =  \"%1\">x</a>").arg(v30) << QStringLiteral("1.0.30") << v30;
        QTest::newRow("attribute on a new line")
            << QStringLiteral("<a\nhref=\"%1\">x</a>").arg(v30) << QStringLiteral("1.0.30") << v30;
        // No character comes before href here, so only the ^ alternative can match.
        QTest::newRow("page start") << QStringLiteral("href=\"%1\"").arg(v30) << QStringLiteral("1.0.30") << v30;
        // The character before href is a hyphen, which is none of the allowed ones.
        QTest::newRow("not an href attribute")
            << QStringLiteral("<a data-href=\"%1\">x</a>").arg(v30) << QString() << QString();
        QTest::newRow("unquoted") << QStringLiteral("<a href=%1>x</a>").arg(v30) << QString() << QString();
        // The optional origin does not match this host, and without it the path would have to
        // follow the quote directly.
        QTest::newRow("another host")
            << link(QStringLiteral("https://mirror.example") + v30) << QString() << QString();
        // The scheme is part of the origin, so a plain http link to the right host is refused.
        QTest::newRow("another scheme of the host")
            << link(QStringLiteral("http://releases.zarn.invalid") + v30) << QString() << QString();
        QTest::newRow("outside the downloads folder")
            << link(QStringLiteral("/zarn/ZARN-Wallet-1.0.30-Linux-x86_64.AppImage")) << QString() << QString();
        // After at most four digits "-Linux" has to follow, so 12345 cannot be cut down to 1234
        // and accepted.
        QTest::newRow("five digits in a group")
            << link(appImage(QStringLiteral("1.0.12345"))) << QString() << QString();
        QTest::newRow("two groups") << link(appImage(QStringLiteral("1.30"))) << QString() << QString();
        QTest::newRow("text only") << QStringLiteral("ZARN-Wallet-1.0.30-Linux-x86_64.AppImage") << QString()
                                   << QString();
        QTest::newRow("empty page") << QString() << QString() << QString();
    }

    void latest()
    {
        QFETCH(QString, page);
        QFETCH(QString, version);
        QFETCH(QString, path);
        const auto found = zarn_release::latest(zarn_release::pattern(Channel::LinuxAppImage, origin), page);
        // fromString() of an empty text gives a null version, so this comparison also serves the
        // rows where nothing is found.
        QCOMPARE(found.first, QVersionNumber::fromString(version));
        QCOMPARE(found.first.isNull(), version.isEmpty());
        QCOMPARE(found.second, path);
    }

    void latestWithoutAnExpression()
    {
        const QString page = link(appImage(QStringLiteral("1.0.30")));
        // A default expression is valid and matches the empty text everywhere, but it has no
        // groups. latest() must report nothing, which is also what a channel without an expression
        // leads to.
        const auto none = zarn_release::latest(QRegularExpression(), page);
        QVERIFY(none.first.isNull());
        QVERIFY(none.second.isEmpty());
        // The open parenthesis makes the expression invalid. It must end in the same empty result.
        const auto invalid = zarn_release::latest(QRegularExpression(QStringLiteral("(href")), page);
        QVERIFY(invalid.first.isNull());
        QVERIFY(invalid.second.isEmpty());
    }

    void isNewer_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("newer");
        QTest::newRow("next patch") << QStringLiteral("1.0.24") << true;
        QTest::newRow("same") << QStringLiteral("1.0.23") << false;
        QTest::newRow("older") << QStringLiteral("1.0.22") << false;
        // As text "1.0.3" sorts after "1.0.23", but 3 is less than 23, so it is older.
        QTest::newRow("older, fewer digits") << QStringLiteral("1.0.3") << false;
        // The opposite case: "1.0.100" sorts before "1.0.23" as text but is newer.
        QTest::newRow("more digits") << QStringLiteral("1.0.100") << true;
        QTest::newRow("next minor") << QStringLiteral("1.1.0") << true;
        QTest::newRow("next major") << QStringLiteral("2.0.0") << true;
        // Groups count from the left: the lower major version decides, however large the 9 and the
        // 99 are.
        QTest::newRow("older major") << QStringLiteral("0.9.99") << false;
    }

    void isNewer()
    {
        QFETCH(QString, published);
        QFETCH(bool, newer);
        // The running version is fixed at 1.0.23, in the middle of the table, and is passed as
        // text while the published one is already parsed.
        QCOMPARE(zarn_release::isNewer(QVersionNumber::fromString(published), QStringLiteral("1.0.23")), newer);
    }

    void channelFor_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("productType");
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<int>("channel");
        // Only a program started from exactly this path counts as installed from a package. The
        // other rows end at 3, the AppImage, whatever the system is.
        const QString installed = QStringLiteral("/opt/zarn-wallet/bin/zarn-wallet");
        QTest::newRow("debian 13") << installed << QStringLiteral("debian") << QStringLiteral("13") << 5;
        // A minor version after 13 is accepted, so a point release keeps the Debian package.
        QTest::newRow("debian 13.1") << installed << QStringLiteral("debian") << QStringLiteral("13.1") << 5;
        // Begins with 13 but is another version; a bare prefix test would wrongly choose 5.
        QTest::newRow("debian 130") << installed << QStringLiteral("debian") << QStringLiteral("130") << 3;
        QTest::newRow("debian 12") << installed << QStringLiteral("debian") << QStringLiteral("12") << 3;
        // Debian 11 gets the AppImage too: the legacy channel 6 is not chosen by the system
        // version.
        QTest::newRow("debian 11") << installed << QStringLiteral("debian") << QStringLiteral("11") << 3;
        QTest::newRow("ubuntu 22.04") << installed << QStringLiteral("ubuntu") << QStringLiteral("22.04") << 4;
        // Ubuntu needs exactly "22.04", unlike Debian, where "13.1" passes for 13.
        QTest::newRow("ubuntu 22.04.1") << installed << QStringLiteral("ubuntu") << QStringLiteral("22.04.1") << 3;
        QTest::newRow("ubuntu 24.04") << installed << QStringLiteral("ubuntu") << QStringLiteral("24.04") << 3;
        // The version counts only together with its product, so 13 on Ubuntu does not lead to the
        // Debian package.
        QTest::newRow("ubuntu 13") << installed << QStringLiteral("ubuntu") << QStringLiteral("13") << 3;
        QTest::newRow("fedora") << installed << QStringLiteral("fedora") << QStringLiteral("40") << 3;
        // The system would fit the Debian package, but the path shows that the program did not
        // come from it.
        QTest::newRow("AppImage on debian 13")
            << QStringLiteral("/tmp/.mount_ZARN/usr/bin/zarn-wallet") << QStringLiteral("debian")
            << QStringLiteral("13") << 3;
        QTest::newRow("elsewhere on ubuntu 22.04")
            << QStringLiteral("/home/u/zarn-wallet") << QStringLiteral("ubuntu") << QStringLiteral("22.04") << 3;
        // The path is compared as it stands, without removing the last slash.
        QTest::newRow("installed path with a slash more")
            << QStringLiteral("/opt/zarn-wallet/bin/zarn-wallet/") << QStringLiteral("debian") << QStringLiteral("13")
            << 3;
    }

    void channelFor()
    {
        QFETCH(QString, executable);
        QFETCH(QString, productType);
        QFETCH(QString, productVersion);
        QFETCH(int, channel);
        // Compared as int because the table holds the plain channel numbers.
        QCOMPARE(int(zarn_release::channelFor(executable, productType, productVersion)), channel);
    }

    void pageRequest()
    {
        const QUrl page(QStringLiteral("https://releases.zarn.invalid/zarn/mainnet/"));
        const QNetworkRequest request = zarn_release::pageRequest(page);
        QCOMPARE(request.url(), page);
        QCOMPARE(request.rawHeader("Accept"), QByteArray("text/html"));
        // With the manual policy Qt hands a redirect back as the reply and does not follow it, so
        // the request itself goes to no other address than the given one.
        QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                 int(QNetworkRequest::ManualRedirectPolicy));
        // In milliseconds: a transfer that makes no progress for 15 seconds is given up, so a
        // silent server cannot hold the check open.
        QCOMPARE(request.transferTimeout(), 15000);
    }
};

// Needs only a core application, so these tests also run without a display.
QTEST_GUILESS_MAIN(TstRelease)
#include "tst_release.moc"
