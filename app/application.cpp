#include "application.h"

#include "biblereader.h"
#include "confessional.h"
#include "desktopstartup.h"
#include "devwallet.h"
#include "layoutselftest.h"
#include "mining.h"
#include "mobiletools.h"
#include "nativewallet.h"
#include "pqsetup.h"
#include "preferences.h"
#include "settingsfile.h"
#include "wallet.h"
#include "walletads.h"
#include "walletbooks.h"
#include "walletupdates.h"
#include "zarnnodehost.h"
#include "zarnpeer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace zarn_app {

namespace {

// Connects the node host and the peer component: the host's verified endpoint
// feeds the wallet's daemon facade and the peer component, the peer state
// flows back to the host, and the own node's new transactions reach the pool
// relay.
void connectNode(ZarnNodeHost &host, ZarnPeer &peer, NativeWallet &nativeWallet)
{
    QObject::connect(&host, &ZarnNodeHost::localEndpointChanged, &nativeWallet, &NativeWallet::setLocalNodeEndpoint);
    QObject::connect(&host, &ZarnNodeHost::rpcEndpointChanged, &peer, &ZarnPeer::setLocalEndpoint);
    QObject::connect(&peer, &ZarnPeer::stateChanged, &host, &ZarnNodeHost::setPeerState);
    QObject::connect(&peer, &ZarnPeer::listenChanged, &host, &ZarnNodeHost::setListenState);
    QObject::connect(&nativeWallet, &NativeWallet::localTransactionQueued, &peer, &ZarnPeer::requestRelay);
    QObject::connect(&host, &ZarnNodeHost::peerConfigurationChanged, &peer,
                     [&peer](const QStringList &peers, int listenPort, bool shareEnabled) {
                         peer.setPeers(peers);
                         peer.setListenPort(listenPort);
                         peer.setShareEnabled(shareEnabled);
                     });
}

QString walletAddress(const NativeWallet &nativeWallet)
{
    return nativeWallet.property("address").toString();
}

} // namespace

int run(int argc, char **argv, ApplicationObserver *observer)
{
    const auto constructed = [observer](QObject *object, const QString &name) {
        if (observer)
            observer->constructed(object, name);
    };

    // Qt 6.4's GStreamer media backend crashes while constructing a media
    // player when the GStreamer base plugins are missing; the FFmpeg backend
    // comes with Qt Multimedia itself. It is read when the first media object
    // is made, so it is chosen before anything else exists.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZARN Wallet"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.23"));
    QGuiApplication::setOrganizationName(QStringLiteral("Veradic Coin"));

    auto parser = std::make_unique<QCommandLineParser>();
    parser->addHelpOption();
    parser->addVersionOption();
    const QCommandLineOption layoutTest(QStringLiteral("layout-test"),
                                        QStringLiteral("Verify the wallet layout at this width."),
                                        QStringLiteral("width"));
    const QCommandLineOption capture(QStringLiteral("capture"), QStringLiteral("Output prefix for layout screenshots."),
                                     QStringLiteral("path"));
    parser->addOption(layoutTest);
    parser->addOption(capture);
    parser->process(application);

    const bool layoutMode = parser->isSet(layoutTest);
    if (layoutMode) {
        // A self-test run never touches the user's wallets or settings.
        QStandardPaths::setTestModeEnabled(true);
        QGuiApplication::setOrganizationName(QStringLiteral("ZARN-Wallet-QA"));
        QGuiApplication::setApplicationName(QStringLiteral("ZARN Layout"));
    }

    const QString dataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dataDirectory.isEmpty())
        return 1;
    // Before any controller reads or writes a setting.
    restrictSettingsFile();

    QQuickStyle::setStyle(QStringLiteral("Basic"));

    Wallet wallet;
    constructed(&wallet, QStringLiteral("wallet"));
    WalletAds walletAds;
    constructed(&walletAds, QStringLiteral("walletAds"));
    DevWallet devWallet(dataDirectory + QStringLiteral("/zarn-dev-key-v1.json"));
    constructed(&devWallet, QStringLiteral("devnet"));
    const QString walletDirectory = dataDirectory + QStringLiteral("/native-mainnet");
    NativeWallet nativeWallet(walletDirectory);
    constructed(&nativeWallet, QStringLiteral("nativeWallet"));

    QObject::connect(&nativeWallet, &NativeWallet::voiceReceived, &wallet, &Wallet::playReceivedVoice);
    QObject::connect(&wallet, &Wallet::audioChanged, &nativeWallet, [&wallet, &nativeWallet] {
        nativeWallet.setAudioBusy(wallet.recording() || wallet.playing());
    });
    QObject::connect(&nativeWallet, &NativeWallet::closed, &wallet, &Wallet::clearVoice);

    WalletBooks walletBooks(walletDirectory, nativeWallet);
    constructed(&walletBooks, QStringLiteral("walletBooks"));
    QQmlApplicationEngine engine;
    constructed(&engine, QStringLiteral("engine"));
    Mining mining;
    constructed(&mining, QStringLiteral("mining"));
    DesktopStartup desktopStartup;
    constructed(&desktopStartup, QStringLiteral("desktopStartup"));
    ZarnNodeHost nodeHost(nullptr, QString());
    constructed(&nodeHost, QStringLiteral("zarnNodeHost"));
    ZarnPeer peer;
    constructed(&peer, QStringLiteral("zarnPeer"));

    connectNode(nodeHost, peer, nativeWallet);
    peer.setPeers(nodeHost.peers());
    peer.setListenPort(nodeHost.listenPort());
    peer.setShareEnabled(nodeHost.shareEnabled());

    QQmlContext *context = engine.rootContext();
    const auto publish = [context, observer](const QString &name, const QVariant &value) {
        context->setContextProperty(name, value);
        if (observer)
            observer->published(name);
    };
    const auto publishObject = [&publish](const QString &name, QObject *object) {
        publish(name, QVariant::fromValue(object));
    };

    publishObject(QStringLiteral("zarnNodeHost"), &nodeHost);
    Confessional confessional;
    constructed(&confessional, QStringLiteral("confessional"));
    publishObject(QStringLiteral("confessional"), &confessional);

    QObject::connect(&walletBooks, &WalletBooks::switching, &mining, &Mining::switchWallet);
    QObject::connect(&nativeWallet, &NativeWallet::changed, &mining,
                     [&mining, &nativeWallet] { mining.rememberAddress(walletAddress(nativeWallet)); });
    publishObject(QStringLiteral("desktopStartup"), &desktopStartup);
    publishObject(QStringLiteral("walletBooks"), &walletBooks);

    BibleReader bibleReader;
    constructed(&bibleReader, QStringLiteral("bibleReader"));
    Preferences preferences(engine);
    constructed(&preferences, QStringLiteral("preferences"));
    WalletUpdates walletUpdates;
    constructed(&walletUpdates, QStringLiteral("walletUpdates"));
    MobileTools mobile(nativeWallet, walletBooks);
    constructed(&mobile, QStringLiteral("mobile"));
    PqSetup pqSetup;
    constructed(&pqSetup, QStringLiteral("pqSetup"));

    const auto updateProtectionSession = [&pqSetup, &nativeWallet, &mobile] {
        pqSetup.setSession(walletAddress(nativeWallet), mobile.locked());
    };
    QObject::connect(&nativeWallet, &NativeWallet::changed, &pqSetup, updateProtectionSession);
    QObject::connect(&mobile, &MobileTools::changed, &pqSetup, updateProtectionSession);

    publishObject(QStringLiteral("pqSetup"), &pqSetup);
    publish(QStringLiteral("pqStatusBadge"), QVariant::fromValue<QObject *>(nullptr));
    publishObject(QStringLiteral("mobile"), &mobile);
    publishObject(QStringLiteral("walletUpdates"), &walletUpdates);
    publishObject(QStringLiteral("bibleReader"), &bibleReader);
    publishObject(QStringLiteral("preferences"), &preferences);
    publishObject(QStringLiteral("mining"), &mining);
    publishObject(QStringLiteral("nativeWallet"), &nativeWallet);
    publishObject(QStringLiteral("devnet"), &devWallet);
    publishObject(QStringLiteral("wallet"), &wallet);
    publishObject(QStringLiteral("walletAds"), &walletAds);

    QObject::connect(&nativeWallet, &NativeWallet::changed, &walletAds,
                     [&walletAds, &nativeWallet] { walletAds.setWalletOpen(!walletAddress(nativeWallet).isEmpty()); });

    // Qt 6.4 has no loadFromModule: the module is compiled into the resources
    // under /qt/qml and loaded by its URL.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZarnWallet/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    if (!layoutMode) {
        QTimer::singleShot(0, &mining, &Mining::startIfEnabled);
        QTimer::singleShot(0, &nodeHost, &ZarnNodeHost::startIfEnabled);
    } else {
        bool numeric = false;
        const int width = parser->value(layoutTest).toInt(&numeric);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!numeric || width < 300 || width > 2000 || !window)
            return 1;
        window->resize(width, width >= 680 ? 780 : 720);
        const QString capturePrefix = parser->value(capture);
        QTimer::singleShot(180, &application,
                           [window, width, capturePrefix] { startLayoutSelfTest(window, width, capturePrefix); });
    }

    if (observer)
        observer->loaded(engine);

    const int exitCode = QGuiApplication::exec();

    // The window and its pages go first, while every controller still exists.
    for (QObject *root : engine.rootObjects())
        delete root;
    return exitCode;
}

} // namespace zarn_app
