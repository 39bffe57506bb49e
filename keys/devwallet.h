#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

// The developer test-network wallet.
class DevWallet : public QObject
{
    Q_OBJECT
public:
    explicit DevWallet(const QString &keyFilePath, QObject *parent = nullptr);
    ~DevWallet() override;

    QString keyFile() const { return keyFilePath; }

Q_SIGNALS:
    void changed();

private:
    QString keyFilePath;
    QNetworkAccessManager network;
};
