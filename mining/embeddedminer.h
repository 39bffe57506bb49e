#pragma once

#include "classicwork.h"

#include <QObject>
#include <QString>

#include <memory>

// The built-in pool client: one TCP connection to the mining pool, the
// hashing threads and the share submission. RandomX speaks the pool's
// JSON-RPC dialect ("login", "job", "submit", "keepalived"); SHA-256d and
// Scrypt speak Stratum v1. Everything but the hashing runs in the thread the
// object lives in; the texts it emits are Czech source texts.
class EmbeddedMiner : public QObject
{
    Q_OBJECT
public:
    explicit EmbeddedMiner(QObject *parent = nullptr);
    ~EmbeddedMiner() override;

    // False, with nothing changed, for a blank host or login or port 0.
    bool start(const QString &host, quint16 port, const QString &login, const QString &password, int threads,
               int duty, int profile, zarn_classic::Algorithm algorithm);
    void stop();

    // The interval at which miners made from now on gather their notices.
    // For tests, which cannot wait a second per notice; the program keeps
    // the one second of noticeIntervalMs. Returns the previous interval.
    static int setNoticeIntervalForTests(int milliseconds);

    class Impl;

Q_SIGNALS:
    void started();
    void stopped();
    void stats(double hashRate, int acceptedShares, int rejectedShares);
    void status(const QString &text);
    void notice(const QString &message, const QString &detail);
    void error(const QString &text);
    void preparationChanged(bool preparing, int percent);
    void runtimeChanged(const QString &memoryMode, bool jit, int duty, int threads, const QString &detail);
    void deviceStateChanged(int thermalStatus);
    void safetyStopped(const QString &reason);

private:
    std::unique_ptr<Impl> d;
};
