#include "walletbooks.h"

#include "nativewallet.h"

WalletBooks::WalletBooks(const QString &directory, NativeWallet &wallet, QObject *parent)
    : QObject(parent)
    , directory(directory)
    , wallet(wallet)
{
}

WalletBooks::~WalletBooks() = default;

void WalletBooks::add(const QString &, const QString &, const QString &, const QUrl &)
{
}
