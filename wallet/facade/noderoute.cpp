/*
 * Guards the route with one mutex. The generation that offer() returns must come back through
 * verify() or refuse(), which change nothing when the route has moved on meanwhile.
 */
#include "facade/noderoute.h"

NodeRoute::NodeRoute(const QUrl &gateway)
{
    current.gateway = gateway;
}

NodeRoute::State NodeRoute::state() const
{
    QMutexLocker lock(&mutex);
    return current;
}

quint64 NodeRoute::offer(const QUrl &endpoint)
{
    QMutexLocker lock(&mutex);
    // The same endpoint offered while its check runs restarts the check.
    if (endpoint == current.candidate && (endpoint.isEmpty() || endpoint == current.active))
        return 0;
    current.candidate = endpoint;
    current.active.clear();
    current.refused = false;
    currentGeneration.store(++current.generation, std::memory_order_release);
    return current.generation;
}

bool NodeRoute::verify(const QUrl &candidate, quint64 generation)
{
    QMutexLocker lock(&mutex);
    if (generation != current.generation || candidate != current.candidate)
        return false;
    current.active = candidate;
    // Raised here too, so answers requested before the switch no longer count: offer() gives 1,
    // verify() with 1 makes it 2, and a second verify() with 1 fails.
    currentGeneration.store(++current.generation, std::memory_order_release);
    return true;
}

bool NodeRoute::refuse(const QUrl &candidate, quint64 generation)
{
    QMutexLocker lock(&mutex);
    if (generation != current.generation || candidate != current.candidate || !current.active.isEmpty())
        return false;
    // The generation stays, so gateway requests under way remain valid.
    current.refused = true;
    return true;
}

void NodeRoute::dropGateway()
{
    QMutexLocker lock(&mutex);
    current.gateway.clear();
}
