#pragma once

#include "common/statustext.h"
#include "manifest.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

class QTemporaryDir;
namespace zarn_node {
struct UnpackResult;
} // namespace zarn_node

// Installs the own node daemon from a signed release, verifies and runs it,
// supervises it, and publishes its endpoint: to the peer component once the
// daemon passed the identity check, to the wallet core only while the peer
// component also reports the chain synchronised.
//
// Crash rule of the installation: a new release is unpacked into its own
// content-addressed package directory and becomes the active one (the
// "active" file) only after its daemon passed the identity check; until then
// the previous release stays active and is restored on any failure.
class ZarnNodeHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported CONSTANT)
    Q_PROPERTY(bool installed READ installed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(qlonglong height READ height NOTIFY changed)
    Q_PROPERTY(qlonglong targetHeight READ targetHeight NOTIFY changed)
    Q_PROPERTY(int peerCount READ peerCount NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString dataDirectory READ dataDirectory CONSTANT)
    Q_PROPERTY(QString localEndpoint READ localEndpoint NOTIFY changed)
    Q_PROPERTY(QString peersText READ peersText NOTIFY changed)
    Q_PROPERTY(bool shareEnabled READ shareEnabled NOTIFY changed)
    Q_PROPERTY(int listenPort READ listenPort NOTIFY changed)
    Q_PROPERTY(int activeListenPort READ activeListenPort NOTIFY changed)
    Q_PROPERTY(QString sharingStatus READ sharingStatus NOTIFY changed)
    // The peer component's word on each configured peer: {url, answered, text}.
    Q_PROPERTY(QVariantList peerDetails READ peerDetails NOTIFY changed)
public:
    // An empty base directory means the application-local data location.
    explicit ZarnNodeHost(QObject *parent = nullptr, const QString &baseDirectory = QString());
    ~ZarnNodeHost() override;

    bool supported() const;
    bool installed() const;
    bool busy() const;
    bool running() const;
    bool ready() const;
    bool autoStart() const;
    int progress() const;
    qlonglong height() const;
    qlonglong targetHeight() const;
    int peerCount() const;
    QString status() const;
    QString error() const;
    QString version() const;
    QString dataDirectory() const;
    QString localEndpoint() const;
    QString peersText() const;
    bool shareEnabled() const;
    int listenPort() const;
    int activeListenPort() const;
    QString sharingStatus() const;
    QVariantList peerDetails() const;
    // Read once by the composition root to configure the peer component.
    QStringList peers() const;

    // "linux-x86_64" where a signed node package exists, else empty.
    static QString platform();
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }
    static QStringList defaultPeers();

    // Where the signed manifest and the release downloads come from (%1 in
    // the base: the version). The build's locations unless a test sets others.
    void setReleaseLocation(const QUrl &manifestUrl, const QString &releaseBase);

    Q_INVOKABLE void installAndStart();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setAutoStart(bool enabled);
    Q_INVOKABLE bool configurePeers(const QString &addresses, int port, bool share);
    void startIfEnabled();

public Q_SLOTS:
    void setPeerState(
        bool ready, qlonglong localHeight, qlonglong targetHeight, int peerCount, const StatusText &status);
    void setListenState(int activePort, const StatusText &status);
    void setPeerDetails(const QVariantList &details);

Q_SIGNALS:
    void changed();
    void rpcEndpointChanged(const QString &endpoint);
    void localEndpointChanged(const QString &endpoint);
    void peerConfigurationChanged(const QStringList &peers, int listenPort, bool shareEnabled);

private:
    friend struct ZarnNodeHostProbe; // the tests' view of the private state
    class Impl;
    std::unique_ptr<Impl> d;

    QString rootDirectory() const;
    QString archivePath() const;
    QString rpcEndpoint() const;
    void publishState();
    void setStatus(const StatusText &text);
    void fail(const StatusText &text);

    // Installation (zarnnodehost_install.cpp).
    void downloadArchive(const QByteArray &envelope, const zarn_node::Manifest &release);
    void moveDownload(bool finishing);
    void finishDownload(const QByteArray &envelope, const zarn_node::Manifest &release);
    void activate(const QByteArray &envelope, const zarn_node::Manifest &release, const QString &downloadedFile);
    bool readInstalled();
    bool validateArchive() const;
    void removeLeftoverDownloads();
    void rejectCandidate(const StatusText &text);

    // Runtime and daemon (zarnnodehost_runtime.cpp).
    void prepareRuntime();
    bool holdDataDirectory();
    void unpackRelease();
    void finishUnpacking(const std::shared_ptr<QTemporaryDir> &staging, const zarn_node::UnpackResult &result);
    bool treeIsSafe(const QString &tree);
    void checkRuntime(const QString &tree, const QString &packageRoot, bool reused);
    void runTool(const QString &program,
        const QStringList &arguments,
        std::function<void(bool ok, const QByteArray &output, const QByteArray &errors)> callback,
        const QString &packageRoot = QString());
    void launch(const QString &packageRoot);
    void callRpc(const QString &method, const QJsonObject &params, std::function<void(QJsonObject, bool)> callback);
    void pollRpc();
    void onInfo(const QJsonObject &result, bool ok);
    void onGenesis(const QJsonObject &result, bool ok);
    void invalidateRpc();

    // Supervision (zarnnodehost.cpp).
    void restartAfterCrash();
    void shutdownProcess();
    void onStarted();
    void onFinished();
    void onStartFailed();
};
