#pragma once

namespace zarn_bridge {

// How long the facade waits for what, in ms. The program always runs with
// these values; the facade's tests shorten them (NodeBridge::setTimings) so
// that they see a time-out happen without sitting through it.
struct Timings
{
    // The own node's silence before a request falls back to the gateway.
    int ownNodeMs = 6000;
    // A gateway request's transfer time-out.
    int gatewayMs = 24000;
    // A client connection's life, counted afresh for each request on it.
    int connectionLifeMs = 35000;
    // How long an unused connection to the own node is kept open.
    int keptConnectionMs = 10000;
};

} // namespace zarn_bridge
