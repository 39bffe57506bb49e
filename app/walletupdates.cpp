/*
 * Looks for a newer release by fetching the release page and searching its HTML for download links
 * of the channel that fits this installation. checkNow() picks the channel and starts the request,
 * and finishCheck() turns the reply into either a version with its download address or a status
 * text. openDownload() then hands that address to the desktop. The checking and downloading flags
 * keep a check from starting during other work, and changed() reports each new state.
 */
#include "walletupdates.h"

#include "common/languagenotice.h"
#include "common/zarnmainnet.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSysInfo>


namespace {

const QString automaticKey = QStringLiteral("updates/automatic");
constexpr int checkIntervalMs = 6 * 60 * 60 * 1000;
const QString installedExecutable = QStringLiteral("/opt/zarn-wallet/bin/zarn-wallet");
// Three groups of one to four digits, captured as a whole: this is the version group that latest()
// reads.
const QString versionCapture = QStringLiteral("([0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4})");

bool isLoopback(const QUrl &url)
{
    return QHostAddress(url.host()).isLoopback() || url.host() == QLatin1String("localhost");
}

} // namespace

namespace zarn_release {

QUrl releasePage()
{
    return QUrl(zarn_mainnet::releases);
}

// Keeps scheme, host and port, without a trailing slash, so a path that starts with "/" can be
// appended directly.
QString originOf(const QUrl &page)
{
    return page.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

// These are pieces of regular expressions, hence the escaped dots; %1 is where pattern() puts the
// version capture.
QString fileExpression(Channel channel)
{
    switch (channel) {
    case Channel::AndroidApk:
        return QStringLiteral("ZARN-Wallet-Android-arm64-%1\\.apk");
    case Channel::WindowsZip:
        return QStringLiteral("ZARN-Wallet-%1-Windows-x64\\.zip");
    case Channel::LinuxAppImage:
        return QStringLiteral("ZARN-Wallet-%1-Linux-x86_64\\.AppImage");
    case Channel::Ubuntu2204Deb:
        return QStringLiteral("ZARN-Wallet-%1-Ubuntu22\\.04-amd64\\.deb");
    case Channel::Debian13Deb:
        return QStringLiteral("ZARN-Wallet-%1-Debian13-amd64\\.deb");
    case Channel::LegacyDebian11Tarball:
        return QStringLiteral("ZARN-Wallet-%1-Linux-Legacy-Debian11-x86_64\\.tar\\.gz");
    }
    // A value outside the enumeration ends here, and pattern() turns the empty text into an empty
    // expression.
    return {};
}

QRegularExpression pattern(Channel channel, const QString &origin)
{
    const QString file = fileExpression(channel);
    if (file.isEmpty())
        return QRegularExpression();
    const QString quote = QStringLiteral("[\"']");
    // Group 1 is the path and group 2 the version; the other groups do not capture, and latest()
    // depends on that numbering. A link to
    // "/zarn/downloads/ZARN-Wallet-1.2.3-Linux-x86_64.AppImage" gives that path and "1.2.3". The
    // start of the expression keeps attributes such as data-href out, and an absolute link matches
    // only with the escaped origin, so links to other hosts are passed over.
    return QRegularExpression(QStringLiteral("(?:^|[\\s<])href\\s*=\\s*") + quote + QStringLiteral("(?:")
                              + QRegularExpression::escape(origin) + QStringLiteral(")?(/zarn/downloads/")
                              + file.arg(versionCapture) + QStringLiteral(")") + quote);
}

QRegularExpression pattern(Channel channel)
{
    return pattern(channel, originOf(releasePage()));
}

QPair<QVersionNumber, QString> latest(const QRegularExpression &expression, const QString &page)
{
    QPair<QVersionNumber, QString> best;
    // An empty expression is valid and would match at every position, so it is refused explicitly.
    if (expression.pattern().isEmpty() || !expression.isValid())
        return best;
    QRegularExpressionMatchIterator matches = expression.globalMatch(page);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString text = match.captured(2);
        const QVersionNumber version = QVersionNumber::fromString(text);
        // A group with a leading zero names no canonical version.
        if (version.isNull() || version.toString() != text)
            continue;
        // Segments compare as numbers, so 1.10.0 beats 1.9.0 wherever it stands on the page. Of
        // equal versions the first link stays.
        if (version > best.first)
            best = {version, match.captured(1)};
    }
    return best;
}

bool isNewer(const QVersionNumber &published, const QString &applicationVersion)
{
    return published > QVersionNumber::fromString(applicationVersion);
}

Channel channelFor(const QString &canonicalExecutable, const QString &productType, const QString &productVersion)
{
    // The comparison is textual, so the caller must pass a path with symbolic links resolved. A
    // program run from elsewhere gets the AppImage whatever the system is.
    if (canonicalExecutable != installedExecutable)
        return Channel::LinuxAppImage;
    // Only the major number counts for Debian, so "13" and "13.1" both match, while Ubuntu must be
    // exactly 22.04.
    if (productType == QLatin1String("debian") && productVersion.section(QLatin1Char('.'), 0, 0) == QLatin1String("13"))
        return Channel::Debian13Deb;
    if (productType == QLatin1String("ubuntu") && productVersion == QLatin1String("22.04"))
        return Channel::Ubuntu2204Deb;
    return Channel::LinuxAppImage;
}

QNetworkRequest pageRequest(const QUrl &page)
{
    QNetworkRequest request(page);
    request.setRawHeader("Accept", "text/html");
    // A redirect is not followed: it finishes without a network error but with a 3xx status, which
    // finishCheck() rejects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(pageTimeoutMs);
    return request;
}

} // namespace zarn_release

void WalletUpdates::setStatusText(const QString &text)
{
    const StatusText given = StatusText::verbatim(text);
    if (given == status)
        return;
    status = given;
    Q_EMIT changed();
}

WalletUpdates::WalletUpdates(QObject *parent)
    : WalletUpdates(zarn_release::releasePage(), parent)
{
}

WalletUpdates::WalletUpdates(const QUrl &releasePage, QObject *parent)
    : QObject(parent)
    , page(releasePage)
    , origin(zarn_release::originOf(releasePage))
    , checkTimer(this)
{
    // A proxy on another host would look for the loopback address on itself.
    if (isLoopback(page))
        network.setProxy(QNetworkProxy::NoProxy);
    zarn_app::restrictSettingsFile(settings.fileName());
    // Emitted again so that whoever shows the status reads it in the new language.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &WalletUpdates::changed);
    automaticCheck = settings.value(automaticKey, false).toBool();
    checkTimer.setObjectName(QLatin1String(checkTimerName));
    checkTimer.setInterval(checkIntervalMs);
    connect(&checkTimer, &QTimer::timeout, this, &WalletUpdates::checkNow);
    if (automaticCheck) {
        checkTimer.start();
        // The start-up check, on the first turn of the event loop.
        QTimer::singleShot(0, this, [this] {
            // The setting may have been turned off before this turn came.
            if (automaticCheck)
                checkNow();
        });
    }
}

WalletUpdates::~WalletUpdates()
{
    // The manager deletes its replies after this body has run; none of them
    // may call back into a half-destroyed object.
    const auto replies = network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->disconnect(this);
}

void WalletUpdates::setAutomatic(bool on)
{
    if (on == automaticCheck)
        return;
    automaticCheck = on;
    settings.setValue(automaticKey, on);
    Q_EMIT changed();
    // Turning it on checks at once instead of after the first six hours. Turning it off stops the
    // timer but lets a running check finish.
    if (on) {
        checkTimer.start();
        checkNow();
    } else {
        checkTimer.stop();
    }
}

void WalletUpdates::checkNow()
{
    // A call during a check or download is dropped, not queued; the timer or the user has to ask
    // again.
    if (checkingFlag || downloadingFlag)
        return;
    const zarn_release::Channel channel
        = zarn_release::channelFor(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(),
                                   QSysInfo::productType(),
                                   QSysInfo::productVersion());
    const QRegularExpression expression = zarn_release::pattern(channel, origin);
    if (expression.pattern().isEmpty()) {
        status = trStatus("Pro tuto platformu není dostupný kanál aktualizací.");
        Q_EMIT changed();
        return;
    }
    // The old result goes before the request starts, so openDownload() does nothing during the
    // check or after a failed one.
    availableVersion.clear();
    downloadUrl.clear();
    status = trStatus("Kontroluji aktualizace…");
    checkingFlag = true;
    Q_EMIT changed();

    QNetworkRequest request = zarn_release::pageRequest(page);
    zarn_mainnet::trustExtraCertificates(request);
    QNetworkReply *reply = network.get(request);
    // One byte above the limit must fit in the buffer, or the handler below could never see that
    // the page is too large.
    reply->setReadBufferSize(zarn_release::pageLimit + 1);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // Nothing reads the reply before it finishes, so this is the whole size received so far.
        // abort() leads to finished() with an error.
        if (reply->bytesAvailable() > zarn_release::pageLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, expression] { finishCheck(reply, expression); });
}

void WalletUpdates::finishCheck(QNetworkReply *reply, const QRegularExpression &expression)
{
    // Deletion is deferred because the reply is still emitting finished().
    reply->deleteLater();
    checkingFlag = false;
    // The failure text stands unless a version is found, so a network error, another HTTP status,
    // an oversized page and a page without a matching link all end alike.
    status = trStatus("Vydání se nepodařilo ověřit. Zkus to znovu.");
    QPair<QVersionNumber, QString> found;
    if (reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
        && reply->bytesAvailable() <= zarn_release::pageLimit)
        found = zarn_release::latest(expression, QString::fromUtf8(reply->readAll()));
    if (!found.first.isNull()) {
        // An equal version counts as not newer: 1.4.0 published with 1.4.0 running offers nothing.
        if (!zarn_release::isNewer(found.first, QCoreApplication::applicationVersion())) {
            status = trStatus("Novější verze peněženky není dostupná.");
        } else {
            availableVersion = found.first.toString();
            downloadUrl = origin + found.second;
            status = {};
        }
    }
    Q_EMIT changed();
}

void WalletUpdates::openDownload()
{
    // Both are needed: androidDownloadFinished() sets a version without an address.
    if (availableVersion.isEmpty() || downloadUrl.isEmpty())
        return;
    if (!QDesktopServices::openUrl(QUrl(downloadUrl))) {
        status = trStatus("Stránku vydání se nepodařilo otevřít.");
        Q_EMIT changed();
    }
}

void WalletUpdates::downloadUpdate()
{
}

void WalletUpdates::installUpdate()
{
}

void WalletUpdates::androidDownloadFinished(bool ok, const QString &version)
{
    // Clearing the flag lets checkNow() run again, whether the download succeeded or not. A
    // failure leaves availableVersion as it was.
    downloadTimer.stop();
    downloadingFlag = false;
    if (ok) {
        availableVersion = version;
        readyVersion = version;
        status = trStatus("Ověřená aktualizace je připravena.");
    } else {
        status = trStatus("Stažení nebo ověření podpisu aktualizace selhalo.");
    }
    Q_EMIT changed();
}
