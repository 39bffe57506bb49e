/*
 * Holds one flag, closed at first, that a slot sets and changed() announces to whoever listens.
 */
#pragma once

#include <QObject>

// Opt-in ad campaigns.
class WalletAds : public QObject
{
    Q_OBJECT
public:
    explicit WalletAds(QObject *parent = nullptr);
    ~WalletAds() override;

    bool walletOpen() const { return open; }

public Q_SLOTS:
    void setWalletOpen(bool walletOpen);

Q_SIGNALS:
    void changed();

private:
    bool open = false;
};
