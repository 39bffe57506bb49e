#include "devwallet.h"

#include <QNetworkProxy>

DevWallet::DevWallet(const QString &keyFilePath, QObject *parent)
    : QObject(parent)
    , keyFilePath(keyFilePath)
{
    network.setProxy(QNetworkProxy::NoProxy);
}

DevWallet::~DevWallet() = default;
