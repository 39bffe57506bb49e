/*
 * Sets up and tears down one wallet session and holds the small state changes that the rest of the
 * class relies on. The constructor wires the timers, the child process and the node bridge to
 * their handlers; lock() undoes a session and is the common path for the destructor, a change of
 * directory and a child that ends by itself. Operations end through finish() or fail(), which give
 * back busyFlag and set the status line. The order inside lock() matters: callbacks are cut off
 * first, then the state is cleared, then the child is stopped, and the book is released last.
 */
#include "nativewallet.h"

#include "common/languagenotice.h"
#include "common/secrets.h"
#include "common/zarnmainnet.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QSettings>

#include <sodium.h>

Q_LOGGING_CATEGORY(lcWallet, "zarn.wallet")

NativeWallet::NativeWallet(const QString &directory, QObject *parent)
    : QObject(parent)
    , bookDirectory(directory)
{
    // sodium_init returns 1 when the library is already initialised, so a second wallet object
    // passes; only a negative result is a failure.
    if (sodium_init() < 0)
        qFatal("Cryptographic initialization failed");

    autoVoice = QSettings().value(QStringLiteral("voice/automatic"), true).toBool();
    // One build at a time, in the order asked: a later build finds the
    // cache that the earlier one left.
    historyBuilder.setMaxThreadCount(1);

    connect(&bridge, &NodeBridge::localTransactionQueued, this, &NativeWallet::localTransactionQueued);
    connect(&bridge, &NodeBridge::routeChanged, this, &NativeWallet::onRouteChanged);
    // Queued, so the handler runs from the event loop and not inside the bridge's own emission.
    connect(&bridge, &NodeBridge::requestServed, this, &NativeWallet::onRequestServed, Qt::QueuedConnection);
    // Nobody reads the child's output; without the null device QProcess would keep collecting it
    // in memory.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    connect(&pollTimer, &QTimer::timeout, this, &NativeWallet::pollSync);
    wordsTimer.setSingleShot(true);
    connect(&wordsTimer, &QTimer::timeout, this, &NativeWallet::hideWords);
    connect(&process, &QProcess::finished, this, &NativeWallet::onChildFinished);
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    // The status lines read in the interface language chosen now.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, [this] {
        Q_EMIT changed();
        Q_EMIT syncChanged();
        Q_EMIT contactsChanged();
    });
}

NativeWallet::~NativeWallet()
{
    lock();
}

bool NativeWallet::exists() const
{
    return QFileInfo::exists(bookDirectory.filePath(QStringLiteral("zarn.keys")));
}

// Gives "ZARN-GENESIS-ADDRESS-CONTROL/1|", the genesis constant, "|" and the address, or an empty
// string while the wallet is closed. A changed character makes it a different message to sign.
QString NativeWallet::genesisMessage() const
{
    if (address.isEmpty())
        return {};
    return QStringLiteral("ZARN-GENESIS-ADDRESS-CONTROL/1|") + zarn_mainnet::genesis + QLatin1Char('|') + address;
}

bool NativeWallet::genesisFounder() const
{
    return !address.isEmpty() && address == zarn_mainnet::founder;
}

// QSet has no fixed order, so the order of this list may differ between calls.
QStringList NativeWallet::voiceIds() const
{
    return QStringList(voiceIdSet.cbegin(), voiceIdSet.cend());
}

void NativeWallet::setAutoVoice(bool enabled)
{
    if (enabled == autoVoice)
        return;
    autoVoice = enabled;
    QSettings().setValue(QStringLiteral("voice/automatic"), enabled);
    Q_EMIT changed();
}

void NativeWallet::finish(const StatusText &text)
{
    busyFlag = false;
    status = text;
    Q_EMIT changed();
}

void NativeWallet::dismissStatus()
{
    // isBusy() also covers genesis signing, which runs apart from busyFlag.
    if (isBusy() || !pendingPayment.isEmpty() || status.isEmpty())
        return;
    status.clear();
    Q_EMIT changed();
}

void NativeWallet::fail(const StatusText &text)
{
    finish(text);
}

QString NativeWallet::engine() const
{
#ifdef ZARN_ENGINE_FROM_ENVIRONMENT
    // Read only in builds that define the macro; other builds use the program beside the
    // application.
    const QString standIn = qEnvironmentVariable("ZARN_WALLET_RPC");
    if (!standIn.isEmpty())
        return standIn;
#endif
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zarn-wallet-rpc");
}

void NativeWallet::copyAddress()
{
    if (address.isEmpty())
        return;
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(address, QClipboard::Clipboard);
}

void NativeWallet::hideWords()
{
    // Raised before the empty check, so the generation moves on even when no words are shown.
    ++wordsGeneration;
    wordsTimer.stop();
    if (words.isEmpty())
        return;
    zarn_secrets::wipe(words);
    Q_EMIT wordsChanged();
}

void NativeWallet::changeDirectory(const QString &directory)
{
    // The running child and the book lock belong to the old directory, so they must go before the
    // path changes.
    lock();
    bookDirectory.setPath(directory);
    Q_EMIT changed();
}

void NativeWallet::lock()
{
    // Raised first, so that replies which arrive while the session is being taken down no longer
    // match their token.
    ++sessionToken;
    hideWords();
    wordsUnseen = false;
    // Sent while the address and balance are still set; handlers connected directly can still read
    // them here.
    Q_EMIT closed();
    pollTimer.stop();

    verifiedHeight = walletHeight = networkHeight = -1;
    pollInFlight = refreshRequested = syncError = passInProgress = false;
    syncStatus.clear();

    voiceIdSet.clear();
    inboxIds.clear();
    autoVoiceTried.clear();
    voiceIndexInFlight = false;
    nextVoiceIndex = voiceFailures = relayFailures = 0;
    nextVoiceRetry = nextVoiceRegistration = nextCheckTime = relayRetryTime = 0;

    contacts.clear();
    contactsStatus.clear();
    contactsStoreMessage.clear();
    contactsBusy = contactsSavePending = false;
    Q_EMIT contactsChanged();

    stakingReady = false;
    stakes.clear();
    Q_EMIT syncChanged();

    // Has to be read before the address is cleared below, because an empty address is what marks a
    // closed wallet.
    const bool wasOpen = !address.isEmpty();

    genesisProof.clear();
    genesisError.clear();
    ++invoiceGeneration;
    genesisSigning = false;
    invoiceAddress.clear();
    parishStatus.clear();
    manaSignature.clear();
    manaAvailable.clear();
    manaConfirmed.clear();
    address.clear();
    balance.clear();
    unlocked.clear();
    history.clear();
    historyIndex.clear();
    historyBase.clear();
    historyContacts.clear();
    historyCommitted.clear();
    historyCache.clear();
    historyShown.show({}, 0);
    Q_EMIT historyChanged();

    receipts = QJsonObject();
    recipientValidation.clear();
    historyReceiptWarning.clear();
    pendingPayment = QJsonObject();
    committed = false;

    zarn_secrets::wipe(storedTag);
    zarn_secrets::wipe(tagKey);

    transferId.clear();
    altarReceipt.clear();
    busyFlag = false;
    status.clear();

    // Detached first, so that the exit handler sees no session and knows the
    // child ended on purpose.
    std::unique_ptr<QTemporaryDir> endedSession = std::move(session);

    // Blocks the calling thread for up to 3.5 seconds after the polite request and up to 1.5 more
    // after the kill, about 5 in all.
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(3500)) {
            process.kill();
            process.waitForFinished(1500);
        }
    }
    rpcUser.clear();
    zarn_secrets::wipe(rpcPassword);
    bridge.stop();

    // The locked message appears only if a wallet was open, so locking a closed one leaves the
    // status empty.
    if (wasOpen)
        status = trStatus("Peněženka je zamčená.");
    Q_EMIT changed();
    // The directory goes with the login file in it; only then is the book
    // free for another program.
    endedSession.reset();
    bookLock.reset();
}

void NativeWallet::onChildFinished()
{
    // lock() has already moved the session away when it stops the child itself, so only an
    // unexpected exit goes on from here.
    if (!session)
        return;
    // Before its login the child has not started in any useful sense (it
    // refused an argument, found no network, could not listen).
    const bool loggedIn = !rpcPassword.isEmpty();
    // lock() wipes rpcPassword and resets the status, so the login is noted before it and the
    // message is set after it.
    lock();
    fail(loggedIn ? trStatus("Místní jádro peněženky se ukončilo. Peněženku můžeš znovu odemknout.")
                  : trStatus("Místní jádro ZARN se nepodařilo spustit."));
}
