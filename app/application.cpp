#include "application.h"

#include "biblereader.h"
#include "desktopstartup.h"
#include "devwallet.h"
#include "fontwarmup.h"
#include "layoutselftest.h"
#include "mining.h"
#include "mobiletools.h"
#include "nativewallet.h"
#include "pqsetup.h"
#include "preferences.h"
#include "preparediconengine.h"
#include "preparedimages.h"
#include "services/ads/walletads.h"
#include "services/chat/confessional.h"
#include "services/voice/wallet.h"
#include "settingsfile.h"
#include "terminationsignals.h"
#include "walletbooks.h"
#include "walletupdates.h"
#include "zarnnodehost.h"
#include "zarnpeer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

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
    QObject::connect(&peer, &ZarnPeer::changed, &host, [&host, &peer] { host.setPeerDetails(peer.peerDetails()); });
    QObject::connect(&nativeWallet, &NativeWallet::localTransactionQueued, &peer, &ZarnPeer::requestRelay);
    QObject::connect(&host, &ZarnNodeHost::peerConfigurationChanged, &peer,
                     [&peer](const QStringList &peers, int listenPort, bool shareEnabled) {
                         peer.setPeers(peers);
                         peer.setListenPort(listenPort);
                         peer.setShareEnabled(shareEnabled);
                     });
}

constexpr int narrowestLayoutTest = 300;
constexpr int widestLayoutTest = 2000;

// The width of a layout self-test, when the text is a decimal number from
// 300 to 2000.
std::optional<int> layoutTestWidth(const QString &text)
{
    bool numeric = false;
    const int width = text.toInt(&numeric);
    if (!numeric || width < narrowestLayoutTest || width > widestLayoutTest)
        return std::nullopt;
    return width;
}

void addOptions(QCommandLineParser &parser, const QCommandLineOption &layoutTest, const QCommandLineOption &capture)
{
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(layoutTest);
    parser.addOption(capture);
}

// Help, version and a bad self-test width need no window, but the GUI
// application aborts without a display before its parser could answer them
// (a text console, ssh). They are answered here first, with the same parser
// on the raw arguments; an exit code ends the program. Qt's own window
// options (-platform and the like) are unknown to this parser and ignored
// here: the GUI application takes them off before the full parse.
std::optional<int> answerWithoutDisplay(
    int argc, char **argv, const QCommandLineOption &layoutTest, const QCommandLineOption &capture)
{
    QCommandLineParser parser;
    addOptions(parser, layoutTest, capture);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"))) {
        QCoreApplication console(argc, argv);
        parser.process(console); // prints and ends the process
    }
    if (parser.isSet(layoutTest) && !layoutTestWidth(parser.value(layoutTest))) {
        std::fprintf(stderr,
            "%s: --layout-test takes a width in pixels from %d to %d, not \"%s\".\n",
            qPrintable(QCoreApplication::applicationName()),
            narrowestLayoutTest,
            widestLayoutTest,
            qPrintable(parser.value(layoutTest)));
        return 1;
    }
    return std::nullopt;
}

// Ends the event loop as closing the window does. Events handled before the
// loop runs (a start-up step that processes events) wait for it: an exit
// then would be lost and the loop would run on.
void quitEventLoop()
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    else
        QTimer::singleShot(0, QCoreApplication::instance(), quitEventLoop);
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

    QGuiApplication::setApplicationName(QStringLiteral("ZARN Wallet"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.23"));
    QGuiApplication::setOrganizationName(QStringLiteral("Veradic Coin"));

    const QCommandLineOption layoutTest(QStringLiteral("layout-test"),
                                        QStringLiteral("Verify the wallet layout at this width."),
                                        QStringLiteral("width"));
    const QCommandLineOption capture(QStringLiteral("capture"), QStringLiteral("Output prefix for layout screenshots."),
                                     QStringLiteral("path"));
    if (const std::optional<int> exitCode = answerWithoutDisplay(argc, argv, layoutTest, capture))
        return *exitCode;

    // Qt 6.4's GStreamer media backend crashes while constructing a media
    // player when the GStreamer base plugins are missing; the FFmpeg backend
    // comes with Qt Multimedia itself. It is read when the first media object
    // is made, so it is chosen before anything else exists.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Started first, so that the font configuration is read by the time the
    // window lays out its first text.
    const FontWarmup fontWarmup;
    QGuiApplication application(argc, argv);
    // A logout, kill or Ctrl+C ends the event loop as closing the window
    // does, so the teardown below stops the node daemon and the wallet RPC
    // child and removes the opened attachments. Until the loop runs, a
    // signal waits in the socket pair.
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &application, quitEventLoop);

    auto parser = std::make_unique<QCommandLineParser>();
    addOptions(*parser, layoutTest, capture);
    parser->process(application);
    // The cover and the icon are decoded on threads of their own while the
    // controllers are made; the window icon waits for its picture only when
    // the platform first asks for it. After the parse, which ends the
    // program on a wrong option: a thread still decoding then would outlive
    // what it uses.
    auto preparedImages = std::make_unique<PreparedImages>(QHash<QString, QString> {
        {QStringLiteral("cover"), QStringLiteral(":/qt/qml/ZarnWallet/assets/bible-cover.jpg")},
        {QStringLiteral("icon"), QStringLiteral(":/zarn-icons/zarn-wallet.png")},
    });
    QGuiApplication::setWindowIcon(QIcon(new PreparedIconEngine(preparedImages->image(QStringLiteral("icon")))));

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

    // The style by its environment variable, which the controls read when
    // the first control loads, rather than through QQuickStyle: that would
    // load the controls library before the window, whose first frame shows
    // no style's control.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");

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
    engine.addImageProvider(QStringLiteral("prepared"), preparedImages.release());
    engine.setInitialProperties({{QStringLiteral("coverPicture"), QUrl(QStringLiteral("image://prepared/cover"))}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZarnWallet/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    // What the window's first frame does not show is made once that frame is
    // out (frameSwapped may come from the render thread); the layout
    // self-test starts a little after, with the whole window there.
    std::function<void()> afterFirstFrame;

    if (!layoutMode) {
        QTimer::singleShot(0, &mining, &Mining::startIfEnabled);
        QTimer::singleShot(0, &nodeHost, &ZarnNodeHost::startIfEnabled);
    } else {
        const std::optional<int> width = layoutTestWidth(parser->value(layoutTest));
        if (!width)
            return 1;
        window->resize(*width, *width >= 680 ? 780 : 720);
        afterFirstFrame = [window, width = *width, capturePrefix = parser->value(capture)] {
            QTimer::singleShot(180, window, [window, width, capturePrefix] {
                startLayoutSelfTest(window, width, capturePrefix);
            });
        };
    }
    QObject::connect(
        window,
        &QQuickWindow::frameSwapped,
        window,
        [window, afterFirstFrame, &preferences] {
            window->setProperty("started", true);
            preferences.storeStartLanguage();
            if (afterFirstFrame)
                afterFirstFrame();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));

    if (observer)
        observer->loaded(engine);

    const int exitCode = QGuiApplication::exec();

    // The window and its pages go first, while every controller still exists.
    for (QObject *root : engine.rootObjects())
        delete root;
    return exitCode;
}

} // namespace zarn_app
