#pragma once

// The localnet pool stand-in (localnet/zarn-pool) in a process of its own,
// for the tests that mine against it. It verifies every share it accepts.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

class LocalPool
{
public:
    // basePort 0 takes free ports; extra are further options (a fault).
    explicit LocalPool(int basePort = 0, const QStringList &extra = {})
    {
        process.setProgram(QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-pool"));
        process.setArguments(QStringList{QStringLiteral("--base-port"), QString::number(basePort)} + extra);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        if (!process.waitForStarted(30000))
            return;
        while (!process.canReadLine() && process.state() == QProcess::Running)
            process.waitForReadyRead(1000);
        const QJsonObject line = QJsonDocument::fromJson(process.readLine()).object();
        ports = line.value(QStringLiteral("ports")).toObject();
    }
    ~LocalPool()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }

    quint16 port(int algorithm) const { return quint16(ports.value(QString::number(algorithm)).toInt()); }
    // The pool's log: one JSON object a line.
    QByteArray log() { return process.readAllStandardError(); }

    QProcess process;
    QJsonObject ports;
};
