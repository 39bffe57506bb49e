#pragma once

#include "common/statustext.h"
#include "peerrecords.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <memory>

// Feeds the offline own node with blocks from community peers, relays the
// transaction pool and, when the user shares the node, answers other wallets
// as a community peer. main constructs it without a parent and reaches it
// only through signals and slots; QML reads only its peer details.
class ZarnPeer : public QObject
{
    Q_OBJECT
    // One row per configured peer: "url", "answered" (its last tip answer was
    // usable) and "text" (why it was refused, or that it served).
    Q_PROPERTY(QVariantList peerDetails READ peerDetails NOTIFY changed)
public:
    explicit ZarnPeer(QObject *parent = nullptr);
    ZarnPeer(const zarn_peer::Network &network, QObject *parent = nullptr);
    ~ZarnPeer() override;

    // The server's port while it listens, else 0.
    int activePort() const;
    QStringList peers() const;
    int listenPort() const;
    bool shareEnabled() const;
    QString localEndpoint() const;
    QVariantList peerDetails() const;

    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }

    class Impl;

Q_SIGNALS:
    void changed();
    void stateChanged(
        bool synchronized, qlonglong localHeight, qlonglong targetHeight, int peers, const StatusText &status);
    void listenChanged(int activePort, const StatusText &status);
    void transactionRelayed(const QString &txid, bool acceptedByPeer);

public Q_SLOTS:
    void setLocalEndpoint(const QString &endpoint);
    void setPeers(const QStringList &urls);
    void setListenPort(int port);
    void setShareEnabled(bool enabled);
    void pollNow();
    void requestRelay();

private:
    friend struct ZarnPeerProbe; // the tests' view of the private state
    std::unique_ptr<Impl> d;
};
