#include "walletupdates.h"

WalletUpdates::WalletUpdates(QObject *parent)
    : QObject(parent)
{
    checkTimer.setInterval(6 * 60 * 60 * 1000);
}

WalletUpdates::~WalletUpdates() = default;
