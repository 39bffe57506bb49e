#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

// The post-quantum protection: identity, backup file and recovery code.
class PqSetup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString walletAddress READ walletAddress NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
public:
    explicit PqSetup(QObject *parent = nullptr);
    ~PqSetup() override;

    QString walletAddress() const { return sessionAddress; }
    bool locked() const { return sessionLocked; }

    // The open wallet's address (empty when none) and whether the device is
    // locked; a new address starts the protection wizard over.
    void setSession(const QString &address, bool locked);

Q_SIGNALS:
    void changed();

private:
    void resetWizard();
    void wipeRecoveryCode();

    QSettings settings;
    QString sessionAddress;
    bool sessionLocked = false;
    QString recoveryCode;
};
