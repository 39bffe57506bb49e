#pragma once

#include <QObject>
#include <QStringList>

// Feeds the offline own node with blocks from community peers, relays the
// transaction pool and optionally serves as a public peer.
class ZarnPeer : public QObject
{
    Q_OBJECT
public:
    explicit ZarnPeer(QObject *parent = nullptr);
    ~ZarnPeer() override;

    QStringList peers() const { return peerUrls; }
    int listenPort() const { return port; }
    bool shareEnabled() const { return share; }
    QString localEndpoint() const { return endpoint; }

    static constexpr int maximumPeers = 16;

public Q_SLOTS:
    void setPeers(const QStringList &urls);
    void setListenPort(int port);
    void setShareEnabled(bool enabled);
    void setLocalEndpoint(const QString &endpoint);
    void requestRelay();

Q_SIGNALS:
    void stateChanged(bool synchronized, qlonglong localHeight, qlonglong targetHeight, int peers,
                      const QString &status);
    void listenChanged(int activePort, const QString &status);

private:
    QStringList peerUrls;
    int port = 39480;
    bool share = false;
    QString endpoint;
};
