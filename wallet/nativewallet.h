#pragma once

#include "common/statustext.h"
#include "facade/nodebridge.h"
#include "history/history.h"
#include "history/historyrows.h"
#include "history/historysearch.h"
#include "rpc/rpcthread.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace zarn_sync {
struct State;
} // namespace zarn_sync

// One wallet book bound to one directory. The keys live in a wallet RPC child
// process started per unlocked wallet; everything this object knows about the
// wallet comes back through that child's JSON-RPC replies.
//
// A wallet is open exactly when `address` is non-empty. Every asynchronous
// continuation captures `sessionToken` and drops its result once lock() has
// raised it.
class NativeWallet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString address MEMBER address NOTIFY changed)
    Q_PROPERTY(QString balance MEMBER balance NOTIFY changed)
    Q_PROPERTY(QString unlocked MEMBER unlocked NOTIFY changed)
    Q_PROPERTY(qlonglong scannedBlocks READ scannedBlocks NOTIFY syncChanged)
    Q_PROPERTY(qlonglong networkBlocks MEMBER networkHeight NOTIFY syncChanged)
    Q_PROPERTY(int stakingHeight READ stakingHeight CONSTANT)
    Q_PROPERTY(bool stakingReady MEMBER stakingReady NOTIFY changed)
    Q_PROPERTY(QVariantList stakes MEMBER stakes NOTIFY changed)
    Q_PROPERTY(QString syncStatus READ syncStatusText NOTIFY syncChanged)
    Q_PROPERTY(bool syncReady READ syncReady NOTIFY syncChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(QString words READ revealedWords NOTIFY wordsChanged)
    Q_PROPERTY(bool newWallet READ isNewWallet NOTIFY changed)
    Q_PROPERTY(QString transferId MEMBER transferId NOTIFY changed)
    Q_PROPERTY(QVariantMap review READ review NOTIFY changed)
    Q_PROPERTY(bool altarAvailable READ altarAvailable CONSTANT)
    Q_PROPERTY(QString altarReceipt MEMBER altarReceipt NOTIFY changed)
    Q_PROPERTY(QVariantMap parishStatus MEMBER parishStatus NOTIFY changed)
    Q_PROPERTY(QString manaAvailable MEMBER manaAvailable NOTIFY changed)
    Q_PROPERTY(QString manaConfirmed MEMBER manaConfirmed NOTIFY changed)
    Q_PROPERTY(QString genesisMessage READ genesisMessage NOTIFY changed)
    Q_PROPERTY(QString genesisProof MEMBER genesisProof NOTIFY changed)
    Q_PROPERTY(QString genesisError READ genesisErrorText NOTIFY changed)
    Q_PROPERTY(bool genesisSigning MEMBER genesisSigning NOTIFY changed)
    Q_PROPERTY(bool genesisFounder READ genesisFounder NOTIFY changed)
    Q_PROPERTY(QString manaSignature MEMBER manaSignature NOTIFY changed)
    Q_PROPERTY(QString invoiceAddress MEMBER invoiceAddress NOTIFY changed)
    // A list of ten thousand rows is published only when it changes, not
    // with every status line that `changed` carries.
    Q_PROPERTY(QVariantList history READ historyRows WRITE setHistoryRows NOTIFY historyChanged)
    // The rows of the history chapter's filter and search (filterHistory).
    Q_PROPERTY(HistoryRows *shownHistory READ shownHistory CONSTANT)
    Q_PROPERTY(QVariantMap recipientValidation MEMBER recipientValidation NOTIFY changed)
    Q_PROPERTY(QString historyReceiptWarning READ historyReceiptWarningText NOTIFY changed)
    Q_PROPERTY(QVariantList contacts MEMBER contacts NOTIFY contactsChanged)
    Q_PROPERTY(QString contactsStatus READ contactsStatusText NOTIFY contactsChanged)
    Q_PROPERTY(bool contactsBusy MEMBER contactsBusy NOTIFY contactsChanged)
    Q_PROPERTY(bool contactsSavePending MEMBER contactsSavePending NOTIFY contactsChanged)
    Q_PROPERTY(QStringList voiceIds READ voiceIds NOTIFY changed)
    Q_PROPERTY(bool autoVoice READ autoVoiceEnabled WRITE setAutoVoice NOTIFY changed)
    // Which route answered the last daemon request: "ownNode", "gateway", or
    // empty before the first answer; when it did, and when a request meant
    // for the own node was last answered by the gateway (invalid if never).
    Q_PROPERTY(QString daemonRoute MEMBER daemonRoute NOTIFY routeReported)
    Q_PROPERTY(QDateTime daemonRouteAt MEMBER daemonRouteAt NOTIFY routeReported)
    Q_PROPERTY(QDateTime gatewayFallbackAt MEMBER gatewayFallbackAt NOTIFY routeReported)

public:
    using ResultHandler = std::function<void(const QJsonObject &)>;
    using FailureHandler = std::function<void()>;
    using ErrorHandler = std::function<void(int)>;
    using UnansweredHandler = std::function<void()>;

    explicit NativeWallet(const QString &directory, QObject *parent = nullptr);
    ~NativeWallet() override;

    // Property readers.
    bool exists() const;
    bool isOpen() const { return !address.isEmpty(); }
    bool isBusy() const { return busyFlag || genesisSigning; }
    qlonglong scannedBlocks() const { return walletHeight; }
    int stakingHeight() const { return 10000; }
    bool syncReady() const;
    QString revealedWords() const { return words; }
    // The open wallet was made in this session with new random words that
    // have not been shown yet.
    bool isNewWallet() const { return wordsUnseen && !address.isEmpty(); }
    QVariantMap review() const;
    bool altarAvailable() const { return true; }
    QString genesisMessage() const;
    bool genesisFounder() const;
    QStringList voiceIds() const;
    bool autoVoiceEnabled() const { return autoVoice; }
    void setAutoVoice(bool enabled);

    // Altar offerings and parish records.
    Q_INVOKABLE int altarPrice(const QString &offering);
    Q_INVOKABLE void prepareAltar(const QString &offering);
    // Session.
    Q_INVOKABLE void access(const QString &password, const QString &restoreWords);
    Q_INVOKABLE void access(const QString &password);
    // Sync.
    Q_INVOKABLE void refresh();
    // Chooses the rows of shownHistory: a filter of the history chapter
    // (0 all, 1 incoming, 2 outgoing, 3 pending and failed) and a search.
    Q_INVOKABLE void filterHistory(int filter, const QString &search);
    Q_INVOKABLE void repairHistory();
    Q_INVOKABLE void recoverGenesisMigration();
    // Staking.
    Q_INVOKABLE void loadStakes();
    Q_INVOKABLE void prepareStake(const QString &amount, int days);
    Q_INVOKABLE void prepareWithdrawal(const QString &deposit, int output);
    Q_INVOKABLE void importParish(const QUrl &source);
    // Genesis proof and mana.
    Q_INVOKABLE void signGenesisAddress(const QString &password);
    Q_INVOKABLE bool copyGenesisProof();
    Q_INVOKABLE bool saveGenesisProof(const QUrl &destination);
    Q_INVOKABLE void signManaLogin(const QString &challenge);
    // Payments.
    Q_INVOKABLE void prepare(const QString &recipient, const QString &amount, const QString &symbol,
                             const QString &message);
    Q_INVOKABLE void prepare(const QString &recipient, const QString &amount, const QString &symbol);
    Q_INVOKABLE void prepare(const QString &recipient, const QString &amount);
    Q_INVOKABLE void prepareWithVoice(const QString &recipient, const QString &amount, const QString &symbol,
                                      const QByteArray &data, const QString &format, const QString &message);
    Q_INVOKABLE void prepareWithVoice(const QString &recipient, const QString &amount, const QString &symbol,
                                      const QByteArray &data, const QString &format);
    // Contacts.
    Q_INVOKABLE void loadContacts();
    Q_INVOKABLE void saveContact(const QString &name, const QString &address, int index);
    Q_INVOKABLE void saveContact(const QString &name, const QString &address);
    Q_INVOKABLE void deleteContact(int index, const QString &expectedAddress);
    Q_INVOKABLE void retryContactsStore();
    // The contact's name for an address, to stand beside it in the form and
    // the review; empty when no contact holds it. Bindings read it anew on
    // contactsChanged only if they also read contacts.
    Q_INVOKABLE QString contactName(const QString &address) const;
    Q_INVOKABLE void checkPendingPayment();
    Q_INVOKABLE void copyTransactionId(const QString &id);
    Q_INVOKABLE void copyHistoryAddress(const QString &address);
    Q_INVOKABLE void checkRecipient(const QString &address);
    // Payment attachments.
    Q_INVOKABLE void registerVoice();
    Q_INVOKABLE void receiveVoice(const QString &id);
    Q_INVOKABLE void retryVoice();
    Q_INVOKABLE void prepareBatch(const QString &input);
    Q_INVOKABLE void prepareGenesisMigration();
    // Invoices.
    Q_INVOKABLE void makeInvoice(const QString &symbol);
    Q_INVOKABLE void clearInvoice();
    Q_INVOKABLE void copyInvoice();
    Q_INVOKABLE void send();
    Q_INVOKABLE void cancelReview();
    // Recovery words.
    Q_INVOKABLE void reveal(const QString &password);
    Q_INVOKABLE void revealPersonal(const QString &password);
    // Shows the words of a new wallet once, without asking again for the
    // password it was just made with.
    Q_INVOKABLE void revealNew();
    Q_INVOKABLE void hideWords();
    Q_INVOKABLE void lock();
    Q_INVOKABLE void copyAddress();
    // Takes away the status line of an opened payment attachment, once the
    // reader has turned to another chapter; any other status stays.
    Q_INVOKABLE void clearAttachmentStatus();
    // Ends the line of a finished action: the reader has turned to another
    // chapter or begun the next action. A running action's line and the
    // line of a payment that waits for review or relay stay.
    Q_INVOKABLE void dismissStatus();

    // For the other components of the wallet core, the wallet books and the
    // desktop services; not reachable from QML.
    // onUnanswered, when given, runs instead of onError and onFailure when
    // the child sent no refusal of its own (zarn_rpc::Reply::refused): it
    // may not have been reached, or may still be carrying the request out.
    void call(const QString &method,
        const QJsonObject &params,
        ResultHandler onResult,
        FailureHandler onFailure = {},
        ErrorHandler onError = {},
        UnansweredHandler onUnanswered = {});
    void start(std::function<void()> then);
    // The chain height (a block count) through the daemon facade, or -1 when
    // no route answers; `then` never runs after a lock. While an offered own
    // node is still being checked, it first waits (a few seconds at most)
    // for that route. A new wallet is made only once this is known: a wallet
    // RPC program of the protocol family that cannot ask a daemon sets a new
    // wallet's scan start from its own estimate, and never scans the blocks
    // below it, not even in a repair. Virtual for the wallet core's tests
    // without a network, which supply a known height.
    virtual void chainHeight(std::function<void(qint64)> then);
    // How long a call of `method` to the child may take:
    // zarn_rpc::transferTimeout. Virtual for the test of the time-out
    // itself, which cannot wait out the program's minute.
    virtual int callTimeout(const QString &method) const;
    void changeDirectory(const QString &directory);
    void finish(const StatusText &text);
    void fail(const StatusText &text);
    bool matchesPassword(const QString &password) const;
    // Set by the wallet books when the book they open was just made with
    // random words; the next lock forgets it.
    void markNewWallet();
    QString engine() const;
    void identity();
    void pollSync();
    void publicRead(const QString &method, const QJsonObject &params, std::function<void(QJsonObject)> callback);
    void setLocalNodeEndpoint(const QString &endpoint);
    // The verified own node that the daemon requests go to, or an empty URL
    // while they go to the operator's gateway.
    QUrl ownNode() const { return bridge.ownNode(); }
    void prepareTransfer(const QString &address, const QString &recipient, qint64 atoms, const QString &variableSymbol,
                         const QString &altarOffering);
    void prepareTransfer(const QJsonArray &destinations, qint64 atoms, QJsonObject meta);
    // The state of one transaction id in a daemon "get_transactions" reply:
    // 2 mined, 1 in the pool, 0 reported missed, -1 not to be told from it.
    static int verifiedPendingState(const QString &id, const QJsonObject &reply);
    // Whether a "get_transfer_by_txid" result lists the id as sent ("out"; or
    // "pending" as well unless outOnly).
    static bool hasOutgoingTransfer(const QString &id, const QJsonObject &reply, bool outOnly);
    // Whether a daemon "get_transactions" entry (decoded as JSON) is the
    // founder migration as the network mined it, spending the genesis output
    // `keyImage` alone; on success `amount` is the genesis amount less its fee.
    static bool matchesFounderMigration(const QJsonObject &tx, const QString &keyImage, qint64 &amount);
    // Whether the "incoming_transfers" list shows the genesis output spent and
    // the migration's outputs owned in full, `expected` atoms in all.
    static bool verifiedFounderOutputs(const QJsonArray &transfers, const QString &keyImage, qint64 expected);
    // The clock of the payment re-checks and relay back-off, in Unix seconds;
    // the system clock unless a test sets another.
    void setClock(std::function<qint64()> clock);
    // How long, at most, chainHeight() waits for an offered own node's check
    // to end; ten seconds unless a test lengthens it to show that the end of
    // the check, not the bound, ends the wait.
    void setOwnNodeWait(int milliseconds) { ownNodeWaitMs = milliseconds; }

    // The inbox service of the payment attachments; the build's unless a test
    // points it at its own stand-in. An empty URL means no inbox service:
    // the inbox cycle then does nothing, for tests of other topics.
    void setVoiceEndpoint(const QUrl &endpoint) { voiceEndpoint = endpoint; }
    // No operator gateway behind the daemon facade (NodeBridge::dropGateway);
    // for tests only.
    void dropGateway() { bridge.dropGateway(); }
    bool hasGateway() const { return bridge.hasGateway(); }

    // Implemented with the payment attachments.
    void attachVoice(const QString &destination, const QString &recipient, const QString &inboxAddress, qint64 atoms,
                     const QString &variableSymbol, const QJsonObject &attachment);
    bool saveAcceptedVoice() const;
    void uploadAcceptedVoice(const QJsonObject &attachment);
    void refreshVoiceIndex();

    // Read by the wallet books, the desktop services and the attachment code.
    bool busyFlagSet() const { return busyFlag; }
    bool genesisSigningSet() const { return genesisSigning; }
    qint64 currentSessionToken() const { return sessionToken; }
    const QString &currentAddress() const { return address; }
    QString statusText() const { return status.toString(); }
    QString syncStatusText() const { return syncStatus.toString(); }
    QString genesisErrorText() const { return genesisError.toString(); }
    QString historyReceiptWarningText() const { return historyReceiptWarning.toString(); }
    QString contactsStatusText() const { return contactsStatus.toString(); }
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }
    // Set by the wallet books on their temporary wallet before it starts.
    void setBusyFlag(bool busy) { busyFlag = busy; }
    const QVariantList &historyRows() const { return history; }
    HistoryRows *shownHistory() { return &historyShown; }
    // Shows `rows` as the history until the next sync pass builds it anew,
    // as the property has always been writable; the tests of the pages and
    // the notifier hand in their own rows so.
    void setHistoryRows(const QVariantList &rows);
    const QJsonObject &pendingRecord() const { return pendingPayment; }
    bool isCommitted() const { return committed; }
    qint64 networkBlockHeight() const { return networkHeight; }
    QString directory() const { return bookDirectory.path(); }
    // Sees the application's language changes (nativewallet_history.cpp).
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Written only by main's handler of the recorder's audio state.
    // The end of a playback also ends its status line.
    void setAudioBusy(bool busy);
    bool isAudioBusy() const { return audioBusy; }

Q_SIGNALS:
    void localTransactionQueued();
    void historyLoaded();
    void historyChanged();
    void contactsChanged();
    void contactSaved();
    void paymentMessageReceived(const QString &id, const QString &text);
    void changed();
    void syncChanged();
    void wordsChanged();
    void closed();
    void voiceReceived(const QByteArray &data, const QString &format);
    void routeReported();

private:
    void onChildFinished();
    void onRequestServed(bool ownNode, bool fallback, qint64 atMs);
    // Takes the book's lock unless it is held already, and clears what
    // children of a program that is gone left in the book; the failure text,
    // or empty.
    StatusText holdBook();
    void onRouteChanged();
    void showWords(const QString &password, bool personal);
    void fetchWords(bool personal);
    // Reads an interrupted payment back from the relay journal after an
    // unlock; the failure text, or empty when there was none or it is trusted.
    StatusText restoreRelayJournal();

    // Sync loop (nativewallet_sync.cpp): the steps of one pass, in order.
    zarn_sync::State syncState() const;
    void syncAtCount(qint64 count);
    void syncAtHeight(qint64 height);
    void readSyncedHeight();
    void balances();
    void manaBalances(const QJsonObject &transfers);
    void storeAfterBalances();
    // The balance pass once the history stands: mana, founder check, store.
    void afterHistory(const QJsonArray &outputs);
    // Builds the history on historyBuilder with `rows` (given the cache) and
    // the current contacts, publishes it and then runs `then` on the
    // window's thread; nothing of it runs once the session has ended.
    void buildHistory(std::function<QVariantList(zarn_history::HistoryCache &)> rows, std::function<void()> then = {});
    // The last rows in the current language and with the current contacts.
    void rebuildHistory();
    void publishHistory(QVariantList rows, zarn_history::SearchIndex index);
    void finishSync(bool ok);
    void syncFailed(const StatusText &message);
    // On the next turn of the event loop after a pass that ends in step.
    void afterSyncPass();
    // Re-checks a committed payment after a finished pass.
    void maybeRecoverPayment();
    // The daemon's key-image status of the founder's genesis output: 0
    // unspent, 1 spent in a block, 2 in the pool, -1 unknown.
    void checkGenesisInput(const QString &keyImage, std::function<void(int)> done);
    // Address book (nativewallet_contacts.cpp). A chain starts with
    // startContacts() and ends with endContacts(); readContacts closes every
    // chain, storeContacts follows every change.
    bool contactsMayStart() const;
    void startContacts();
    void endContacts();
    void setContactsStatus(const StatusText &text);
    void readContacts(const StatusText &shown);
    void storeContacts(const StatusText &message);
    // Shows the amounts and the history rows again in the interface
    // language now chosen (nativewallet_history.cpp).
    void relabelAmounts();
    // Receipts store (nativewallet_history.cpp).
    void readHistoryReceipts(std::function<void()> then, std::function<void()> fallback);
    void mergeHistoryReceipts(const QJsonObject &transfers, std::function<void()> done);
    // Writes the whole receipts store into the wallet attribute; refused()
    // runs when it would exceed its limit or the child does not take it.
    void writeReceipts(const QJsonObject &updated, std::function<void()> stored, std::function<void()> refused);
    // Records the recipients of the payment just accepted; runs done exactly
    // once in every case (nativewallet_receipts.cpp).
    void saveAcceptedHistory(std::function<void()> done);
    // History repair (nativewallet_receipts.cpp): startHistoryRepair begins
    // one under busyFlag, startSoftHistoryRepair runs the store, rescan and
    // store chain, historyRepairFailed ends a failed one.
    void startHistoryRepair();
    void startSoftHistoryRepair();
    void historyRepairFailed(const StatusText &text);
    // The founder wallet's own repair path.
    void repairFounderHistory();
    // Founder migration (nativewallet_founder.cpp): signs, without relaying,
    // the sweep of the genesis output whose key image was checked; closes a
    // committed migration that the chain shows done, archiving its journal;
    // scans the mined migration transaction in the founder's history repair.
    void sweepGenesis(const QString &keyImage);
    void finishRecoveredGenesis(bool confirmed);
    void scanFounderMigration(const QString &keyImage);
    void verifyScannedMigration(const QString &id, const QString &keyImage, qint64 amount);
    // Payment preparation (nativewallet_payment.cpp): the chain shared by the
    // typed payment and the altar once the amount is known, and the split
    // payment that takes over a transfer too large for one transaction.
    void preparePayment(const QString &recipient, qint64 atoms, const QString &symbol, const QString &altarOffering,
                        const QJsonObject &attachment);
    void prepareSplitPayment(const QJsonArray &destinations, qint64 atoms, QJsonObject meta);
    // Batch payment (nativewallet_batch.cpp): confirms the address of
    // destination `index` with the child, then the next one; after the last
    // it prepares the one transaction.
    void validateBatch(const QJsonArray &destinations, const QJsonArray &recipients, qint64 total, qint64 index);
    // Sending under the relay journal (nativewallet_send.cpp).
    bool writeRelayJournal(const QJsonObject &record);
    void relayPendingPayment();
    void accepted();
    void finishAccepted();
    // Verification of a committed payment (nativewallet_verify.cpp).
    // relayUnanswered: the relay that led here got no answer from the child,
    // which may still be relaying, so a node that lacks the transaction does
    // not settle it yet.
    void recoverRelay(int code, bool allowRelay, bool relayUnanswered = false);
    void verifyListedTransfer(const QString &id, int state);
    qint64 now() const;
    // Staking (nativewallet_staking.cpp): whether the wallet is in step past
    // the activation height, and the child's build of a deposit or
    // withdrawal that completes the pending record.
    bool stakingSynchronized() const;
    void prepareStakingTransaction(const QString &method, const QJsonObject &params, QJsonObject record);

    // Payment attachments (services/nativewallet_voice*.cpp): the inbox
    // transport and the wallet RPC's signature and inbox key seed; the
    // registration, the upload retries, the inbox cycle and the opening of
    // attachments.
    void voiceRequest(const QJsonObject &body, std::function<void(QJsonObject)> onReply,
                      std::function<void()> onFailure);
    void voiceSign(const QString &message, std::function<void(QString)> onSignature, std::function<void()> onFailure);
    void voiceKey(std::function<void(QByteArray)> onSeed, std::function<void()> onFailure);
    void registerPaymentInbox(bool quiet);
    void maybeRetryAttachment();
    void updateVoiceIds(const QSet<QString> &inboxIds);
    qint64 voiceBaseline();
    void playPaymentVoice(const QString &id, bool automatic);
    void openVoiceRecord(const QString &id, const QJsonObject &record, bool incoming, bool automatic,
                         std::function<void()> onFail);
    void decryptVoiceRecord(const QString &id, const QJsonObject &record, bool incoming, bool automatic,
                            std::function<void()> onFail);
    void maybeAutoVoice();

    std::optional<QUrl> voiceEndpoint;
    int ownNodeWaitMs = 10000;
    qint64 nextVoiceRetry = 0;
    qint64 nextVoiceRegistration = 0;
    int voiceFailures = 0;
    bool autoVoice = true;
    bool audioBusy = false;
    // The status texts that an opened attachment left: the one of its
    // message and the one of its playback, each empty once replaced.
    StatusText attachmentStatus;
    StatusText playbackStatus;
    bool voiceIndexInFlight = false;
    qint64 nextVoiceIndex = 0;
    QSet<QString> voiceIdSet;
    QSet<QString> inboxIds;
    QSet<QString> autoVoiceTried;
    QString invoiceAddress;
    qint64 invoiceGeneration = 0;
    qint64 nextCheckTime = 0;
    qint64 relayRetryTime = 0;
    int relayFailures = 0;
    bool contactsBusy = false;
    bool contactsSavePending = false;
    QVariantList contacts;
    StatusText contactsStatus;
    StatusText contactsStoreMessage;
    QDir bookDirectory;
    NodeBridge bridge;
    QString daemonRoute;
    QDateTime daemonRouteAt;
    QDateTime gatewayFallbackAt;
    bool ownNodeAnswered = false;
    QNetworkAccessManager voiceNetwork;
    QProcess process;
    QTimer wordsTimer;
    QTimer pollTimer;
    qint64 walletHeight = -1;
    qint64 networkHeight = -1;
    qint64 verifiedHeight = -1;
    bool pollInFlight = false;
    bool refreshRequested = false;
    bool syncError = false;
    bool passInProgress = false;
    StatusText syncStatus;
    std::unique_ptr<QTemporaryDir> session;
    // Held from the first start of a child in the book until lock(): one
    // program and one wallet object per book at a time.
    std::unique_ptr<QLockFile> bookLock;
    quint16 rpcPort = 0;
    QString rpcUser;
    QString rpcPassword;
    QByteArray tagKey;
    QByteArray storedTag;
    bool wordsUnseen = false;
    // The status text of the last refused reveal, which a later reveal takes
    // away unless something else has been reported since.
    StatusText revealRefusal;
    bool revealRefused = false;
    QString address;
    QString balance;
    QString unlocked;
    StatusText status;
    QString words;
    QString transferId;
    QString altarReceipt;
    QString genesisProof;
    StatusText genesisError;
    bool genesisSigning = false;
    QString manaAvailable;
    QString manaConfirmed;
    QString manaSignature;
    QVariantMap parishStatus;
    QJsonObject pendingPayment;
    QVariantList history;
    zarn_history::SearchIndex historyIndex;
    int historyFilter = 0;
    QString historySearch;
    HistoryRows historyShown;
    // The rows before the contacts named their recipients, the contacts
    // that did and the committed payment shown as waiting: a build that
    // finds all three as they were publishes nothing.
    QVariantList historyBase;
    QVariantList historyContacts;
    QString historyCommitted;
    zarn_history::HistoryCache historyCache;
    // Builds the history rows off the window's thread, one build at a time
    // in the order asked; declared after the cache, so that it ends (waiting
    // for its build) before the cache goes.
    QThreadPool historyBuilder;
    // Where the calls to the wallet RPC child are sent, read and parsed; it
    // ends, with what is still under way, before the wallet does.
    RpcThread rpcThread { this };
    QVariantList stakes;
    QVariantMap recipientValidation;
    QJsonObject receipts;
    StatusText historyReceiptWarning;
    bool stakingReady = false;
    bool busyFlag = false;
    bool committed = false;
    qint64 sessionToken = 0;
    qint64 wordsGeneration = 0;
    std::function<qint64()> clock;
};
