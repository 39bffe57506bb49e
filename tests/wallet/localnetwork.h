#pragma once

// The simulated chain of localnet/ for tests and benchmarks that run the
// wallet core end to end: its daemon started on free loopback ports with a
// chain of its own, blocks mined on request only.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace zarn_test {

// The recovery words of the localnet's fixed wallets ("founder", "altar"),
// as localnet/README.md lists them.
inline QString fixedWalletWords(const QString &name)
{
    QFile readme(QStringLiteral(ZARN_SOURCE_DIR "/localnet/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpression pattern(
        QStringLiteral("<!-- %1 words -->\\n[^`]*`([a-z ]+)`").arg(QRegularExpression::escape(name)));
    return pattern.match(text).captured(1);
}

class LocalNetwork
{
public:
    LocalNetwork() { network.setProxy(QNetworkProxy::NoProxy); }
    ~LocalNetwork() { stop(); }

    // Starts the daemon with `blocks` blocks mined to `fund` (burnt when
    // empty) after the genesis block; its state lives in `stateDirectory`.
    // `options` go on the daemon's command line as well.
    bool start(
        const QString &stateDirectory, int blocks = 0, const QString &fund = QString(), const QStringList &options = {})
    {
        process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-localnet"));
        QStringList arguments { QStringLiteral("--rpc-port"),
            QStringLiteral("0"),
            QStringLiteral("--gateway-port"),
            QStringLiteral("0"),
            QStringLiteral("--block-interval"),
            QStringLiteral("0"),
            QStringLiteral("--state-dir"),
            stateDirectory,
            QStringLiteral("--blocks"),
            QString::number(blocks) };
        if (!fund.isEmpty())
            arguments << QStringLiteral("--fund") << fund;
        arguments << options;
        process->setArguments(arguments);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QIODevice::ReadOnly);
        if (!QTest::qWaitFor(
                [this] { return process->canReadLine() || process->state() == QProcess::NotRunning; }, 30000))
            return false;
        endpoints = QJsonDocument::fromJson(process->readLine()).object();
        port = endpoints.value(QStringLiteral("rpc_port")).toInt();
        inbox = QUrl(endpoints.value(QStringLiteral("inbox")).toString());
        return port > 0;
    }

    void stop()
    {
        if (!process)
            return;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(2000);
        process.reset();
    }

    // An endpoint of the start line ("gateway", "ads", "chat", ...).
    QUrl service(const QString &key) const { return QUrl(endpoints.value(key).toString()); }

    // The plain daemon port, the wallet's own-node endpoint.
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    // The inbox service of the payment attachments, on the HTTPS port.
    QUrl inboxUrl() const { return inbox; }

    // POSTs a test control or daemon path; the reply object, empty on failure.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        QNetworkRequest request(QUrl(endpoint() + QLatin1Char('/') + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(30000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // Mines blocks (to `address`, or burnt); the new block count, -1 on failure.
    qint64 mine(int blocks, const QString &address = QString())
    {
        QJsonObject body { { QStringLiteral("blocks"), blocks } };
        if (!address.isEmpty())
            body.insert(QStringLiteral("address"), address);
        const QJsonObject reply = post(QStringLiteral("localnet/mine"), body);
        return reply.value(QStringLiteral("status")).toString() == QLatin1String("OK")
            ? reply.value(QStringLiteral("height")).toInteger(-1)
            : -1;
    }

private:
    std::unique_ptr<QProcess> process;
    QNetworkAccessManager network;
    QJsonObject endpoints;
    int port = 0;
    QUrl inbox;
};

} // namespace zarn_test
