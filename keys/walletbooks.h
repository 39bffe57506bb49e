#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class NativeWallet;

// Several wallets ("books") around the one open NativeWallet.
class WalletBooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString activeId READ activeId NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    WalletBooks(const QString &directory, NativeWallet &wallet, QObject *parent = nullptr);
    ~WalletBooks() override;

    QString activeId() const { return active; }
    QString status() const { return statusText; }

    Q_INVOKABLE void add(const QString &mode, const QString &password, const QString &words, const QUrl &backup);

Q_SIGNALS:
    void changed();
    void switching();

private:
    QString directory;
    NativeWallet &wallet;
    QString active = QStringLiteral("original");
    QString statusText;
};
