#pragma once

// A node daemon stand-in (localnet/ridor) started on free loopback ports with
// a data folder, a request log and a scenario file of its own, and its plain
// test control port. For the synchronisation tests and benchmark; needs
// ZARN_SOURCE_DIR, the build's network file in ZARN_LOCALNET_NETWORK and
// best the build's interpreter in ZARN_LOCALNET_PYTHON.

#include "noderules.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// The interpreter itself (the build's, as the wallet RPC launcher uses), not
// a version manager's shim that would add its start-up to every node.
#ifndef ZARN_LOCALNET_PYTHON
#define ZARN_LOCALNET_PYTHON "python3"
#endif

namespace zarn_test {

inline int freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the event loop until `done` holds or `ms` have passed. It sleeps
// between events (the overload of processEvents with a time limit would
// spin and starve the stand-ins of CPU); the timer bounds each sleep.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class Ridor
{
public:
    // `seed`: the data folder of another node whose chain this one starts with.
    explicit Ridor(const QString &seed = {}, const QJsonObject &scenario = {})
    {
        setScenario(scenario);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZARN_LOCALNET_LOG"), logPath());
        environment.insert(QStringLiteral("ZARN_LOCALNET_SCENARIO"), scenarioPath());
        environment.remove(QStringLiteral("ZARN_RIDOR_SEED"));
        if (!seed.isEmpty())
            environment.insert(QStringLiteral("ZARN_RIDOR_SEED"), seed);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        // The ports are free when chosen, but another program may take one
        // before the stand-in binds it; such a node ends at once and is
        // started again on other ports.
        for (int attempt = 0; attempt < 5 && !up; ++attempt) {
            rpcPort = freeLoopbackPort();
            process.start(QStringLiteral(ZARN_LOCALNET_PYTHON), arguments());
            waitFor([this] { return process.state() == QProcess::NotRunning || !status().isEmpty(); }, 60000);
            up = process.state() != QProcess::NotRunning && !status().isEmpty();
            if (!up) {
                process.kill();
                process.waitForFinished(5000);
                // The next start copies the seed chain afresh.
                QFile::remove(dir.filePath(QStringLiteral("chain.jsonl")));
            }
        }
    }
    ~Ridor()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(rpcPort); }
    QString dataDir() const { return dir.path(); }
    QString logPath() const { return dir.filePath(QStringLiteral("requests.log")); }
    QString scenarioPath() const { return dir.filePath(QStringLiteral("scenario.json")); }

    void setScenario(const QJsonObject &scenario)
    {
        QFile file(scenarioPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
    }

    // A POST of JSON to the plain port; the reply object, empty on failure.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        QNetworkRequest request(QUrl(endpoint() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        waitFor([reply] { return reply->isFinished(); }, 120000);
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }
    QJsonObject status() { return post(QStringLiteral("/localnet/status"), {}); }
    QJsonObject rpc(const QString &method, const QJsonObject &params = {})
    {
        return post(QStringLiteral("/json_rpc"),
            { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
                { QStringLiteral("id"), QStringLiteral("t") },
                { QStringLiteral("method"), method },
                { QStringLiteral("params"), params } })
            .value(QLatin1String("result"))
            .toObject();
    }
    // Mines until `rounds` more rounds are closed (0: closes the open one).
    qint64 mineRounds(int rounds)
    {
        return post(QStringLiteral("/localnet/mine"), { { QStringLiteral("rounds"), rounds } })
            .value(QLatin1String("height"))
            .toInteger();
    }
    qint64 mineBlocks(int blocks)
    {
        return post(QStringLiteral("/localnet/mine"), { { QStringLiteral("blocks"), blocks } })
            .value(QLatin1String("height"))
            .toInteger();
    }
    // Cuts the chain back to `keep` blocks and starts a branch of its own.
    qint64 fork(qint64 keep, int nonce)
    {
        return post(
            QStringLiteral("/localnet/fork"), { { QStringLiteral("keep"), keep }, { QStringLiteral("nonce"), nonce } })
            .value(QLatin1String("height"))
            .toInteger();
    }
    qint64 height() { return status().value(QLatin1String("height")).toInteger(); }
    QString top() { return status().value(QLatin1String("top")).toString(); }

    // The JSON-RPC requests of the log, in order: {method, params}.
    QList<QJsonObject> rpcLog() const
    {
        QList<QJsonObject> out;
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        while (!file.atEnd()) {
            const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
            if (entry.value(QLatin1String("path")) == QJsonValue(QStringLiteral("json_rpc")))
                out.append(entry);
        }
        return out;
    }
    qsizetype logged(const QString &method) const
    {
        qsizetype count = 0;
        for (const QJsonObject &entry : rpcLog())
            count += entry.value(QLatin1String("method")) == QJsonValue(method);
        return count;
    }

    bool up = false;

private:
    // The node stand-in with the launch line the node host gives a daemon.
    QStringList arguments() const
    {
        return QStringList { QStringLiteral("-S"), QStringLiteral(ZARN_SOURCE_DIR "/localnet/ridor") }
            + zarn_node::launchArguments(dir.path(), freeLoopbackPort(), rpcPort, freeLoopbackPort());
    }

    QTemporaryDir dir;
    QProcess process;
    QNetworkAccessManager network;
    int rpcPort = 0;
};

} // namespace zarn_test
