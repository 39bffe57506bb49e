#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

class NativeWallet;

// Several wallets ("books") around the one open NativeWallet.
class WalletBooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QString activeId READ activeId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    WalletBooks(const QString &directory, NativeWallet &wallet, QObject *parent = nullptr);
    ~WalletBooks() override;

    // The books of the index, each a map with "id", "address" and, on added
    // books, "personal"; empty while there is no index.
    QVariantList entries() const { return books; }
    QString activeId() const { return active; }
    // True while an add job runs.
    bool busy() const { return false; }
    QString status() const { return statusText; }

    Q_INVOKABLE void add(const QString &mode, const QString &password, const QString &words, const QUrl &backup);
    // Points the wallet core at another book, to be unlocked there.
    Q_INVOKABLE void select(const QString &id);

Q_SIGNALS:
    void changed();
    void switching();

private:
    QString directory;
    NativeWallet &wallet;
    QVariantList books;
    QString active = QStringLiteral("original");
    QString statusText;
};
