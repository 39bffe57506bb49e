// The main network's identity record, apart from the pure checks so that
// they build without the build's network configuration (the fuzz targets).
#include "common/zarnmainnet.h"
#include "peerrecords.h"

namespace zarn_peer {

Network Network::mainnet()
{
    return {
        zarn_mainnet::peerNetwork,
        zarn_mainnet::genesis,
        QStringLiteral("mainnet"),
        zarn_mainnet::gateway,
        zarn_mainnet::stakingHeight,
        zarn_mainnet::rulesVersion,
    };
}

} // namespace zarn_peer
