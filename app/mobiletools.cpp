#include "mobiletools.h"

#include "nativewallet.h"
#include "walletbooks.h"

MobileTools::MobileTools(NativeWallet &wallet, WalletBooks &books)
    : wallet(wallet)
    , books(books)
{
}

MobileTools::~MobileTools() = default;

void MobileTools::scan()
{
}

void MobileTools::scanFile(const QUrl &)
{
    // TODO: the image decoder comes with the device services; until then a
    // chosen image is not read.
}
