#pragma once

#include <QMutex>
#include <QUrl>

#include <atomic>

// Where the daemon facade sends its requests: the own node once it has passed
// its identity check, otherwise the operator's gateway. NodeBridge changes it
// on the GUI thread when an endpoint is offered, the facade's own thread when
// an identity check passes, and that thread reads it for every request; a
// mutex keeps the endpoints consistent with each other.
//
// Every change raises the generation. A request remembers the generation it
// was made at, and its answer counts only while the generation is unchanged,
// so nothing read from one route is taken for an answer of the other.
class NodeRoute
{
public:
    struct State
    {
        QUrl active;    // the verified own node, or empty
        QUrl candidate; // the offered own node, being checked or verified
        QUrl gateway;   // empty when the gateway is not used
        bool refused = false; // the candidate failed its check
        quint64 generation = 0;
    };

    explicit NodeRoute(const QUrl &gateway);

    State state() const;
    quint64 generation() const { return currentGeneration.load(std::memory_order_acquire); }
    // Takes `endpoint` (checked already; empty for none) as the candidate:
    // the new generation, or 0 when the route stays as it is.
    quint64 offer(const QUrl &endpoint);
    // Makes `candidate` the active route, when the route is still at
    // `generation`.
    bool verify(const QUrl &candidate, quint64 generation);
    // Marks `candidate` as having failed its check, when the route is still
    // at `generation`; requests stay on the gateway as before.
    bool refuse(const QUrl &candidate, quint64 generation);
    void dropGateway();

private:
    mutable QMutex mutex;
    State current;
    std::atomic<quint64> currentGeneration{0};
};
