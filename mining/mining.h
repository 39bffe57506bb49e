#pragma once

#include <QObject>
#include <QSettings>
#include <QThread>

// CPU mining to the wallet's address in a pool.
class Mining : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString publicAddress READ publicAddress NOTIFY changed)
public:
    explicit Mining(QObject *parent = nullptr);
    ~Mining() override;

    QString publicAddress() const;

    // Remembers a main-network address as the start-up payout address.
    void rememberAddress(const QString &address);

public Q_SLOTS:
    void switchWallet();
    void startIfEnabled();

Q_SIGNALS:
    void changed();

private:
    void stop();

    QSettings settings;
    QThread worker;
};
