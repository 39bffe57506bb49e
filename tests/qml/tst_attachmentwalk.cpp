// The real program sends a payment with a message and a recorded voice clip
// against the local network: wallet B registers its inbox from the receive
// chapter; wallet A, funded by mined blocks, records a clip from a private
// PulseAudio microphone, pays B 0.2 with "Díky za večeři" and the clip; after
// the next block B's history opens the message and plays the clip. Pictures
// of each stage in Czech, English and German go into the folder the build
// names. A logout (SIGTERM) while B plays the clip ends the program with its
// wallet RPC child and leaves no decrypted clip behind; so it does with B's
// own node running, whose daemon ends with the program, and each later start
// (after a SIGTERM or a SIGKILL) runs exactly one daemon in the node's data
// folder.
#include "../soundserver.h"
#include "application.h"
#include "common/processinfo.h"
#include "localnetwalk.h"
#include "nativewallet.h"
#include "services/inbox/attachmentfolder.h"
#include "zarnnodehost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString password = u"zprava-k-platbe"_s;
const QString message = u"Díky za večeři"_s;

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Scratch;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// The node daemons of this user that run in the data folder, by the folder
// their command line names after "--data-dir".
QStringList daemonsIn(const QString &dataDirectory)
{
    QStringList found;
    const QString folder = QFileInfo(dataDirectory).canonicalFilePath();
    if (folder.isEmpty())
        return found;
    for (const qint64 pid : zarn_process::ownProcesses()) {
        const QStringList arguments = zarn_process::commandLine(pid);
        const qsizetype at = arguments.indexOf(u"--data-dir"_s);
        if (at >= 0 && at + 1 < arguments.size() && QFileInfo(arguments.at(at + 1)).canonicalFilePath() == folder
            && zarn_process::running(pid))
            found.append(QString::number(pid));
    }
    return found;
}

class Walker : public zarn_walk::BookWalker
{
public:
    Walker(QString scenario, QString pictures, Scratch scratch, int daemonPort)
        : BookWalker(std::move(pictures))
        , scenario(std::move(scenario))
        , scratch(std::move(scratch))
        , daemonPort(daemonPort)
    { }

private:
    std::vector<Step> scenarioSteps() override
    {
        std::vector<Step> steps;
        if (scenario == QLatin1String("receiver"))
            steps = receiverSteps();
        else if (scenario == QLatin1String("payer"))
            steps = payerSteps();
        else if (scenario == QLatin1String("received"))
            steps = receivedSteps(true);
        else if (scenario == QLatin1String("received-message"))
            steps = receivedSteps(false);
        else if (scenario == QLatin1String("payer-killed"))
            steps = killedPayerSteps();
        else if (scenario == QLatin1String("payer-resumed"))
            steps = resumedPayerSteps();
        else if (scenario == QLatin1String("received-terminated"))
            steps = terminatedSteps();
        else if (scenario == QLatin1String("own-node-terminated"))
            steps = ownNodeTerminatedSteps();
        else if (scenario == QLatin1String("own-node-restarted"))
            steps = ownNodeRestartedSteps(false);
        else if (scenario == QLatin1String("own-node-killed"))
            steps = ownNodeRestartedSteps(true);
        return steps;
    }

    void constructed(QObject *object, const QString &name) override
    {
        BookWalker::constructed(object, name);
        // From the start: a node that starts by itself may pass its check
        // before the first step.
        if (auto *host = qobject_cast<ZarnNodeHost *>(object))
            QObject::connect(host, &ZarnNodeHost::rpcEndpointChanged, host, [this](const QString &endpoint) {
                nodeEndpoint = endpoint;
            });
    }

    ZarnNodeHost *host() const { return qobject_cast<ZarnNodeHost *>(objects.value(u"zarnNodeHost"_s)); }

    QObject *recorder() const { return objects.value(u"wallet"_s); }
    QVariantMap review() const { return wallet->property("review").toMap(); }

    void append(std::vector<Step> &steps, std::vector<Step> more)
    {
        for (Step &step : more)
            steps.push_back(std::move(step));
    }

    // Whether the text has a letter that only Czech, of the three languages, writes.
    static bool czechOnly(const QString &text)
    {
        static const QString letters = u"ěščřžýůťďňĚŠČŘŽÝŮŤĎŇ"_s;
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return letters.contains(c); });
    }

    // The same picture in the three languages, Czech last so the walk goes
    // on in it.
    std::vector<Step> pictures(const QString &name)
    {
        std::vector<Step> steps;
        for (const QString &language : { u"en"_s, u"de"_s, u"cs"_s }) {
            // The wallet's status line, made in Czech, already reads in the new language.
            steps.push_back({ u"language "_s + language,
                [this, language] { objects.value(u"preferences"_s)->setProperty("language", language); },
                [this, language] { return language == u"cs"_s || !czechOnly(wallet->property("status").toString()); } });
            steps.push_back(picture(name + u'-' + language));
        }
        return steps;
    }

    Step mine(int blocks, std::function<QString()> address)
    {
        return { u"mine %1"_s.arg(blocks),
            [this, blocks, address] {
                mined = false;
                QJsonObject body { { u"blocks"_s, blocks } };
                if (const QString to = address(); !to.isEmpty())
                    body.insert(u"address"_s, to);
                QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/localnet/mine"_s.arg(daemonPort)));
                request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
                QNetworkReply *reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
                QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                    mined = reply->error() == QNetworkReply::NoError;
                    reply->deleteLater();
                });
            },
            [this] { return mined; },
            30000 };
    }

    Step createWallet()
    {
        return { u"create the wallet"_s,
            [this] {
                type(named(u"unlockPassword"_s), password);
                type(field(u"Zopakuj heslo"_s), password);
                click(button(u"Vytvořit peněženku"_s));
            },
            [this] { return isOpen() && !wallet->property("address").toString().isEmpty(); },
            60000 };
    }

    Step waitInStep()
    {
        return { u"wait until in step"_s,
            [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
            [this] { return wallet->property("syncReady").toBool() && !wallet->property("busy").toBool(); },
            120000 };
    }

    std::vector<Step> receiverSteps()
    {
        std::vector<Step> steps { openBook(),
            createWallet(),
            { u"note the address"_s,
                [this] { scratch.write(u"receiver"_s, wallet->property("address").toString()); },
                [this] { return !scratch.read(u"receiver"_s).isEmpty(); } },
            waitInStep(),
            { u"register the inbox"_s,
                [this] {
                    turnTo(2);
                    click(named(u"registerPaymentVoice"_s));
                },
                [this] {
                    return !wallet->property("busy").toBool()
                        && statusText() == u"Příjem zpráv a zvuku je zapnutý pro tuto adresu."_s;
                },
                60000 } };
        append(steps, pictures(u"01-inbox-registered"_s));
        return steps;
    }

    std::vector<Step> payerSteps()
    {
        std::vector<Step> steps { openBook(),
            createWallet(),
            mine(70, [this] { return wallet->property("address").toString(); }),
            { u"wait for the balance"_s,
                [this] {
                    turnTo(1);
                    QMetaObject::invokeMethod(wallet, "refresh");
                },
                [this] {
                    return wallet->property("syncReady").toBool() && !wallet->property("busy").toBool()
                        && wallet->property("unlocked").toString() != QLatin1String("0")
                        && !wallet->property("unlocked").toString().isEmpty();
                },
                120000 },
            { u"fill the form"_s,
                [this] {
                    type(named(u"sendRecipient"_s), scratch.read(u"receiver"_s));
                    type(named(u"sendAmount"_s), u"0,2"_s);
                    // Typed keys are Latin-1 only; the message is put in whole.
                    named(u"sendPaymentMessage"_s)->setProperty("text", message);
                },
                [this] {
                    QQuickItem *amount = named(u"sendAmount"_s);
                    return amount && amount->property("text").toString() == u"0,2"_s;
                } },
            { u"record"_s,
                [this] { click(named(u"recordPaymentVoice"_s)); },
                [this] { return recorder()->property("recording").toBool(); },
                60000 },
            // Two seconds by the recorder's own clock, the time the form
            // shows: its sound server stream opens some time after the
            // click, on a busy machine seconds later, and a clip stopped
            // before its first frame is rightly refused as empty.
            { u"speak for two seconds"_s,
                [] {},
                [this] { return recorder()->property("recordedMs").toInt() >= 2000; },
                120000,
                [this] {
                    return u"recorded %1 ms, recording %2, error '%3'"_s.arg(
                        QString::number(recorder()->property("recordedMs").toInt()),
                        recorder()->property("recording").toBool() ? u"yes"_s : u"no"_s,
                        recorder()->property("audioError").toString());
                } },
            { u"stop recording"_s,
                [this] { click(named(u"recordPaymentVoice"_s)); },
                [this] { return recorder()->property("audioReady").toBool(); },
                60000,
                [this] { return u"error '%1'"_s.arg(recorder()->property("audioError").toString()); } } };
        append(steps, pictures(u"02-payment-with-clip"_s));
        steps.push_back({ u"prepare"_s,
            [this] { click(button(u"Zkontrolovat platbu"_s)); },
            [this] { return !review().value(u"id"_s).toString().isEmpty() && button(u"Potvrdit a odeslat"_s); },
            60000 });
        append(steps, pictures(u"03-payment-review"_s));
        steps.push_back({ u"confirm"_s,
            [this] { click(button(u"Potvrdit a odeslat"_s)); },
            [this] {
                const QString id = wallet->property("transferId").toString();
                if (id.isEmpty()
                    || statusText() != u"Platba byla odeslána a její příloha doručena do schránky příjemce."_s)
                    return false;
                scratch.write(u"transfer"_s, id);
                print(u"sent "_s + id);
                return true;
            },
            90000 });
        append(steps, pictures(u"04-attachment-delivered"_s));
        return steps;
    }

    Step unlock()
    {
        return { u"unlock"_s,
            [this] {
                type(named(u"unlockPassword"_s), password);
                click(button(u"Odemknout peněženku"_s));
            },
            [this] { return isOpen(); },
            60000 };
    }

    // Pays B once more, with a message only, and waits with the upload in
    // flight (the test holds it at the service) until the test kills the
    // program.
    std::vector<Step> killedPayerSteps()
    {
        return { openBook(),
            unlock(),
            waitInStep(),
            { u"fill the form"_s,
                [this] {
                    turnTo(1);
                    type(named(u"sendRecipient"_s), scratch.read(u"receiver"_s));
                    type(named(u"sendAmount"_s), u"0,2"_s);
                    named(u"sendPaymentMessage"_s)->setProperty("text", message);
                },
                [this] { return named(u"sendAmount"_s)->property("text").toString() == u"0,2"_s; } },
            { u"prepare"_s,
                [this] { click(button(u"Zkontrolovat platbu"_s)); },
                [this] { return !review().value(u"id"_s).toString().isEmpty() && button(u"Potvrdit a odeslat"_s); },
                60000 },
            { u"confirm"_s,
                [this] { click(button(u"Potvrdit a odeslat"_s)); },
                [this] {
                    const QString id = wallet->property("transferId").toString();
                    if (id.isEmpty() || statusText() != u"Doručuji šifrovanou přílohu k platbě…"_s)
                        return false;
                    scratch.write(u"transfer"_s, id);
                    print(u"uploading "_s + id);
                    return true;
                },
                90000 },
            { u"wait for the end"_s, [] {}, [] { return false; }, 600000 } };
    }

    std::vector<Step> resumedPayerSteps()
    {
        return { openBook(),
            unlock(),
            { u"the attachment is delivered"_s,
                [] {},
                [this] {
                    if (statusText() != u"Platba byla odeslána a její příloha doručena do schránky příjemce."_s)
                        return false;
                    print(u"delivered"_s);
                    return true;
                },
                180000 } };
    }

    // The processes that this run started, and theirs, by process id.
    static QStringList descendants()
    {
        QMultiHash<QString, QString> children;
        for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
            QFile stat(u"/proc/"_s + entry + u"/stat"_s);
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (comm) state ppid ...: the name may hold blanks, the last ')' ends it.
            const QByteArray line = stat.read(4096);
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1)
                children.insert(QString::fromLatin1(rest.at(1)), entry);
        }
        QStringList found;
        QStringList open { QString::number(QCoreApplication::applicationPid()) };
        while (!open.isEmpty()) {
            const QStringList next = children.values(open.takeLast());
            found += next;
            open += next;
        }
        return found;
    }

    // Reports where the clip plays from and which processes run; the
    // driver's signal comes after the last line, "clip ...".
    Step reportClip()
    {
        return { u"report the clip"_s,
            [this] {
                QStringList clips;
                const QDir base(AttachmentFolder::defaultBase());
                for (const QString &run : base.entryList({ u"run-*"_s }, QDir::Dirs))
                    for (const QString &clip : QDir(base.filePath(run)).entryList({ u"received.*"_s }, QDir::Files))
                        clips.append(base.filePath(run + u'/' + clip));
                print(u"children "_s + descendants().join(u' '));
                print(u"clip "_s + clips.join(u' '));
            },
            [] { return true; } };
    }

    Step waitForSignal()
    {
        return { u"wait for the signal"_s, [] {}, [] { return false; }, 300000 };
    }

    // Opens the clip, reports, and waits for the driver's signal.
    std::vector<Step> terminatedSteps()
    {
        std::vector<Step> steps = receivedSteps(true, false);
        steps.push_back(reportClip());
        steps.push_back(waitForSignal());
        return steps;
    }

    // The daemon of the own node has passed its check.
    Step nodeVerified()
    {
        return { u"own node verified"_s,
            [] {},
            [this] {
                if (nodeEndpoint.isEmpty() || !host()->running())
                    return false;
                print(u"node data "_s + host()->dataDirectory());
                return true;
            },
            120000 };
    }

    Step reportDaemons()
    {
        return { u"report the daemons"_s,
            [this] { print(u"daemons "_s + daemonsIn(host()->dataDirectory()).join(u' ')); },
            [] { return true; } };
    }

    // B installs and starts the own node, opens the clip with the node
    // running and the wallet on its route, reports, and waits for the
    // driver's signal.
    std::vector<Step> ownNodeTerminatedSteps()
    {
        std::vector<Step> steps { openBook(),
            unlock(),
            // The own node takes closed rounds (three blocks at most) from
            // the community peers: three blocks close the payment's round.
            mine(3, [] { return QString(); }),
            openOwnNodeChapter(),
            { u"install the own node"_s,
                [this] { click(named(u"installOwnNode"_s)); },
                [this] { return host()->busy() || !nodeEndpoint.isEmpty(); } },
            nodeVerified(),
            { u"the wallet on the own node"_s,
                [] {},
                [this] {
                    const QString endpoint = host()->localEndpoint();
                    return !endpoint.isEmpty() && qobject_cast<NativeWallet *>(wallet)->ownNode() == QUrl(endpoint);
                },
                120000 } };
        append(steps, clipSteps(true, 0));
        steps.push_back(reportDaemons());
        steps.push_back(reportClip());
        steps.push_back(waitForSignal());
        return steps;
    }

    // A start with the own node set to start with the wallet: once its
    // daemon passed the check, reports the daemons in its data folder and
    // ends, or waits for the driver's signal.
    std::vector<Step> ownNodeRestartedSteps(bool waiting)
    {
        std::vector<Step> steps { openBook(), nodeVerified(), reportDaemons() };
        if (waiting) {
            steps.push_back({ u"report the children"_s,
                [] { print(u"children "_s + descendants().join(u' ')); },
                [] { return true; } });
            steps.push_back(waitForSignal());
        }
        return steps;
    }

    std::vector<Step> receivedSteps(bool withClip, bool withPictures = true)
    {
        std::vector<Step> steps { openBook(), unlock() };
        append(steps, clipSteps(withClip, 1, withPictures));
        if (withClip && withPictures)
            append(steps, pictures(u"05-message-received"_s));
        steps.push_back({ u"report"_s, [this] { print(u"message "_s + receivedText); }, [] { return true; } });
        return steps;
    }

    // After `blocks` more blocks, the payment's attachment opens from the
    // history.
    std::vector<Step> clipSteps(bool withClip, int blocks, bool withPictures = false)
    {
        std::vector<Step> steps { { u"the attachment is listed"_s,
                                      [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                                      [this] {
                                          // Listed in the history too: a wallet that moved to
                                          // another route may be scanning the chain again.
                                          const QString id = scratch.read(u"transfer"_s);
                                          return wallet->property("voiceIds").toStringList().contains(id)
                                              && inHistory(id) && !wallet->property("busy").toBool();
                                      },
                                      180000 },
            { u"show the payment"_s,
                [this] {
                    turnTo(3);
                    click(named(u"transactionDetails"_s));
                },
                [this] { return named(u"playTransactionVoice"_s) != nullptr; } },
            { u"open the attachment"_s,
                [this] {
                    connectOnce();
                    click(named(u"playTransactionVoice"_s));
                },
                [this, withClip, withPictures] {
                    // A playing clip shows that it plays, with a way to stop
                    // it; its picture is taken at once, as the clip is short.
                    const bool done = receivedText == message
                        && (!withClip
                            || (recorder()->property("playing").toBool()
                                && recorder()->property("receivedPlaying").toBool()
                                && anywhere(u"voicePlaybackStop"_s)));
                    if (done && withClip && withPictures)
                        save(u"05a-clip-playing-cs"_s);
                    return done;
                },
                60000,
                [this, withClip] {
                    return u"message %1, clip %2, wallet busy %3"_s.arg(
                        receivedText == message ? u"received"_s : u"not received ('%1')"_s.arg(receivedText),
                        !withClip ? u"none"_s
                            : recorder()->property("playing").toBool() ? u"playing"_s
                                                                        : u"not playing"_s,
                        wallet->property("busy").toBool() ? u"yes"_s : u"no"_s);
                } } };
        if (blocks > 0)
            steps.insert(steps.begin(), mine(blocks, [] { return QString(); }));
        return steps;
    }

    bool inHistory(const QString &id) const
    {
        const QVariantList rows = wallet->property("history").toList();
        return std::any_of(rows.begin(), rows.end(), [&id](const QVariant &row) {
            return row.toMap().value(u"id"_s).toString() == id;
        });
    }

    void connectOnce()
    {
        if (auto *native = qobject_cast<NativeWallet *>(wallet))
            QObject::connect(
                native, &NativeWallet::paymentMessageReceived, native, [this](const QString &, const QString &text) {
                    receivedText = text;
                });
    }

    QString scenario;
    Scratch scratch;
    int daemonPort;
    zarn_walk::WalkHttp network;
    QString receivedText;
    QString nodeEndpoint;
    bool mined = false;
};

} // namespace

// A private sound server for one home: a null sink whose monitor is
// remapped into the default microphone.
class PulseServer
{
public:
    bool start(const QString &home, const QString &config)
    {
        const QString runtime = home + u"/.run"_s;
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home);
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStandardPaths::findExecutable(u"pulseaudio"_s), zarn_test::soundServerArguments(config));
        return process.waitForStarted()
            && QTest::qWaitFor([runtime] { return QFile::exists(runtime + u"/pulse/native"_s); }, 15000);
    }
    ~PulseServer()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }

private:
    QProcess process;
};

// Runs a scenario like runWalk and sends it `signalNumber` as soon as it
// prints a line starting with `trigger`; what it printed until it ended
// (killed when it outlives the signal by a minute).
Outcome runAndSignal(const QStringList &arguments, const QString &home, const QString &trigger, int signalNumber)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    environment.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/.run"_s);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    QString all;
    // Whichever comes first, the trigger or the program's end.
    (void)QTest::qWaitFor(
        [&] {
            all += QString::fromUtf8(process.readAll());
            return all.contains(u'\n' + trigger) || process.state() == QProcess::NotRunning;
        },
        400000);
    if (process.state() != QProcess::NotRunning)
        ::kill(pid_t(process.processId()), signalNumber);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    all += QString::fromUtf8(process.readAll());
    return { all.split(QLatin1Char('\n'), Qt::SkipEmptyParts), all };
}

// Waits until none of the processes runs: each is gone, or at most a
// zombie that nobody reaped yet.
void verifyEnded(const QStringList &pids)
{
    for (const QString &pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!zarn_process::running(pid.toLongLong()),
            qPrintable(
                u"process %1 (%2) is still running"_s.arg(pid, zarn_process::commandLine(pid.toLongLong()).join(u' '))),
            30000);
}

class TstAttachmentWalk : public QObject
{
    Q_OBJECT

private:
    QStringList scenarioArguments(const QString &scenario) const
    {
        return { u"--scenario"_s, scenario, pictures, scratch.path(), QString::number(daemonPort) };
    }

    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runLocalnetWalk(scenario, pictures, scratch.path(), daemonPort, home, 500000);
    }

    // The build's folder, or the one this run is given beside another run
    // of other cases.
    const QString pictures = qEnvironmentVariableIsEmpty("ZARN_WALK_PICTURE_FOLDER")
        ? QStringLiteral(ZARN_WALK_PICTURES)
        : qEnvironmentVariable("ZARN_WALK_PICTURE_FOLDER");
    QTemporaryDir scratch;
    QProcess network;
    int daemonPort = 0;
    QString pulseConfig;
    QString scenarioFile;

    void setFaults(const QByteArray &json)
    {
        QFile file(scenarioFile + u".new"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        QFile::remove(scenarioFile);
        QVERIFY(QFile::rename(scenarioFile + u".new"_s, scenarioFile));
    }

    int stored(const QString &id)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/localnet/inbox"_s.arg(daemonPort)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QNetworkReply *reply = manager.post(request, QByteArray("{}"));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000))
            return -1;
        int count = 0;
        for (const QJsonValue &entry :
            QJsonDocument::fromJson(reply->readAll()).object().value(u"attachments"_s).toArray())
            count += entry.toObject().value(u"id"_s).toString() == id;
        reply->deleteLater();
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"pulseaudio"_s).isEmpty())
            QSKIP("pulseaudio is not installed");
        QVERIFY(scratch.isValid());
        QDir(pictures).removeRecursively();
        QVERIFY(QDir().mkpath(pictures));
        pulseConfig = scratch.filePath(u"pa.conf"_s);
        QFile config(pulseConfig);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("load-module module-native-protocol-unix\n"
                     "load-module module-null-sink sink_name=nullsink\n"
                     "load-module module-remap-source master=nullsink.monitor source_name=mic\n"
                     "set-default-sink nullsink\n"
                     "set-default-source mic\n");
        config.close();

        // The stand-ins, and the children of the walked program, read
        // their faults from this file.
        scenarioFile = scratch.filePath(u"scenario.json"_s);
        qputenv("ZARN_LOCALNET_SCENARIO", QFile::encodeName(scenarioFile));
        daemonPort = zarn_walk::startLocalnet(network, scratch.filePath(u"chain"_s));
        QVERIFY2(daemonPort > 0, "the local network serves the gateway and the inbox where the program looks for them");
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void payWithMessageAndClip()
    {
        const QString receiverHome = scratch.filePath(u"home-b"_s);
        const QString payerHome = scratch.filePath(u"home-a"_s);
        const Outcome receiver = run(u"receiver"_s, receiverHome);
        checkRun(receiver);
        if (QTest::currentTestFailed())
            return;

        PulseServer payerSound;
        QVERIFY(payerSound.start(payerHome, pulseConfig));
        const Outcome payer = run(u"payer"_s, payerHome);
        checkRun(payer);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAfter(payer.lines, u"sent"_s).size(), 64);

        PulseServer receiverSound;
        QVERIFY(receiverSound.start(receiverHome, pulseConfig));
        const Outcome received = run(u"received"_s, receiverHome);
        checkRun(received);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAfter(received.lines, u"message"_s), message);
        for (const QString &stage : { u"01-inbox-registered"_s,
                 u"02-payment-with-clip"_s,
                 u"03-payment-review"_s,
                 u"04-attachment-delivered"_s,
                 u"05-message-received"_s }) {
            for (const QString &language : { u"cs"_s, u"en"_s, u"de"_s })
                QVERIFY(QFile::exists(pictures + u'/' + stage + u'-' + language + u".png"_s));
        }
    }

    // The program is killed (SIGKILL) after the node took the payment,
    // while its upload is held at the service: the next unlock uploads
    // the attachment once, and B opens it.
    void killedBeforeUpload()
    {
        const QString payerHome = scratch.filePath(u"home-a"_s);
        const QString receiverHome = scratch.filePath(u"home-b"_s);
        if (!QFile::exists(scratch.filePath(u"receiver"_s)))
            QSKIP("needs the wallets of payWithMessageAndClip");
        setFaults(R"({"inbox":{"actions":{"upload":{"delay_ms":60000,"drop":true}}}})");
        const Outcome killed = runAndSignal(
            { u"--scenario"_s, u"payer-killed"_s, pictures, scratch.path(), QString::number(daemonPort) },
            payerHome,
            u"uploading"_s,
            SIGKILL);
        const QString id = valueAfter(killed.lines, u"uploading"_s);
        QVERIFY2(id.size() == 64, qPrintable(killed.all));
        QVERIFY(!killed.lines.contains(u"exit 0"_s));
        setFaults("{}");
        QCOMPARE(stored(id), 0);

        const Outcome resumed = run(u"payer-resumed"_s, payerHome);
        checkRun(resumed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(resumed.lines.contains(u"delivered"_s));
        QCOMPARE(stored(id), 1);

        PulseServer receiverSound;
        QVERIFY(receiverSound.start(receiverHome, pulseConfig));
        const Outcome received = run(u"received-message"_s, receiverHome);
        checkRun(received);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAfter(received.lines, u"message"_s), message);
    }

    // A logout or kill (SIGTERM) while B plays a received clip: the program
    // ends as when its window is closed, its wallet RPC child with it, and
    // the decrypted clip is gone.
    void terminatedWhilePlaying()
    {
        const QString receiverHome = scratch.filePath(u"home-b"_s);
        if (!QFile::exists(scratch.filePath(u"transfer"_s)))
            QSKIP("needs the payment of payWithMessageAndClip");
        PulseServer receiverSound;
        QVERIFY(receiverSound.start(receiverHome, pulseConfig));
        const Outcome terminated
            = runAndSignal(scenarioArguments(u"received-terminated"_s), receiverHome, u"clip "_s, SIGTERM);
        const QStringList clips = valueAfter(terminated.lines, u"clip"_s).split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(clips.size() == 1, qPrintable(terminated.all));
        QVERIFY2(terminated.lines.contains(u"exit 0"_s), qPrintable(terminated.all));
        QVERIFY(!QFileInfo::exists(clips.first()));
        QVERIFY(!QFileInfo::exists(QFileInfo(clips.first()).absolutePath()));
        const QStringList children = valueAfter(terminated.lines, u"children"_s).split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(!children.isEmpty(), "the wallet RPC child runs while the clip plays");
        verifyEnded(children);
    }

    // The same with B's own node running: the daemon ends with the program
    // too. The next start (the node starts with the wallet) runs one daemon
    // in the node's data folder; so does the start after that one is killed
    // (SIGKILL), and a normal close ends it.
    void ownNodeEndsWithTheProgram()
    {
        const QString receiverHome = scratch.filePath(u"home-b"_s);
        if (!QFile::exists(scratch.filePath(u"transfer"_s)))
            QSKIP("needs the payment of payWithMessageAndClip");
        PulseServer receiverSound;
        QVERIFY(receiverSound.start(receiverHome, pulseConfig));
        const Outcome terminated
            = runAndSignal(scenarioArguments(u"own-node-terminated"_s), receiverHome, u"clip "_s, SIGTERM);
        for (const QString &line :
            terminated.lines.filter(QRegularExpression(u"^(node data|daemons|children|clip) "_s)))
            qInfo("terminated: %s", qPrintable(line));
        const QString data = valueAfter(terminated.lines, u"node data"_s);
        const QStringList clips = valueAfter(terminated.lines, u"clip"_s).split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(!data.isEmpty() && clips.size() == 1, qPrintable(terminated.all));
        QVERIFY2(terminated.lines.contains(u"exit 0"_s), qPrintable(terminated.all));
        QVERIFY(!QFileInfo::exists(clips.first()));
        QVERIFY(!QFileInfo::exists(QFileInfo(clips.first()).absolutePath()));
        const QStringList daemons = valueAfter(terminated.lines, u"daemons"_s).split(u' ', Qt::SkipEmptyParts);
        const QStringList children = valueAfter(terminated.lines, u"children"_s).split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(daemons.size(), 1);
        // The daemon and the wallet RPC child.
        QVERIFY2(children.contains(daemons.first()) && children.size() >= 2, qPrintable(children.join(u' ')));
        verifyEnded(children);
        QCOMPARE(daemonsIn(data), QStringList());

        const Outcome killed
            = runAndSignal(scenarioArguments(u"own-node-killed"_s), receiverHome, u"children "_s, SIGKILL);
        for (const QString &line : killed.lines.filter(QRegularExpression(u"^(daemons|children) "_s)))
            qInfo("killed: %s", qPrintable(line));
        QVERIFY2(!killed.lines.contains(u"exit 0"_s), qPrintable(killed.all));
        QCOMPARE(valueAfter(killed.lines, u"node data"_s), data);
        QVERIFY2(
            valueAfter(killed.lines, u"daemons"_s).split(u' ', Qt::SkipEmptyParts).size() == 1, qPrintable(killed.all));

        // Started again at once, while the killed program's daemon may still
        // be ending.
        const Outcome restarted = zarn_walk::runLocalnetWalk(
            u"own-node-restarted"_s, pictures, scratch.path(), daemonPort, receiverHome, 300000);
        checkRun(restarted);
        if (QTest::currentTestFailed())
            return;
        qInfo("restarted: daemons %s", qPrintable(valueAfter(restarted.lines, u"daemons"_s)));
        QVERIFY2(valueAfter(restarted.lines, u"daemons"_s).split(u' ', Qt::SkipEmptyParts).size() == 1,
            qPrintable(restarted.all));
        verifyEnded(valueAfter(killed.lines, u"children"_s).split(u' ', Qt::SkipEmptyParts));
        QTRY_COMPARE_WITH_TIMEOUT(daemonsIn(data), QStringList(), 30000);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return zarn_walk::runLocalnetScenario<Walker>(argv);
    QCoreApplication application(argc, argv);
    TstAttachmentWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_attachmentwalk.moc"
