#include "mobiletools.h"

#include "nativewallet.h"
#include "walletbooks.h"

MobileTools::MobileTools(NativeWallet &wallet, WalletBooks &books)
    : wallet(wallet)
    , books(books)
{
}

MobileTools::~MobileTools() = default;
