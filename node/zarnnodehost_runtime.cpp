// Runtime preparation, daemon launch, health poll and identity check of the node host.

#include "noderules.h"
#include "zarnmainnet.h"
#include "zarnnodehost.h"
#include "zarnnodehost_p.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTcpServer>

namespace zarn_node {
QString sha256OfFile(const QString &path);
} // namespace zarn_node

namespace {

QProcessEnvironment runtimeEnvironment(const QString &packageRoot)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString previous = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    const QString libraries = QDir(packageRoot).filePath(QStringLiteral("lib"));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), previous.isEmpty() ? libraries : libraries + u':' + previous);
    return environment;
}

QString tarProgram()
{
    for (const char *candidate : { "/usr/bin/tar", "/bin/tar" }) {
        const QFileInfo info(QString::fromLatin1(candidate));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    return QString();
}

} // namespace

void ZarnNodeHost::runTool(const QString &program,
    const QStringList &arguments,
    std::function<void(bool, const QByteArray &, const QByteArray &)> callback,
    const QString &packageRoot)
{
    auto *tool = new QProcess(this);
    if (!packageRoot.isEmpty())
        tool->setProcessEnvironment(runtimeEnvironment(packageRoot));
    struct State
    {
        QByteArray output;
        QByteArray errors;
        bool finished = false;
        std::shared_ptr<QTemporaryDir> runtime;
        int generation = 0;
    };
    auto state = std::make_shared<State>();
    state->runtime = d->runtimeDirectory;
    state->generation = d->generation;

    auto *timer = new QTimer(tool);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, tool, &QProcess::kill);
    connect(tool, &QProcess::readyReadStandardOutput, tool, [tool, state] {
        state->output += tool->readAllStandardOutput();
        if (state->output.size() > zarn_node::toolOutputLimit)
            tool->kill();
    });
    connect(tool, &QProcess::readyReadStandardError, tool, [tool, state] {
        const QByteArray more = tool->readAllStandardError();
        state->errors += more.left(qMax<qint64>(0, zarn_node::toolErrorLimit - state->errors.size()));
    });
    const auto end = [this, tool, state, callback](bool ok) {
        if (state->finished)
            return;
        state->finished = true;
        state->output += tool->readAllStandardOutput();
        const QByteArray more = tool->readAllStandardError();
        state->errors += more.left(qMax<qint64>(0, zarn_node::toolErrorLimit - state->errors.size()));
        tool->deleteLater();
        if (state->generation != d->generation)
            return;
        callback(ok && state->output.size() <= zarn_node::toolOutputLimit,
            state->output,
            state->errors.left(zarn_node::toolErrorShown));
    };
    connect(tool, &QProcess::finished, this, [end](int exitCode, QProcess::ExitStatus exitStatus) {
        end(exitStatus == QProcess::NormalExit && exitCode == 0);
    });
    connect(tool, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(false);
    });
    tool->start(program, arguments, QIODevice::ReadWrite);
    timer->start(zarn_node::toolTimeoutMs);
}

void ZarnNodeHost::prepareRuntime()
{
    const QString tar = tarProgram();
    if (tar.isEmpty()) {
        d->wantStart = false;
        fail(tr("V systému chybí nástroj tar potřebný pro rozbalení ověřeného uzlu."));
        return;
    }
    ++d->generation;
    d->preparing = true;
    d->error.clear();
    setStatus(tr("Kontroluji soubory uzlu a kompatibilitu systému…"));
    d->runtimeDirectory
        = std::make_shared<QTemporaryDir>(QDir(rootDirectory()).filePath(QStringLiteral("runtime-XXXXXX")));
    if (!d->runtimeDirectory->isValid()) {
        d->runtimeDirectory.reset();
        fail(tr("Pracovní adresář uzlu nelze vytvořit."));
        return;
    }
    const QString archive = archivePath();
    runTool(tar,
        { QStringLiteral("-tf"), archive },
        [this, tar, archive](bool ok, const QByteArray &names, const QByteArray &) {
            if (!ok) {
                fail(tr("Ověřený archiv uzlu nelze přečíst."));
                return;
            }
            runTool(tar,
                { QStringLiteral("-tvf"), archive },
                [this, tar, archive, names](bool ok, const QByteArray &verbose, const QByteArray &) {
                    QString top;
                    if (!ok || !zarn_node::safeArchiveListing(names, verbose, top)) {
                        fail(tr("Archiv uzlu obsahuje nepovolené cesty nebo odkazy."));
                        return;
                    }
                    const QString runtime = d->runtimeDirectory->path();
                    runTool(tar,
                        { QStringLiteral("-xf"), archive, QStringLiteral("-C"), runtime },
                        [this, runtime, top](bool ok, const QByteArray &, const QByteArray &) {
                            if (!ok) {
                                fail(tr("Ověřený archiv uzlu se nepodařilo rozbalit."));
                                return;
                            }
                            checkRuntime(QDir(runtime).filePath(top));
                        });
                });
        });
}

void ZarnNodeHost::checkRuntime(const QString &packageRoot)
{
    const QString runtime = QFileInfo(d->runtimeDirectory->path()).canonicalFilePath() + u'/';
    QDirIterator walk(d->runtimeDirectory->path(),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    int entries = 0;
    qint64 bytes = 0;
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo entry = walk.fileInfo();
        ++entries;
        if (entry.isFile() && !entry.isSymLink())
            bytes += entry.size();
        if (entry.isSymLink() || !entry.canonicalFilePath().startsWith(runtime)
            || entries > zarn_node::unpackedEntryLimit || bytes > zarn_node::unpackedBytesLimit) {
            fail(tr("Rozbalený uzel obsahuje nepovolené soubory."));
            return;
        }
    }
    const QString executable = QDir(packageRoot).filePath(QStringLiteral("bin/ridor"));
    if (zarn_node::sha256OfFile(executable) != d->manifest.binary_sha256) {
        fail(tr("Spustitelný soubor uzlu neodpovídá podepsanému vydání."));
        return;
    }
    if (!QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        fail(tr("Uzel nelze připravit ke spuštění."));
        return;
    }
    runTool(
        executable,
        { QStringLiteral("--version") },
        [this, packageRoot](bool ok, const QByteArray &output, const QByteArray &errors) {
            const QByteArray banner
                = QByteArrayLiteral("ZARN Native ") + d->manifest.version.toUtf8() + QByteArrayLiteral(" (mainnet)");
            if (ok && output.contains(banner)) {
                d->preparing = false;
                if (d->wantStart)
                    launch(packageRoot);
                else
                    publishState();
                return;
            }
            QString text = tr("Stažený uzel tento systém nepodporuje. Peněženka zůstává dostupná.")
                + tr(" Aktuální linuxový balík vyžaduje glibc 2.38 a Boost 1.83.");
            if (!errors.trimmed().isEmpty())
                text += u'\n' + QString::fromUtf8(errors.left(300));
            if (d->candidatePending) {
                rejectCandidate(text);
                return;
            }
            d->wantStart = false;
            fail(text);
        },
        packageRoot);
}

void ZarnNodeHost::launch(const QString &packageRoot)
{
    const QString data = dataDirectory();
    if (!QDir().mkpath(data)) {
        fail(tr("Datový adresář uzlu nelze vytvořit."));
        return;
    }
    const QString markerPath = QDir(data).filePath(QStringLiteral("zarn-genesis"));
    if (QFileInfo::exists(markerPath)) {
        QFile marker(markerPath);
        const QByteArray bytes
            = marker.open(QIODevice::ReadOnly) && marker.size() <= 128 ? marker.read(129) : QByteArray();
        if (!zarn_node::markerMatches(bytes)) {
            fail(tr("Datový adresář patří jiné síti. Nebyl změněn."));
            return;
        }
    } else {
        const bool empty
            = QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
        QSaveFile marker(markerPath);
        const QByteArray bytes = zarn_node::networkMarker();
        if (!empty || !marker.open(QIODevice::WriteOnly) || marker.write(bytes) != bytes.size() || !marker.commit()) {
            fail(tr("Datový adresář není prázdný nebo jej nelze označit jako ZARN mainnet."));
            return;
        }
    }
    // Three ports held at once so that the system gives three different ones;
    // freed just before the daemon binds them.
    QTcpServer p2p, rpc, zmq;
    if (!p2p.listen(QHostAddress::LocalHost, 0) || !rpc.listen(QHostAddress::LocalHost, 0)
        || !zmq.listen(QHostAddress::LocalHost, 0)) {
        fail(tr("Volné místní porty uzlu nelze rezervovat."));
        return;
    }
    const QString absoluteData = QDir(data).absolutePath();
    d->rpcPort = rpc.serverPort();
    const QStringList arguments
        = zarn_node::launchArguments(absoluteData, p2p.serverPort(), rpc.serverPort(), zmq.serverPort());
    d->process.setProgram(QDir(packageRoot).filePath(QStringLiteral("bin/ridor")));
    d->process.setArguments(arguments);
    d->process.setProcessEnvironment(runtimeEnvironment(packageRoot));
    d->process.setWorkingDirectory(absoluteData);
    d->process.setProcessChannelMode(QProcess::MergedChannels);
    d->process.setStandardOutputFile(
        QDir(absoluteData).filePath(QStringLiteral("console-last-start.log")), QIODevice::Truncate);
    d->stopping = false;
    p2p.close();
    rpc.close();
    zmq.close();
    d->status = tr("Spouštím vlastní ZARN uzel…");
    qCInfo(lcNode) << "node host: launching" << d->process.program() << "RPC port" << d->rpcPort;
    d->process.start(QIODevice::ReadWrite);
    publishState();
}

void ZarnNodeHost::callRpc(
    const QString &method, const QJsonObject &params, std::function<void(QJsonObject, bool)> callback)
{
    const int generation = d->generation;
    const QJsonObject body {
        { QStringLiteral("id"), QStringLiteral("wallet-node-health") },
        { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
        { QStringLiteral("method"), method },
        { QStringLiteral("params"), params },
    };
    QNetworkRequest request(QUrl(rpcEndpoint() + QStringLiteral("/json_rpc")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(zarn_node::rpcTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = d->localNetwork.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    reply->setReadBufferSize(zarn_node::rpcReplyLimit + 1);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > zarn_node::rpcReplyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, callback] {
        const QByteArray data = reply->isOpen() ? reply->read(zarn_node::rpcReplyLimit + 1) : QByteArray();
        const bool ok = reply->error() == QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
            && data.size() <= zarn_node::rpcReplyLimit;
        reply->deleteLater();
        if (generation != d->generation)
            return;
        const QJsonObject object = QJsonDocument::fromJson(data).object();
        const QJsonValue result = object.value(QStringLiteral("result"));
        callback(result.toObject(), ok && !object.contains(QStringLiteral("error")) && result.isObject());
    });
}

void ZarnNodeHost::pollRpc()
{
    if (!running() || d->stopping || d->pollInFlight)
        return;
    d->pollInFlight = true;
    callRpc(QStringLiteral("get_info"), {}, [this](const QJsonObject &result, bool ok) { onInfo(result, ok); });
}

void ZarnNodeHost::onInfo(const QJsonObject &result, bool ok)
{
    // A poll that was in flight when the daemon exited says nothing more; its
    // failure must not replace the exit's status (the restart countdown).
    if (!running()) {
        d->pollInFlight = false;
        return;
    }
    qint64 reported = 0;
    const bool good = ok && zarn_node::goodInfo(result, reported);
    if (good && d->rpcVerified) {
        d->height = reported;
        d->pollInFlight = false;
        d->failures = 0;
        publishState();
        return;
    }
    if (good) {
        d->height = reported;
        callRpc(QStringLiteral("get_block_header_by_height"),
            { { QStringLiteral("height"), 0 } },
            [this](const QJsonObject &header, bool headerOk) { onGenesis(header, headerOk); });
        return;
    }
    d->pollInFlight = false;
    invalidateRpc();
    ++d->failures;
    if (ok) {
        d->status = tr("Místní uzel hlásí jinou síť nebo pravidla. Platby přes něj jsou blokované.");
        d->error = d->status;
        if (!d->candidatePending)
            d->wantStart = false;
        shutdownProcess();
    } else {
        d->status = tr("Čekám na místní ZARN uzel…");
        if (d->runClock.isValid() && d->runClock.elapsed() > zarn_node::tolerantStartMs && d->failures >= 5)
            shutdownProcess();
    }
    publishState();
}

void ZarnNodeHost::onGenesis(const QJsonObject &result, bool ok)
{
    d->pollInFlight = false;
    if (!running())
        return;
    const QJsonValue hash = result.value(QStringLiteral("block_header")).toObject().value(QStringLiteral("hash"));
    if (ok && hash.isString() && hash.toString() == zarn_mainnet::genesis) {
        if (d->candidatePending) {
            QSaveFile active(QDir(rootDirectory()).filePath(QStringLiteral("active")));
            const QByteArray bytes = d->manifest.sha256.toLatin1();
            if (!active.open(QIODevice::WriteOnly) || active.write(bytes) != bytes.size() || !active.commit()) {
                d->error = tr("Ověřenou aktivní verzi uzlu nelze uložit.");
                shutdownProcess();
                return;
            }
            d->candidatePending = false;
            d->previousPackageDirectory.clear();
            d->previousManifest = zarn_node::Manifest();
        }
        d->rpcVerified = true;
        d->failures = 0;
        d->error.clear();
        d->status = tr("ZARN síť ověřena. Synchronizuji úplná kola s ostatními uzly…");
        d->publishedRpcEndpoint = rpcEndpoint();
        Q_EMIT rpcEndpointChanged(d->publishedRpcEndpoint);
        publishState();
        return;
    }
    if (ok) {
        invalidateRpc();
        d->status = tr("Genesis místního uzlu nesouhlasí s ZARN mainnet. Uzel nebude použit.");
        d->error = d->status;
        if (!d->candidatePending)
            d->wantStart = false;
        shutdownProcess();
        publishState();
        return;
    }
    invalidateRpc();
    d->status = tr("Čekám na místní ZARN uzel…");
    ++d->failures;
    if (d->failures > 4 && d->runClock.isValid() && d->runClock.elapsed() > zarn_node::tolerantStartMs)
        shutdownProcess();
    publishState();
}

void ZarnNodeHost::invalidateRpc()
{
    d->rpcVerified = false;
    d->networkReady = false;
    d->pollInFlight = false;
    d->peerCount = 0;
    if (!d->publishedRpcEndpoint.isEmpty()) {
        d->publishedRpcEndpoint.clear();
        Q_EMIT rpcEndpointChanged(QString());
    }
    publishState();
}
