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

// Without a books index there is no other book to switch to; the index and
// the switch come with the books themselves.
void WalletBooks::select(const QString &)
{
}
