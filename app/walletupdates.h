#pragma once

#include "common/statustext.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

// Reading the operator's release page: which package fits this installation
// and which version of it the page offers.
namespace zarn_release {

// The page is never held beyond this many bytes.
inline constexpr qint64 pageLimit = 262144;
inline constexpr int pageTimeoutMs = 15000;

enum class Channel {
    AndroidApk = 1,
    WindowsZip = 2,
    LinuxAppImage = 3,
    Ubuntu2204Deb = 4,
    Debian13Deb = 5,
    LegacyDebian11Tarball = 6,
};

// The release page the build names (cmake/ZarnNetwork.cmake).
QUrl releasePage();
// The origin of a release page: its scheme, host and port, no path; the
// download links are built on it.
QString originOf(const QUrl &page);
// The file expression of a channel with "%1" for the version, or an empty
// text for any other value.
QString fileExpression(Channel channel);
// The link expression of a channel, with `origin` as the optional prefix of
// absolute links; an empty expression for any other channel value.
QRegularExpression pattern(Channel channel, const QString &origin);
// The same with the origin of the build's release page.
QRegularExpression pattern(Channel channel);
// The greatest canonical version that the page links to and its download
// path (capture 1); the first link wins among equal versions; both empty
// when nothing matched.
QPair<QVersionNumber, QString> latest(const QRegularExpression &expression, const QString &page);
// Whether the published version is greater than the running one.
bool isNewer(const QVersionNumber &published, const QString &applicationVersion);
// The channel of an installation: the executable's canonical path and the
// system's product type and version (QSysInfo).
Channel channelFor(const QString &canonicalExecutable, const QString &productType, const QString &productVersion);
// The GET of a release page: HTML, no redirects, the transfer timeout.
QNetworkRequest pageRequest(const QUrl &page);

} // namespace zarn_release

// Checks the release page for a newer wallet version, on demand and, while
// automatic checks are on, at start-up and every 6 hours. The desktop build
// never downloads anything itself: openDownload() hands the package's link to
// the desktop's URL handler.
class QNetworkReply;

class WalletUpdates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool updateReady READ updateReady NOTIFY changed)
    Q_PROPERTY(bool inAppInstallSupported READ inAppInstallSupported CONSTANT)
    Q_PROPERTY(QString availableVersion MEMBER availableVersion NOTIFY changed)
    Q_PROPERTY(QString status READ statusText WRITE setStatusText NOTIFY changed)
public:
    explicit WalletUpdates(QObject *parent = nullptr);
    // Reads another release page. For tests only: the program reads the page
    // the build names, and nothing at run time changes it.
    explicit WalletUpdates(const QUrl &releasePage, QObject *parent = nullptr);
    ~WalletUpdates() override;

    QString statusText() const { return status.toString(); }
    // A text written from outside is shown as given.
    void setStatusText(const QString &text);
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }

    bool automatic() const { return automaticCheck; }
    void setAutomatic(bool on);
    bool checking() const { return checkingFlag; }
    bool downloading() const { return downloadingFlag; }
    bool updateReady() const { return !readyVersion.isEmpty() && readyVersion == availableVersion; }
    bool inAppInstallSupported() const { return false; }

    // Starts a check unless one (or a download) is running.
    Q_INVOKABLE void checkNow();
    // Opens the offered version's download link with the desktop's URL
    // handler; nothing while no newer version is offered.
    Q_INVOKABLE void openDownload();
    // The in-app download and installation exist only on Android.
    Q_INVOKABLE void downloadUpdate();
    Q_INVOKABLE void installUpdate();

    // The end of the mobile download path; no caller on the desktop build.
    void androidDownloadFinished(bool ok, const QString &version);

    // The object name of the 6-hour check timer, a child of this object.
    static constexpr const char *checkTimerName = "checkTimer";

Q_SIGNALS:
    void changed();

private:
    void finishCheck(QNetworkReply *reply, const QRegularExpression &expression);

    const QUrl page;
    const QString origin;
    QSettings settings;
    QTimer checkTimer;
    QTimer downloadTimer;
    QNetworkAccessManager network;
    bool automaticCheck = false;
    bool checkingFlag = false;
    bool downloadingFlag = false;
    StatusText status;
    QString availableVersion;
    QString readyVersion;
    QString downloadUrl;
};
