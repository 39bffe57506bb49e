#pragma once

#include "common/statustext.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

// The developer wallet of the coin's test network, apart from the main
// wallet core: one Ed25519 key in a password-encrypted key file, its "ztd1"
// address, and a read-only view of an address's balance and history fetched
// from a test-network node (or the built-in sample).
class DevWallet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY identityChanged)
    Q_PROPERTY(QString address READ address NOTIFY identityChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
public:
    // Limits of a view reply, in bytes.
    static constexpr qint64 maxReplySize = 4198400;
    static constexpr int requestTimeoutMs = 7000;
    static constexpr int shownHistoryRows = 60;

    explicit DevWallet(const QString &keyPath, QObject *parent = nullptr);
    ~DevWallet() override;

    bool hasKey() const;
    QString address() const { return keyAddress; }
    bool busy() const { return !reply.isNull(); }
    QVariantMap view() const { return shown; }
    QString error() const { return errorText.toString(); }
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }

    // Each returns an empty string on success, else what went wrong.
    Q_INVOKABLE QString createKey(const QString &password);
    Q_INVOKABLE QString unlock(const QString &password);
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void demo();
    // Asks the node at endpoint (https, or http on the loopback address) for
    // the view of watchAddress, or of the unlocked address when it is empty.
    Q_INVOKABLE void refresh(const QString &endpoint, const QString &watchAddress);

    // The 64 hexadecimal digits that name the test network.
    static QString chainId();
    static bool validAddress(const QString &text);

Q_SIGNALS:
    void identityChanged();
    void viewChanged();

private:
    void cancel();
    void fail(const StatusText &text);
    bool accept(const QByteArray &body, const QString &watch, bool demo);

    QString keyPath;
    QString keyAddress;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> reply;
    QByteArray buffer;
    QVariantMap shown;
    StatusText errorText;
};
