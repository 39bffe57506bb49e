#include "mining.h"

#include "zarnmainnet.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMining, "zarn.mining")

namespace {
const QString publicAddressKey = QStringLiteral("mining/publicAddress");
}

Mining::Mining(QObject *parent)
    : QObject(parent)
{
    worker.setObjectName(QStringLiteral("zarn-miner"));
    worker.start();
}

Mining::~Mining()
{
    stop();
    worker.quit();
    worker.wait();
}

QString Mining::publicAddress() const
{
    return settings.value(publicAddressKey).toString();
}

void Mining::rememberAddress(const QString &address)
{
    if (!zarn_mainnet::isMainnetAddress(address) || address == publicAddress())
        return;
    settings.setValue(publicAddressKey, address);
    Q_EMIT changed();
}

void Mining::switchWallet()
{
    stop();
    settings.remove(publicAddressKey);
    Q_EMIT changed();
}

void Mining::startIfEnabled()
{
    qCDebug(lcMining) << "start-up: mining";
    // The pool client arrives with the miner; nothing to start yet.
}

void Mining::stop()
{
}
