#pragma once

#include <QObject>
#include <QStringList>

// Installs, verifies and runs the own node daemon, and publishes its endpoint
// once the node is verified and in step with its peers.
class ZarnNodeHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList peers READ peers NOTIFY changed)
    Q_PROPERTY(int listenPort READ listenPort NOTIFY changed)
    Q_PROPERTY(bool shareEnabled READ shareEnabled NOTIFY changed)
public:
    // An empty base directory means the application's data location.
    explicit ZarnNodeHost(QObject *parent = nullptr, const QString &baseDirectory = QString());
    ~ZarnNodeHost() override;

    QStringList peers() const { return peerUrls; }
    int listenPort() const { return peerListenPort; }
    bool shareEnabled() const { return sharePublicPeer; }
    bool runAtWalletStartup() const { return runAtStartup; }

    static QStringList defaultPeers();

public Q_SLOTS:
    void setPeerState(bool ready, qlonglong localHeight, qlonglong targetHeight, int peerCount, const QString &status);
    void setListenState(int activePort, const QString &status);
    void startIfEnabled();

Q_SIGNALS:
    void changed();
    void localEndpointChanged(const QString &endpoint);
    void rpcEndpointChanged(const QString &endpoint);
    void peerConfigurationChanged(const QStringList &peers, int listenPort, bool shareEnabled);

private:
    QString baseDirectory;
    bool runAtStartup = false;
    QStringList peerUrls;
    int peerListenPort = 39480;
    bool sharePublicPeer = false;
    bool networkReady = false;
    qlonglong height = -1;
    qlonglong targetHeight = -1;
    int peerCount = 0;
    QString peerStatus;
    int activeListenPort = 0;
    QString listenStatus;
};
