/*
 * Keeps controller state in maps keyed by text, so that the QML pages can be tested against
 * controllers whose answers the test decides. FakeController holds the map, the read counts and
 * the access to the log; the concrete fakes add properties whose getters mostly read the map under
 * the property's own name, some with a default. FakeSet owns the fakes and the log they share, and
 * FakeControl passes a test's requests on by controller name. A new property needs the same text
 * as property name and as state key, or setValue would miss its getter or its signal.
 */
#pragma once

#include "history/historyrows.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QTranslator>
#include <QVariantMap>

#include <map>
#include <memory>

namespace zarn_qmltest {

// FakeControl holds a reference to the set and is defined before it.
class FakeSet;

// The calls that the fakes received, in order, as "context name.method",
// and beside each the arguments it was given.
struct CallLog
{
    // Has one entry per call at the same position as arguments. The two are appended to and
    // cleared together, or argumentsOf would pair a call with the arguments of another.
    QStringList calls;
    // A call without arguments adds an empty list, which keeps the positions matching.
    QList<QVariantList> arguments;
};

// State of a fake, kept in a map so that the tests can set what the real
// controller would only report. Deliberately without Q_OBJECT: a fake's
// meta-object holds exactly the members that the pages use, nothing of the
// test's own machinery, so that it can be compared with the real controller.
class FakeController : public QObject
{
public:
    // Passes no QObject parent, because FakeSet owns the fakes through unique_ptr. The log is kept
    // by reference and must outlive the fake.
    FakeController(QString name, CallLog &log);

    // Sets a member's value and emits its notify signal.
    void setValue(const QString &key, const QVariant &value);
    // Back to a fresh fake (not a controller's own reset).
    virtual void clearFake()
    {
        // No notify signal goes out, so a page already made keeps what it has read, while the next
        // read gives the default. Test settings such as saveResult go too, since they live in the
        // same map.
        state.clear();
        reads.clear();
    }
    // How often the pages read a member that counts its reads.
    int readsOf(const QString &key) const { return reads.value(key); }

protected:
    // The fallback applies to a missing key and not to a stored invalid value: scannedBlocks gives
    // -1 when nothing is stored, but 0 after an invalid variant was set. Without a fallback a
    // getter returns the empty value of its type, such as false, 0 or an empty list.
    QVariant value(const QString &key, const QVariant &fallback = {}) const { return state.value(key, fallback); }
    // A member whose every read is counted: a list that the pages should
    // read once per change of its own.
    QVariant countedValue(const QString &key) const
    {
        // Any call of the getter counts, so code in the fakes that should stay out of the count
        // reads with value().
        ++reads[key];
        return state.value(key);
    }
    // Call it before changing state: setValue can run page handlers that make calls of their own,
    // and these would then stand in the log ahead of the call that caused them.
    void record(const QString &method, const QVariantList &arguments = {})
    {
        // The method startVoice of the fake named wallet becomes wallet.startVoice, the form that
        // argumentsOf expects.
        log.calls.append(name + QLatin1Char('.') + method);
        log.arguments.append(arguments);
    }

private:
    QString name;
    // One log for the whole set, which gives a single order of calls across the controllers.
    CallLog &log;
    // Property values and test settings share these keys, so a new setting must not take the name
    // of a property unless it is meant to set it.
    QVariantMap state;
    // Mutable, because the getters are const and still have to count.
    mutable QHash<QString, int> reads;
};

// The wallet as the pages see it, with requests that mostly just get logged. Most properties share
// the signal changed, so setting one of them makes QML read the others again too; the sync,
// contacts, words, history and route properties have signals of their own. The flags do not follow
// from one another: a wallet can be open without existing until the test sets both.
class FakeNativeWallet : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString words READ words NOTIFY wordsChanged)
    Q_PROPERTY(bool newWallet READ newWallet NOTIFY changed)
    Q_PROPERTY(QString transferId READ transferId NOTIFY changed)
    Q_PROPERTY(QVariantMap review READ review NOTIFY changed)
    Q_PROPERTY(QString genesisProof READ genesisProof NOTIFY changed)
    Q_PROPERTY(int stakingHeight READ stakingHeight CONSTANT)
    Q_PROPERTY(bool stakingReady READ stakingReady NOTIFY changed)
    Q_PROPERTY(QVariantList stakes READ stakes NOTIFY changed)
    Q_PROPERTY(QString unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(bool syncReady READ syncReady NOTIFY syncChanged)
    Q_PROPERTY(QVariantMap recipientValidation READ recipientValidation NOTIFY changed)
    Q_PROPERTY(bool genesisFounder READ genesisFounder NOTIFY changed)
    Q_PROPERTY(QString altarReceipt READ altarReceipt NOTIFY changed)
    Q_PROPERTY(QVariantList contacts READ contacts NOTIFY contactsChanged)
    Q_PROPERTY(QString contactsStatus READ contactsStatus NOTIFY contactsChanged)
    Q_PROPERTY(bool contactsSavePending READ contactsSavePending NOTIFY contactsChanged)
    Q_PROPERTY(QString balance READ balance NOTIFY changed)
    Q_PROPERTY(qlonglong scannedBlocks READ scannedBlocks NOTIFY syncChanged)
    Q_PROPERTY(qlonglong networkBlocks READ networkBlocks NOTIFY syncChanged)
    Q_PROPERTY(QString syncStatus READ syncStatus NOTIFY syncChanged)
    Q_PROPERTY(QVariantMap parishStatus READ parishStatus NOTIFY changed)
    Q_PROPERTY(QString manaAvailable READ manaAvailable NOTIFY changed)
    Q_PROPERTY(QString manaConfirmed READ manaConfirmed NOTIFY changed)
    Q_PROPERTY(QString invoiceAddress READ invoiceAddress NOTIFY changed)
    Q_PROPERTY(QString manaSignature READ manaSignature NOTIFY changed)
    Q_PROPERTY(QString genesisMessage READ genesisMessage NOTIFY changed)
    Q_PROPERTY(bool genesisSigning READ genesisSigning NOTIFY changed)
    Q_PROPERTY(QString genesisError READ genesisError NOTIFY changed)
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
    Q_PROPERTY(HistoryRows *shownHistory READ shownHistory CONSTANT)
    Q_PROPERTY(QString historyReceiptWarning READ historyReceiptWarning NOTIFY changed)
    Q_PROPERTY(QStringList voiceIds READ voiceIds NOTIFY changed)
    Q_PROPERTY(bool altarAvailable READ altarAvailable CONSTANT)
    Q_PROPERTY(bool autoVoice READ autoVoice WRITE setAutoVoice NOTIFY changed)
    Q_PROPERTY(QString daemonRoute READ daemonRoute NOTIFY routeReported)
    Q_PROPERTY(QDateTime daemonRouteAt READ daemonRouteAt NOTIFY routeReported)
    Q_PROPERTY(QDateTime gatewayFallbackAt READ gatewayFallbackAt NOTIFY routeReported)
public:
    // Ties the row filter to historyChanged, so that setting history is enough to refresh
    // shownHistory before the call returns.
    FakeNativeWallet(QString name, CallLog &log);
    bool exists() const { return value(QStringLiteral("exists")).toBool(); }
    bool open() const { return value(QStringLiteral("open")).toBool(); }
    bool busy() const { return value(QStringLiteral("busy")).toBool(); }
    QString address() const { return value(QStringLiteral("address")).toString(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    // Notifies through wordsChanged, so showing or hiding the words leaves bindings on changed
    // alone.
    QString words() const { return value(QStringLiteral("words")).toString(); }
    bool newWallet() const { return value(QStringLiteral("newWallet")).toBool(); }
    QString transferId() const { return value(QStringLiteral("transferId")).toString(); }
    // An empty map stands for no prepared payment; of its entries dismissStatus reads the id.
    QVariantMap review() const { return value(QStringLiteral("review")).toMap(); }
    QString genesisProof() const { return value(QStringLiteral("genesisProof")).toString(); }
    // Fixed, to match the CONSTANT property: a value that a test sets under stakingHeight is
    // stored but not read.
    int stakingHeight() const { return 10000; }
    bool stakingReady() const { return value(QStringLiteral("stakingReady")).toBool(); }
    QVariantList stakes() const { return value(QStringLiteral("stakes")).toList(); }
    // A text here, whereas unlocked of FakePqSetup is a flag.
    QString unlocked() const { return value(QStringLiteral("unlocked")).toString(); }
    bool syncReady() const { return value(QStringLiteral("syncReady")).toBool(); }
    QVariantMap recipientValidation() const { return value(QStringLiteral("recipientValidation")).toMap(); }
    bool genesisFounder() const { return value(QStringLiteral("genesisFounder")).toBool(); }
    QString altarReceipt() const { return value(QStringLiteral("altarReceipt")).toString(); }
    // The rows are maps, of which contactName reads the entries address and name.
    QVariantList contacts() const { return value(QStringLiteral("contacts")).toList(); }
    QString contactsStatus() const { return value(QStringLiteral("contactsStatus")).toString(); }
    bool contactsSavePending() const { return value(QStringLiteral("contactsSavePending")).toBool(); }
    QString balance() const { return value(QStringLiteral("balance")).toString(); }
    // Unknown heights are -1, as the wallet core reports them.
    qlonglong scannedBlocks() const { return value(QStringLiteral("scannedBlocks"), -1).toLongLong(); }
    // Needs the explicit fallback, because an unset value would turn into 0, which is a height
    // too.
    qlonglong networkBlocks() const { return value(QStringLiteral("networkBlocks"), -1).toLongLong(); }
    QString syncStatus() const { return value(QStringLiteral("syncStatus")).toString(); }
    QVariantMap parishStatus() const { return value(QStringLiteral("parishStatus")).toMap(); }
    QString manaAvailable() const { return value(QStringLiteral("manaAvailable")).toString(); }
    QString manaConfirmed() const { return value(QStringLiteral("manaConfirmed")).toString(); }
    QString invoiceAddress() const { return value(QStringLiteral("invoiceAddress")).toString(); }
    QString manaSignature() const { return value(QStringLiteral("manaSignature")).toString(); }
    QString genesisMessage() const { return value(QStringLiteral("genesisMessage")).toString(); }
    bool genesisSigning() const { return value(QStringLiteral("genesisSigning")).toBool(); }
    QString genesisError() const { return value(QStringLiteral("genesisError")).toString(); }
    QVariantList history() const { return countedValue(QStringLiteral("history")).toList(); }
    // The wallet core's own filter over the rows the test set.
    HistoryRows *shownHistory() { return &shown; }
    QString historyReceiptWarning() const { return value(QStringLiteral("historyReceiptWarning")).toString(); }
    QStringList voiceIds() const { return value(QStringLiteral("voiceIds")).toStringList(); }
    // Constant, as on a real build: set it before the page is made.
    bool altarAvailable() const { return value(QStringLiteral("altarAvailable"), true).toBool(); }
    // On unless set, so a test of the off state has to switch it off first.
    bool autoVoice() const { return value(QStringLiteral("autoVoice"), true).toBool(); }
    // A write from a page is not logged; the test reads the property back to see it.
    void setAutoVoice(bool on) { setValue(QStringLiteral("autoVoice"), on); }
    QString daemonRoute() const { return value(QStringLiteral("daemonRoute")).toString(); }
    // Unset, this is an invalid QDateTime and not the current time, as is gatewayFallbackAt.
    QDateTime daemonRouteAt() const { return value(QStringLiteral("daemonRouteAt")).toDateTime(); }
    QDateTime gatewayFallbackAt() const { return value(QStringLiteral("gatewayFallbackAt")).toDateTime(); }
    // The wallet core's prices; not logged: bindings call it.
    Q_INVOKABLE int altarPrice(const QString &offering);
    // Logs the offering without looking up its price or filling review.
    Q_INVOKABLE void prepareAltar(const QString &offering);
    // Opens nothing. The test sets open itself, so it can look at the page between the request and
    // its outcome.
    Q_INVOKABLE void access(const QString &password, const QString &restoreWords);
    // Leaves words as they are, as does revealPersonal; the test sets them when the page should
    // show them.
    Q_INVOKABLE void reveal(const QString &password);
    Q_INVOKABLE void revealPersonal(const QString &password);
    // Ends the offer, as the wallet core does; the words are the test's.
    Q_INVOKABLE void revealNew();
    Q_INVOKABLE void hideWords();
    Q_INVOKABLE void clearAttachmentStatus();
    // Logged in any case, so a test can see a dismissal that a running action or a prepared
    // payment left without effect.
    Q_INVOKABLE void dismissStatus();
    // Leaves words and review as they are; a test that expects them to be gone has to empty them.
    Q_INVOKABLE void lock();
    Q_INVOKABLE void loadContacts();
    // Not logged: bindings call it.
    Q_INVOKABLE QString contactName(const QString &address) const;
    // Empties the invoice address, as the wallet core does.
    Q_INVOKABLE void clearInvoice();
    // Produces no address: the test sets invoiceAddress, and clearInvoice empties it again.
    Q_INVOKABLE void makeInvoice(const QString &symbol);
    Q_INVOKABLE void copyInvoice();
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void registerVoice();
    Q_INVOKABLE void receiveVoice(const QString &id);
    Q_INVOKABLE void retryVoice();
    // The signature comes from the test, which sets manaSignature.
    Q_INVOKABLE void signManaLogin(const QString &challenge);
    Q_INVOKABLE void signGenesisAddress(const QString &password);
    // The results are the test's: "copyConfirmed" and "saveSucceeds".
    Q_INVOKABLE bool copyGenesisProof();
    // Writes no file and returns false until the test sets its result.
    Q_INVOKABLE bool saveGenesisProof(const QUrl &destination);
    Q_INVOKABLE void copyHistoryAddress(const QString &address);
    // Leaves review alone, as do the other prepare methods of this class; the test fills it when
    // the page should see a prepared payment.
    Q_INVOKABLE void prepare(const QString &recipient, const QString &amount, const QString &symbol,
                             const QString &message);
    // The sound is logged as bytes, so a test can compare it with the voiceData it had set.
    Q_INVOKABLE void prepareWithVoice(const QString &recipient, const QString &amount, const QString &symbol,
                                      const QByteArray &data, const QString &format, const QString &message);
    Q_INVOKABLE void prepareBatch(const QString &input);
    Q_INVOKABLE void prepareGenesisMigration();
    Q_INVOKABLE void checkRecipient(const QString &address);
    // The index is logged as given. contacts does not change and contactSaved is not emitted; the
    // test does both when the page should see the contact stored.
    Q_INVOKABLE void saveContact(const QString &name, const QString &address, int index);
    // The index is not compared with expectedAddress and no row is removed; both values are in the
    // log for the test to check.
    Q_INVOKABLE void deleteContact(int index, const QString &expectedAddress);
    Q_INVOKABLE void retryContactsStore();
    Q_INVOKABLE void checkPendingPayment();
    Q_INVOKABLE void copyTransactionId(const QString &id);
    // Changes neither busy nor transferId, so the test can take the page through the course of a
    // payment step by step.
    Q_INVOKABLE void send();
    // review stays filled until the test empties it.
    Q_INVOKABLE void cancelReview();
    Q_INVOKABLE void refresh();
    // Not logged, since its effect shows in shownHistory. The choice stays in force when the test
    // sets new rows.
    Q_INVOKABLE void filterHistory(int filter, const QString &search);
    Q_INVOKABLE void repairHistory();
    Q_INVOKABLE void importParish(const QUrl &source);
    Q_INVOKABLE void loadStakes();
    Q_INVOKABLE void prepareStake(const QString &amount, int days);
    Q_INVOKABLE void prepareWithdrawal(const QString &deposit, int output);
Q_SIGNALS:
    // Carries no hint of what changed, so a handler has to read the property it cares about.
    void changed();
    void syncChanged();
    void contactsChanged();
    void wordsChanged();
    // The fake does not emit this itself: a QML test raises it by calling it like a function. The
    // same goes for paymentMessageReceived.
    void contactSaved();
    void historyChanged();
    void paymentMessageReceived(const QString &id, const QString &text);
    void closed();
    void routeReported();

private:
    // Has to run after a change to any of the three values it reads. The connection covers history
    // and filterHistory covers the filter and the search text; a test that sets chosenFilter
    // through setValue gets no new rows from that.
    void chooseRows();

    // A member, so its address stays the same for the life of the fake and shownHistory can be
    // CONSTANT; the rows inside are replaced instead.
    HistoryRows shown;
};

// The recorder and player, without any sound or running clock. meterChanged covers recordedMs,
// level and playedMs and audioChanged the rest, and the test sets the values one after the other
// to play through a recording.
class FakeWallet : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY audioChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY audioChanged)
    Q_PROPERTY(bool audioReady READ audioReady NOTIFY audioChanged)
    Q_PROPERTY(QString audioError READ audioError NOTIFY audioChanged)
    Q_PROPERTY(QString audioStatus READ audioStatus NOTIFY audioChanged)
    Q_PROPERTY(QString clipName READ clipName NOTIFY audioChanged)
    Q_PROPERTY(int clipDurationMs READ clipDurationMs NOTIFY audioChanged)
    Q_PROPERTY(int recordedMs READ recordedMs NOTIFY meterChanged)
    Q_PROPERTY(double level READ level NOTIFY meterChanged)
    Q_PROPERTY(bool receivedPlaying READ receivedPlaying NOTIFY audioChanged)
    Q_PROPERTY(int playLengthMs READ playLengthMs NOTIFY audioChanged)
    Q_PROPERTY(int playedMs READ playedMs NOTIFY meterChanged)
public:
    using FakeController::FakeController;
    bool receivedPlaying() const { return value(QStringLiteral("receivedPlaying")).toBool(); }
    int playLengthMs() const { return value(QStringLiteral("playLengthMs")).toInt(); }
    // Does not advance by itself, even while receivedPlaying is set.
    int playedMs() const { return value(QStringLiteral("playedMs")).toInt(); }
    QString audioStatus() const { return value(QStringLiteral("audioStatus")).toString(); }
    QString clipName() const { return value(QStringLiteral("clipName")).toString(); }
    int clipDurationMs() const { return value(QStringLiteral("clipDurationMs")).toInt(); }
    int recordedMs() const { return value(QStringLiteral("recordedMs")).toInt(); }
    double level() const { return value(QStringLiteral("level")).toDouble(); }
    bool recording() const { return value(QStringLiteral("recording")).toBool(); }
    // Independent of receivedPlaying: stopPlayback ends that one and leaves this as set.
    bool playing() const { return value(QStringLiteral("playing")).toBool(); }
    bool audioReady() const { return value(QStringLiteral("audioReady")).toBool(); }
    QString audioError() const { return value(QStringLiteral("audioError")).toString(); }
    // recording stays as it was, so a start that fails can be tested as well as one that succeeds.
    Q_INVOKABLE void startVoice();
    Q_INVOKABLE void stopVoice();
    Q_INVOKABLE void playVoice();
    // Takes back audioReady alone; voiceData, voiceFormat and clipName keep the values of the
    // test.
    Q_INVOKABLE void clearVoice();
    // Ends a received clip's playing, as the player does.
    Q_INVOKABLE void stopPlayback();
    // The file is not opened. The test sets clipName and audioReady, or audioError, as the result.
    Q_INVOKABLE void importMp3(const QUrl &source);
    // The clip as set by the test under "voiceData" and "voiceFormat".
    Q_INVOKABLE QByteArray voiceData() const { return value(QStringLiteral("voiceData")).toByteArray(); }
    Q_INVOKABLE QString voiceFormat() const { return value(QStringLiteral("voiceFormat")).toString(); }
Q_SIGNALS:
    void audioChanged();
    // Apart from audioChanged, so that a new level makes QML read the meter values again and not
    // the rest.
    void meterChanged();
};

// Switches the language as the real preferences do: the translator of the
// language, the engine's UI language and a retranslation; nothing is stored.
class FakePreferences : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool showProtectionReminder READ showProtectionReminder WRITE setShowProtectionReminder NOTIFY
                   protectionReminderChanged)
    Q_PROPERTY(bool screenshots READ screenshots WRITE setScreenshots NOTIFY screenshotsChanged)
public:
    // Sets the default locale of the whole process, so making a set affects number formats outside
    // the pages too.
    FakePreferences(QString name, CallLog &log);
    ~FakePreferences() override;
    QString language() const { return current; }
    // On unless set, so a test that does not want the reminder has to switch it off.
    bool showProtectionReminder() const { return value(QStringLiteral("showProtectionReminder"), true).toBool(); }
    // Kept in memory without a log entry, as in setScreenshots.
    void setShowProtectionReminder(bool on) { setValue(QStringLiteral("showProtectionReminder"), on); }
    bool screenshots() const { return value(QStringLiteral("screenshots")).toBool(); }
    void setScreenshots(bool on) { setValue(QStringLiteral("screenshots"), on); }
    // Takes cs, en and de; any other text, and the language already in use, is ignored without a
    // signal. To switch, a test assigns the property language: setting that key through fakes
    // stores a value that language() does not read.
    void setLanguage(const QString &language);
    // The engine is not owned. A later call replaces it, so a switch of language retranslates the
    // engine published last.
    void setEngine(QQmlEngine *engine) { this->engine = engine; }
    // Also returns the language to Czech, which the base class cannot do because it is not in the
    // state map.
    void clearFake() override;
    // Choices live under "amountVisibility/<address>"; "amountVisibilityFails"
    // makes every write report failure without storing.
    Q_INVOKABLE QString readAmountVisibility(const QString &walletAddress);
    // Takes private, public or an empty choice, which reads back like no choice at all. An empty
    // address or any other word is logged and refused with false, without a signal.
    Q_INVOKABLE bool writeAmountVisibility(const QString &walletAddress, const QString &choice);
Q_SIGNALS:
    // Belongs to no property and names no address: a page that shows a choice has to call
    // readAmountVisibility again when it comes.
    void amountVisibilityChanged();
    void languageChanged();
    void protectionReminderChanged();
    void screenshotsChanged();

private:
    // Becomes null when the engine is destroyed, so a later switch of language, such as the one in
    // clearFake, skips the retranslation.
    QPointer<QQmlEngine> engine;
    // One object for English and German. It has to be out of the application while another file is
    // loaded into it.
    QTranslator translator;
    // Fits the start, when no translator is installed and the source texts show.
    QString current = QStringLiteral("cs");
};

// The node host. start, stop and installAndStart are just logged, while setAutoStart and
// configurePeers also store what they were given. Its state does not move by itself: the test sets
// progress, height and the flags in the order it wants to show.
class FakeNodeHost : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported CONSTANT)
    Q_PROPERTY(bool installed READ installed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(qlonglong height READ height NOTIFY changed)
    Q_PROPERTY(qlonglong targetHeight READ targetHeight NOTIFY changed)
    Q_PROPERTY(int peerCount READ peerCount NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString peersText READ peersText NOTIFY changed)
    Q_PROPERTY(bool shareEnabled READ shareEnabled NOTIFY changed)
    Q_PROPERTY(int listenPort READ listenPort NOTIFY changed)
    Q_PROPERTY(int activeListenPort READ activeListenPort NOTIFY changed)
    Q_PROPERTY(QString sharingStatus READ sharingStatus NOTIFY changed)
    Q_PROPERTY(QVariantList peerDetails READ peerDetails NOTIFY changed)
public:
    using FakeController::FakeController;
    // Constant on the real host; the fake's tests switch it with setValue.
    bool supported() const { return value(QStringLiteral("supported"), true).toBool(); }
    bool installed() const { return value(QStringLiteral("installed")).toBool(); }
    bool busy() const { return value(QStringLiteral("busy")).toBool(); }
    bool running() const { return value(QStringLiteral("running")).toBool(); }
    // Independent of running, so a test can show a node that runs but is not ready yet.
    bool ready() const { return value(QStringLiteral("ready")).toBool(); }
    bool autoStart() const { return value(QStringLiteral("autoStart")).toBool(); }
    // QML runs this on an assignment to autoStart, as the WRITE function of the property. It logs
    // and stores even if the value is the same.
    void setAutoStart(bool enabled)
    {
        record(QStringLiteral("setAutoStart"), {enabled});
        setValue(QStringLiteral("autoStart"), enabled);
    }
    int progress() const { return value(QStringLiteral("progress")).toInt(); }
    qlonglong height() const { return value(QStringLiteral("height")).toLongLong(); }
    // 0 until set, as is height; progress is not computed from the two.
    qlonglong targetHeight() const { return value(QStringLiteral("targetHeight")).toLongLong(); }
    int peerCount() const { return value(QStringLiteral("peerCount")).toInt(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    QString error() const { return value(QStringLiteral("error")).toString(); }
    QString version() const { return value(QStringLiteral("version")).toString(); }
    QString peersText() const { return value(QStringLiteral("peersText")).toString(); }
    bool shareEnabled() const { return value(QStringLiteral("shareEnabled")).toBool(); }
    // A successful configurePeers replaces the default. activeListenPort is separate, 0 at first,
    // and does not follow it.
    int listenPort() const { return value(QStringLiteral("listenPort"), 39480).toInt(); }
    int activeListenPort() const { return value(QStringLiteral("activeListenPort")).toInt(); }
    QString sharingStatus() const { return value(QStringLiteral("sharingStatus")).toString(); }
    QVariantList peerDetails() const { return value(QStringLiteral("peerDetails")).toList(); }

    // Sets neither installed nor running, which leaves the states in between to the test.
    Q_INVOKABLE void installAndStart() { record(QStringLiteral("installAndStart")); }
    Q_INVOKABLE void start() { record(QStringLiteral("start")); }
    Q_INVOKABLE void stop() { record(QStringLiteral("stop")); }
    // Stores the addresses and the port as given, without checks, so a test of bad input has to
    // set the refusal itself.
    Q_INVOKABLE bool configurePeers(const QString &addresses, int port, bool share)
    {
        record(QStringLiteral("configurePeers"), {addresses, port, share});
        // A test sets "refusal" to the error text the host would give.
        const QString refusal = value(QStringLiteral("refusal")).toString();
        // Done before the check, so a success also clears the error of an earlier refused try.
        setValue(QStringLiteral("error"), refusal);
        if (!refusal.isEmpty())
            return false;
        // After a refusal the old peers, port and sharing remain. A success emits changed four
        // times, once per setValue including the error, so a handler can see the new addresses
        // together with the old port.
        setValue(QStringLiteral("peersText"), addresses);
        setValue(QStringLiteral("listenPort"), port);
        setValue(QStringLiteral("shareEnabled"), share);
        return true;
    }
Q_SIGNALS:
    void changed();
};

// The switch for starting with the system, which either takes the new value or stays as it was and
// reports an error. Both outcomes are logged and emit changed.
class FakeDesktopStartup : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    using FakeController::FakeController;
    bool supported() const { return value(QStringLiteral("supported"), true).toBool(); }
    bool enabled() const { return value(QStringLiteral("enabled")).toBool(); }
    // The write is taken as asked unless the test set "refuses", which acts
    // as a failed write of the entry: the value stays, the error is set.
    void setEnabled(bool on);
    QString error() const { return value(QStringLiteral("error")).toString(); }
Q_SIGNALS:
    void changed();
};

// The mining controller as the mining and settings pages see it; a test sets
// what a session would report and reads the calls the pages made.
class FakeMining : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(int algorithm READ algorithm WRITE setAlgorithm NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(double rate READ rate NOTIFY changed)
    Q_PROPERTY(int accepted READ accepted NOTIFY changed)
    Q_PROPERTY(int rejected READ rejected NOTIFY changed)
    Q_PROPERTY(QVariantList events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(int threads READ threads WRITE setThreads NOTIFY changed)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY changed)
    Q_PROPERTY(bool solo READ solo WRITE setSolo NOTIFY changed)
    Q_PROPERTY(int maxThreads READ maxThreads CONSTANT)
    Q_PROPERTY(QString endpoint READ endpoint NOTIFY changed)
    Q_PROPERTY(bool poolAvailable READ poolAvailable CONSTANT) // read when the page is made
    Q_PROPERTY(bool mineOnStartup READ mineOnStartup WRITE setMineOnStartup NOTIFY changed)
    Q_PROPERTY(QString startupAddress READ startupAddress NOTIFY changed)
    Q_PROPERTY(QString payoutAddress READ payoutAddress NOTIFY changed)
    Q_PROPERTY(bool mobileProfiles READ mobileProfiles CONSTANT)
    Q_PROPERTY(int mobileProfile READ mobileProfile WRITE setMobileProfile NOTIFY changed)
    Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
    Q_PROPERTY(int preparationPercent READ preparationPercent NOTIFY changed)
    Q_PROPERTY(QString memoryMode READ memoryMode NOTIFY changed)
    Q_PROPERTY(bool jitActive READ jitActive NOTIFY changed)
    Q_PROPERTY(int effectiveDuty READ effectiveDuty NOTIFY changed)
    Q_PROPERTY(int effectiveThreads READ effectiveThreads NOTIFY changed)
    Q_PROPERTY(int thermalStatus READ thermalStatus NOTIFY changed)
    Q_PROPERTY(QString safetyDetail READ safetyDetail NOTIFY changed)
public:
    using FakeController::FakeController;
    // active stays false until the test sets it. The address goes to the log and not to
    // payoutAddress.
    Q_INVOKABLE void start(const QString &address) { record(QStringLiteral("start"), {address}); }
    Q_INVOKABLE void stop() { record(QStringLiteral("stop")); }
    int algorithm() const { return value(QStringLiteral("algorithm"), 2).toInt(); }
    // This setter and those for threads, limit, solo and mineOnStartup log first and then store.
    // They apply no range, so a value that the page should not have sent shows up unchanged.
    void setAlgorithm(int v) { record(QStringLiteral("setAlgorithm"), {v}); setValue(QStringLiteral("algorithm"), v); }
    bool active() const { return value(QStringLiteral("active")).toBool(); }
    double rate() const { return value(QStringLiteral("rate"), 0.0).toDouble(); }
    int accepted() const { return value(QStringLiteral("accepted")).toInt(); }
    int rejected() const { return value(QStringLiteral("rejected")).toInt(); }
    QVariantList events() const { return value(QStringLiteral("events")).toList(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    int threads() const { return value(QStringLiteral("threads"), 1).toInt(); }
    // Not held to maxThreads: 12 is stored as 12 although the maximum is 8.
    void setThreads(int v) { record(QStringLiteral("setThreads"), {v}); setValue(QStringLiteral("threads"), v); }
    int limit() const { return value(QStringLiteral("limit"), 50).toInt(); }
    void setLimit(int v) { record(QStringLiteral("setLimit"), {v}); setValue(QStringLiteral("limit"), v); }
    bool solo() const { return value(QStringLiteral("solo")).toBool(); }
    void setSolo(bool v) { record(QStringLiteral("setSolo"), {v}); setValue(QStringLiteral("solo"), v); }
    // Fixed instead of asking the machine, so that the page tests give the same result everywhere.
    int maxThreads() const { return 8; }
    QString endpoint() const { return value(QStringLiteral("endpoint"), QStringLiteral("127.0.0.1:43435")).toString(); }
    bool poolAvailable() const { return value(QStringLiteral("poolAvailable"), true).toBool(); }
    bool mineOnStartup() const { return value(QStringLiteral("mineOnStartup")).toBool(); }
    void setMineOnStartup(bool v)
    {
        record(QStringLiteral("setMineOnStartup"), {v});
        setValue(QStringLiteral("mineOnStartup"), v);
    }
    QString startupAddress() const { return value(QStringLiteral("startupAddress")).toString(); }
    QString payoutAddress() const { return value(QStringLiteral("payoutAddress")).toString(); }
    // Fixed, so pages see a build without mobile profiles even if a test sets this key.
    bool mobileProfiles() const { return false; }
    int mobileProfile() const { return value(QStringLiteral("mobileProfile")).toInt(); }
    // Logged without storing: mobileProfile() goes on returning the value of the test, and changed
    // is not emitted.
    void setMobileProfile(int v) { record(QStringLiteral("setMobileProfile"), {v}); }
    bool preparing() const { return value(QStringLiteral("preparing")).toBool(); }
    // Stays at 0 until set, even while preparing is true.
    int preparationPercent() const { return value(QStringLiteral("preparationPercent")).toInt(); }
    QString memoryMode() const { return value(QStringLiteral("memoryMode")).toString(); }
    bool jitActive() const { return value(QStringLiteral("jitActive")).toBool(); }
    int effectiveDuty() const { return value(QStringLiteral("effectiveDuty")).toInt(); }
    int effectiveThreads() const { return value(QStringLiteral("effectiveThreads")).toInt(); }
    // The explicit fallback keeps an unset status apart from 0.
    int thermalStatus() const { return value(QStringLiteral("thermalStatus"), -1).toInt(); }
    QString safetyDetail() const { return value(QStringLiteral("safetyDetail")).toString(); }
Q_SIGNALS:
    void changed();
    // Apart from changed, so new events make QML read the list again and not the rate or the
    // counters.
    void eventsChanged();
};

// The updater without any network access. Its four calls are logged, and a test plays a check or a
// download by setting checking, downloading, availableVersion and updateReady in the order it
// wants.
class FakeWalletUpdates : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool updateReady READ updateReady NOTIFY changed)
    Q_PROPERTY(bool inAppInstallSupported READ inAppInstallSupported CONSTANT)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    using FakeController::FakeController;
    bool automatic() const { return value(QStringLiteral("automatic")).toBool(); }
    // Stored without a log entry, so a test reads automatic back to see what the page wrote.
    void setAutomatic(bool on) { setValue(QStringLiteral("automatic"), on); }
    bool checking() const { return value(QStringLiteral("checking")).toBool(); }
    bool downloading() const { return value(QStringLiteral("downloading")).toBool(); }
    bool updateReady() const { return value(QStringLiteral("updateReady")).toBool(); }
    // Constant, as on a real build: set it before the page is made.
    bool inAppInstallSupported() const { return value(QStringLiteral("inAppInstallSupported")).toBool(); }
    QString availableVersion() const { return value(QStringLiteral("availableVersion")).toString(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void downloadUpdate();
    // Logged even while updateReady is false, so a test can catch a page that asks for the
    // installation too early.
    Q_INVOKABLE void installUpdate();
Q_SIGNALS:
    void changed();
};

// Moves through the stages as PqSetup does; "saveResult", "saveError",
// "restoreResult" and "restoreError" choose how save and restore end.
class FakePqSetup : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(bool waitingForPicker READ waitingForPicker NOTIFY changed)
    Q_PROPERTY(QString owner READ owner NOTIFY changed)
    Q_PROPERTY(int backupState READ backupState NOTIFY changed)
    Q_PROPERTY(QString recoveryCode READ recoveryCode NOTIFY changed)
    Q_PROPERTY(int stage READ stage NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString savedFile READ savedFile NOTIFY changed)
public:
    using FakeController::FakeController;
    // Filled by a successful save. reset leaves it, so the name of the file outlasts a new start
    // of the setup.
    QString savedFile() const { return value(QStringLiteral("savedFile")).toString(); }
    bool available() const { return value(QStringLiteral("available"), true).toBool(); }
    // Locked unless set: until then beginPicker, generate, save, beginRestore and restore are
    // logged and change nothing.
    bool unlocked() const { return value(QStringLiteral("unlocked"), false).toBool(); }
    bool waitingForPicker() const { return value(QStringLiteral("waitingForPicker"), false).toBool(); }
    QString owner() const { return value(QStringLiteral("owner")).toString(); }
    // Unset it is -1, which generate refuses and beginRestore accepts. save sets 1 and restore
    // sets 2; a test sets 0 before generate, or 3 to bar beginRestore.
    int backupState() const { return value(QStringLiteral("backupState"), -1).toInt(); }
    QString recoveryCode() const { return value(QStringLiteral("recoveryCode")).toString(); }
    // generate goes from 0 to 1, save from 1 to 2, beginRestore from 0 to 2 and restore from 2 to
    // 3. A call at another stage is logged and has no effect.
    int stage() const { return value(QStringLiteral("stage"), 0).toInt(); }
    QString error() const { return value(QStringLiteral("error")).toString(); }

    // Possible at stage 1, where save follows, and at stage 2, where restore follows; otherwise it
    // returns false.
    Q_INVOKABLE bool beginPicker();
    // Asks for neither unlocked nor a stage, so a wait for the picker can end after the wallet was
    // locked in between.
    Q_INVOKABLE void finishPicker();
    // Works while locked too. It keeps backupState and owner and drops the code, the error and the
    // wait for the picker.
    Q_INVOKABLE void reset();
    // Gives the same code each time, so a test can compare with it. Besides stage 0 it needs a
    // backupState of exactly 0.
    Q_INVOKABLE void generate();
    // Ends in one of three ways from stage 1. Success drops the code and sets backupState to 1; an
    // ordinary failure keeps the stage and the code, so save can be called again; the failure
    // saved-persist drops the code and moves to stage 2 but still returns false.
    Q_INVOKABLE bool save(const QUrl &url);
    // The test's "proposedBackup"; not logged.
    Q_INVOKABLE QUrl proposedBackup() const { return value(QStringLiteral("proposedBackup")).toUrl(); }
    // Reaches stage 2 without a save before it and clears an earlier error on the way.
    Q_INVOKABLE void beginRestore();
    // The code is logged and not compared: restoreResult alone decides, and it counts as true when
    // unset. A failure keeps stage 2, so another file or code can be tried.
    Q_INVOKABLE bool restore(const QUrl &url, const QString &recoveryCode);
Q_SIGNALS:
    void changed();
};

// The device services for alerts, biometrics, cards and scanning. Nothing reaches the device: the
// requests are logged, and of these scanFile alone also changes state.
class FakeMobileTools : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool android READ android CONSTANT)
    Q_PROPERTY(bool alerts READ alerts WRITE setAlerts NOTIFY changed)
    Q_PROPERTY(bool sound READ sound WRITE setSound NOTIFY changed)
    Q_PROPERTY(bool customSound READ customSound NOTIFY changed)
    Q_PROPERTY(bool bundledSound READ bundledSound NOTIFY changed)
    Q_PROPERTY(bool notificationsAllowed READ notificationsAllowed NOTIFY changed)
    Q_PROPERTY(int biometricState READ biometricState NOTIFY changed)
    Q_PROPERTY(bool enrolled READ enrolled NOTIFY changed)
    Q_PROPERTY(bool nfc READ nfc NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    using FakeController::FakeController;
    // Constant, as on a real build: set it before the page is made.
    bool android() const { return value(QStringLiteral("android")).toBool(); }
    bool alerts() const { return value(QStringLiteral("alerts"), true).toBool(); }
    void setAlerts(bool on) { setValue(QStringLiteral("alerts"), on); }
    bool sound() const { return value(QStringLiteral("sound"), true).toBool(); }
    void setSound(bool on) { setValue(QStringLiteral("sound"), on); }
    bool customSound() const { return value(QStringLiteral("customSound")).toBool(); }
    // Unless set, this is the opposite of customSound at the moment of reading: with customSound
    // true it gives false. Both notify through changed, so setting customSound makes bindings read
    // this one again.
    bool bundledSound() const { return value(QStringLiteral("bundledSound"), !customSound()).toBool(); }
    bool notificationsAllowed() const { return value(QStringLiteral("notificationsAllowed"), true).toBool(); }
    // 12, no strong biometrics, as on the desktop build.
    int biometricState() const { return value(QStringLiteral("biometricState"), 12).toInt(); }
    bool nfc() const { return value(QStringLiteral("nfc")).toBool(); }
    // enableBio and disableBio do not switch it; the test does, to play success or failure.
    bool enrolled() const { return value(QStringLiteral("enrolled")).toBool(); }
    bool locked() const { return value(QStringLiteral("locked")).toBool(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    // A real PNG data URL for an address-shaped text, as the device
    // services give; the empty text for anything else. Not logged: bindings
    // call it.
    Q_INVOKABLE QString qrImage(const QString &address);
    Q_INVOKABLE void showQr(const QString &address);
    Q_INVOKABLE void unlock();
    Q_INVOKABLE void passwordUnlock(const QString &password);
    // Has no outcome of its own: the test emits scanned with an address, or sets status for a
    // failure.
    Q_INVOKABLE void scan();
    // Reports through status and does not emit scanned. If scanResult is unset, the status becomes
    // empty.
    Q_INVOKABLE void scanFile(const QUrl &file);
    Q_INVOKABLE void chooseSound();
    // Leaves customSound and bundledSound alone; the test sets them to show the page the new
    // choice.
    Q_INVOKABLE void useBuiltInSound(bool zarn);
    Q_INVOKABLE void testNotification();
    Q_INVOKABLE void notificationSettings();
    Q_INVOKABLE void openBioSettings();
    Q_INVOKABLE void cancelBioSetup();
    Q_INVOKABLE void setDesktopSound(const QUrl &file);
    Q_INVOKABLE void enableBio(const QString &password);
    Q_INVOKABLE void disableBio(const QString &password);
    Q_INVOKABLE void writeCard(const QString &password, const QString &phrase);
    Q_INVOKABLE void readCard(const QString &password, const QString &phrase);
Q_SIGNALS:
    void changed();
    void scanned(const QString &address);
    void paymentNotice(const QString &message);
};

// The list of wallets and the active one. add and select are just logged, so entries, activeId and
// the signals switching and added are left to the test, which can play a change of wallet step by
// step.
class FakeWalletBooks : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QString activeId READ activeId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    using FakeController::FakeController;
    QVariantList entries() const { return value(QStringLiteral("entries")).toList(); }
    // Unset it is original although entries is empty then. A test that fills entries gives one of
    // them this id or sets activeId.
    QString activeId() const { return value(QStringLiteral("activeId"), QStringLiteral("original")).toString(); }
    bool busy() const { return value(QStringLiteral("busy")).toBool(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    Q_INVOKABLE void add(const QString &mode, const QString &password, const QString &words, const QUrl &backup);
    Q_INVOKABLE void select(const QString &id);
Q_SIGNALS:
    void changed();
    void switching();
    void added();
};

// The scripture reader: the editions are the test's, a map of language to
// edition under "editions"; the place is kept in memory under "savedPlace".
class FakeBibleReader : public FakeController
{
    Q_OBJECT
public:
    using FakeController::FakeController;
    Q_INVOKABLE QVariantMap edition(const QString &language) const;
    Q_INVOKABLE QPoint savedPlace() const;
    // Kept until clearFake. savedPlace is a method and no property, so no signal tells a page to
    // call it again.
    Q_INVOKABLE void remember(int book, int chapter);
    Q_INVOKABLE QString assetBase() const { return QStringLiteral("qrc:/biblia/"); }
};

// The advertisement settings and the current advertisement. The two switches store what a page
// writes, while save, refresh, openAd and dismissAd leave the state to the test.
class FakeWalletAds : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool whileLocked READ whileLocked WRITE setWhileLocked NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString minimum READ minimum NOTIFY changed)
    Q_PROPERTY(int dailyLimit READ dailyLimit NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(QString region READ region NOTIFY changed)
    Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString invalidField READ invalidField NOTIFY changed)
public:
    using FakeController::FakeController;
    QString invalidField() const { return value(QStringLiteral("invalidField")).toString(); }
    bool enabled() const { return value(QStringLiteral("enabled")).toBool(); }
    void setEnabled(bool on);
    bool whileLocked() const { return value(QStringLiteral("whileLocked")).toBool(); }
    void setWhileLocked(bool on);
    bool loading() const { return value(QStringLiteral("loading")).toBool(); }
    // A text, so pages get the amount as written and not a rounded number.
    QString minimum() const { return value(QStringLiteral("minimum"), QStringLiteral("0.1")).toString(); }
    int dailyLimit() const { return value(QStringLiteral("dailyLimit"), 3).toInt(); }
    QString country() const { return value(QStringLiteral("country")).toString(); }
    QString region() const { return value(QStringLiteral("region")).toString(); }
    QVariantMap current() const { return value(QStringLiteral("current")).toMap(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    // The arguments go to the log and not to the state: minimum, dailyLimit, country and region
    // keep their values. It succeeds unless saveResult is false, and a test of a refusal sets
    // invalidField or status as well.
    Q_INVOKABLE bool save(const QString &minimum, int limit, const QString &country, const QString &region);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openAd();
    // current stays filled until the test empties it.
    Q_INVOKABLE void dismissAd();
Q_SIGNALS:
    void changed();
};

// The chat rooms without a connection. joined, messages and online come from the test, so join,
// leave and send have no effect beyond the log.
class FakeConfessional : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rooms READ rooms NOTIFY changed)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY changed)
    Q_PROPERTY(QString nickname READ nickname NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool joined READ joined NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int online READ online NOTIFY changed)
public:
    using FakeController::FakeController;
    QVariantList rooms() const { return value(QStringLiteral("rooms")).toList(); }
    QVariantList messages() const { return value(QStringLiteral("messages")).toList(); }
    QString nickname() const { return value(QStringLiteral("nickname")).toString(); }
    QString error() const { return value(QStringLiteral("error")).toString(); }
    bool joined() const { return value(QStringLiteral("joined")).toBool(); }
    bool busy() const { return value(QStringLiteral("busy")).toBool(); }
    int online() const { return value(QStringLiteral("online")).toInt(); }
    // "at <seconds>", or empty for 0, so that a test sees which time was asked.
    Q_INVOKABLE QString messageTime(qlonglong seconds) const
    {
        // 90 gives the text at 90, and a negative time gives an empty text as 0 does. Neither
        // locale nor time zone enters, so the result is the same on any machine.
        return seconds > 0 ? QStringLiteral("at %1").arg(seconds) : QString();
    }
    Q_INVOKABLE void setVisible(bool visible);
    Q_INVOKABLE void join(const QString &code);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void report(qlonglong id);
Q_SIGNALS:
    void changed();
    // Raised by the test when the message should count as gone; send does not emit it.
    void sent();
};

// A controller that the pages do not use yet: any member a page reads from
// it is a warning, and every test fails on warnings.
class FakeUnused : public FakeController
{
    Q_OBJECT
public:
    using FakeController::FakeController;
};

// Lets the QML tests steer the fakes: context property "fakes".
class FakeControl : public QObject
{
    Q_OBJECT
public:
    explicit FakeControl(FakeSet &set);
    // Clears state, read counts and log. Pages already made are not told about the cleared state,
    // except for a change of language.
    Q_INVOKABLE void reset();
    // Reaches properties and test settings alike. An unknown member is stored without a warning,
    // so a misspelt one shows by its missing effect.
    Q_INVOKABLE void set(const QString &controller, const QString &member, const QVariant &value);
    // Returns a copy, so a list that a test keeps does not grow with later calls.
    Q_INVOKABLE QStringList calls() const;
    // The arguments of the last call of this name ("nativeWallet.access");
    // an empty list when there was none.
    Q_INVOKABLE QVariantList argumentsOf(const QString &call) const;
    // Keeps state and read counts, unlike reset: a test can drop the calls of its preparation and
    // then look at those of one action.
    Q_INVOKABLE void clearCalls();
    // How often the pages read a counted member of a fake (the history
    // lists): a list of ten thousand rows is read once per change of it.
    Q_INVOKABLE int reads(const QString &controller, const QString &member) const;

private:
    // The set owns this control, so the reference stays valid for its whole life.
    FakeSet &fakes;
};

// One fake per root-context property of the program, published under the
// real names.
class FakeSet
{
public:
    FakeSet();
    ~FakeSet();

    // The fifteen names of the program ("pqStatusBadge" is null there too)
    // and "fakes".
    void publish(QQmlEngine *engine);
    // Null for an unknown name, which callers have to test. The set stays the owner.
    FakeController *controller(const QString &name) const;
    const std::map<QString, std::unique_ptr<FakeController>> &controllers() const { return fakes; }
    // Declared ahead of fakes, so it is built before them and destroyed after them; they hold
    // references to it.
    CallLog log;

private:
    // Owns the fakes, keyed by context name.
    std::map<QString, std::unique_ptr<FakeController>> fakes;
    // Points at an entry of fakes and owns nothing; kept because the base class has no setEngine.
    FakePreferences *preferences = nullptr;
    // Outside the map, so reset does not go over it and its own calls stay out of the log.
    std::unique_ptr<FakeControl> control;
};

} // namespace zarn_qmltest
