/*
 * Stores the wallet's open state and emits changed() only when it differs.
 */
#include "walletads.h"

WalletAds::WalletAds(QObject *parent)
    : QObject(parent)
{
}

WalletAds::~WalletAds() = default;

void WalletAds::setWalletOpen(bool walletOpen)
{
    if (walletOpen == open)
        return;
    open = walletOpen;
    Q_EMIT changed();
}
