#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

// Checks the release page for a newer wallet version.
class WalletUpdates : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
    Q_PROPERTY(QString status MEMBER status NOTIFY changed)
public:
    explicit WalletUpdates(QObject *parent = nullptr);
    ~WalletUpdates() override;

    bool automatic() const { return automaticCheck; }

Q_SIGNALS:
    void changed();

private:
    QNetworkAccessManager network;
    QTimer checkTimer;
    bool automaticCheck = false;
    QString status;
};
