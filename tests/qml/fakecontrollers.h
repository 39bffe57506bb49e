#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QTranslator>
#include <QVariantMap>

#include <map>
#include <memory>

namespace zarn_qmltest {

class FakeSet;

// The calls that the fakes received, in order, as "context name.method",
// and beside each the arguments it was given.
struct CallLog
{
    QStringList calls;
    QList<QVariantList> arguments;
};

// State of a fake, kept in a map so that the tests can set what the real
// controller would only report. Deliberately without Q_OBJECT: a fake's
// meta-object holds exactly the members that the pages use, nothing of the
// test's own machinery, so that it can be compared with the real controller.
class FakeController : public QObject
{
public:
    FakeController(QString name, CallLog &log);

    // Sets a member's value and emits its notify signal.
    void setValue(const QString &key, const QVariant &value);
    virtual void reset() { state.clear(); }

protected:
    QVariant value(const QString &key, const QVariant &fallback = {}) const { return state.value(key, fallback); }
    void record(const QString &method, const QVariantList &arguments = {})
    {
        log.calls.append(name + QLatin1Char('.') + method);
        log.arguments.append(arguments);
    }

private:
    QString name;
    CallLog &log;
    QVariantMap state;
};

class FakeNativeWallet : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString words READ words NOTIFY wordsChanged)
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
    Q_PROPERTY(QVariantList history READ history NOTIFY changed)
    Q_PROPERTY(QString historyReceiptWarning READ historyReceiptWarning NOTIFY changed)
    Q_PROPERTY(QStringList voiceIds READ voiceIds NOTIFY changed)
public:
    using FakeController::FakeController;
    bool exists() const { return value(QStringLiteral("exists")).toBool(); }
    bool open() const { return value(QStringLiteral("open")).toBool(); }
    bool busy() const { return value(QStringLiteral("busy")).toBool(); }
    QString address() const { return value(QStringLiteral("address")).toString(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    QString words() const { return value(QStringLiteral("words")).toString(); }
    QString transferId() const { return value(QStringLiteral("transferId")).toString(); }
    QVariantMap review() const { return value(QStringLiteral("review")).toMap(); }
    QString genesisProof() const { return value(QStringLiteral("genesisProof")).toString(); }
    int stakingHeight() const { return 10000; }
    bool stakingReady() const { return value(QStringLiteral("stakingReady")).toBool(); }
    QVariantList stakes() const { return value(QStringLiteral("stakes")).toList(); }
    QString unlocked() const { return value(QStringLiteral("unlocked")).toString(); }
    bool syncReady() const { return value(QStringLiteral("syncReady")).toBool(); }
    QVariantMap recipientValidation() const { return value(QStringLiteral("recipientValidation")).toMap(); }
    bool genesisFounder() const { return value(QStringLiteral("genesisFounder")).toBool(); }
    QString altarReceipt() const { return value(QStringLiteral("altarReceipt")).toString(); }
    QVariantList contacts() const { return value(QStringLiteral("contacts")).toList(); }
    QString contactsStatus() const { return value(QStringLiteral("contactsStatus")).toString(); }
    bool contactsSavePending() const { return value(QStringLiteral("contactsSavePending")).toBool(); }
    QString balance() const { return value(QStringLiteral("balance")).toString(); }
    // Unknown heights are -1, as the wallet core reports them.
    qlonglong scannedBlocks() const { return value(QStringLiteral("scannedBlocks"), -1).toLongLong(); }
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
    QVariantList history() const { return value(QStringLiteral("history")).toList(); }
    QString historyReceiptWarning() const { return value(QStringLiteral("historyReceiptWarning")).toString(); }
    QStringList voiceIds() const { return value(QStringLiteral("voiceIds")).toStringList(); }
    Q_INVOKABLE void access(const QString &password, const QString &restoreWords);
    Q_INVOKABLE void reveal(const QString &password);
    Q_INVOKABLE void revealPersonal(const QString &password);
    Q_INVOKABLE void hideWords();
    Q_INVOKABLE void lock();
    Q_INVOKABLE void loadContacts();
    // Empties the invoice address, as the wallet core does.
    Q_INVOKABLE void clearInvoice();
    Q_INVOKABLE void makeInvoice(const QString &symbol);
    Q_INVOKABLE void copyInvoice();
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void registerVoice();
    Q_INVOKABLE void receiveVoice(const QString &id);
    Q_INVOKABLE void retryVoice();
    Q_INVOKABLE void signManaLogin(const QString &challenge);
    Q_INVOKABLE void signGenesisAddress(const QString &password);
    // The results are the test's: "copyConfirmed" and "saveSucceeds".
    Q_INVOKABLE bool copyGenesisProof();
    Q_INVOKABLE bool saveGenesisProof(const QUrl &destination);
    Q_INVOKABLE void copyHistoryAddress(const QString &address);
    Q_INVOKABLE void prepare(const QString &recipient, const QString &amount, const QString &symbol,
                             const QString &message);
    Q_INVOKABLE void prepareWithVoice(const QString &recipient, const QString &amount, const QString &symbol,
                                      const QByteArray &data, const QString &format, const QString &message);
    Q_INVOKABLE void prepareBatch(const QString &input);
    Q_INVOKABLE void prepareGenesisMigration();
    Q_INVOKABLE void checkRecipient(const QString &address);
    Q_INVOKABLE void saveContact(const QString &name, const QString &address, int index);
    Q_INVOKABLE void deleteContact(int index, const QString &expectedAddress);
    Q_INVOKABLE void retryContactsStore();
    Q_INVOKABLE void checkPendingPayment();
    Q_INVOKABLE void copyTransactionId(const QString &id);
    Q_INVOKABLE void send();
    Q_INVOKABLE void cancelReview();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void repairHistory();
    Q_INVOKABLE void importParish(const QUrl &source);
    Q_INVOKABLE void loadStakes();
    Q_INVOKABLE void prepareStake(const QString &amount, int days);
    Q_INVOKABLE void prepareWithdrawal(const QString &deposit, int output);
Q_SIGNALS:
    void changed();
    void syncChanged();
    void contactsChanged();
    void wordsChanged();
    void contactSaved();
    void paymentMessageReceived(const QString &id, const QString &text);
    void closed();
};

class FakeWallet : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY audioChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY audioChanged)
    Q_PROPERTY(bool audioReady READ audioReady NOTIFY audioChanged)
    Q_PROPERTY(QString audioError READ audioError NOTIFY audioChanged)
public:
    using FakeController::FakeController;
    bool recording() const { return value(QStringLiteral("recording")).toBool(); }
    bool playing() const { return value(QStringLiteral("playing")).toBool(); }
    bool audioReady() const { return value(QStringLiteral("audioReady")).toBool(); }
    QString audioError() const { return value(QStringLiteral("audioError")).toString(); }
    Q_INVOKABLE void startVoice();
    Q_INVOKABLE void stopVoice();
    Q_INVOKABLE void playVoice();
    Q_INVOKABLE void clearVoice();
    Q_INVOKABLE void importMp3(const QUrl &source);
    // The clip as set by the test under "voiceData" and "voiceFormat".
    Q_INVOKABLE QByteArray voiceData() const { return value(QStringLiteral("voiceData")).toByteArray(); }
    Q_INVOKABLE QString voiceFormat() const { return value(QStringLiteral("voiceFormat")).toString(); }
Q_SIGNALS:
    void audioChanged();
};

// Switches the language as the real preferences do: the translator of the
// language, the engine's UI language and a retranslation; nothing is stored.
class FakePreferences : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool showProtectionReminder READ showProtectionReminder WRITE setShowProtectionReminder NOTIFY
                   protectionReminderChanged)
public:
    FakePreferences(QString name, CallLog &log);
    ~FakePreferences() override;
    QString language() const { return current; }
    bool showProtectionReminder() const { return value(QStringLiteral("showProtectionReminder"), true).toBool(); }
    void setShowProtectionReminder(bool on) { setValue(QStringLiteral("showProtectionReminder"), on); }
    void setLanguage(const QString &language);
    void setEngine(QQmlEngine *engine) { this->engine = engine; }
    void reset() override;
Q_SIGNALS:
    void languageChanged();
    void protectionReminderChanged();

private:
    QPointer<QQmlEngine> engine;
    QTranslator translator;
    QString current = QStringLiteral("cs");
};

class FakeNodeHost : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(QStringList peers READ peers NOTIFY changed)
    Q_PROPERTY(int listenPort READ listenPort NOTIFY changed)
public:
    using FakeController::FakeController;
    QStringList peers() const { return value(QStringLiteral("peers")).toStringList(); }
    int listenPort() const { return value(QStringLiteral("listenPort"), 39480).toInt(); }
Q_SIGNALS:
    void changed();
};

class FakeDesktopStartup : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
public:
    using FakeController::FakeController;
    bool supported() const { return true; }
    bool enabled() const { return value(QStringLiteral("enabled")).toBool(); }
    void setEnabled(bool on) { setValue(QStringLiteral("enabled"), on); }
Q_SIGNALS:
    void changed();
};

class FakeWalletUpdates : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
public:
    using FakeController::FakeController;
    bool automatic() const { return value(QStringLiteral("automatic")).toBool(); }
Q_SIGNALS:
    void changed();
};

class FakeMobileTools : public FakeController
{
    Q_OBJECT
    Q_PROPERTY(bool android READ android CONSTANT)
    Q_PROPERTY(bool enrolled READ enrolled NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    using FakeController::FakeController;
    // Constant, as on a real build: set it before the page is made.
    bool android() const { return value(QStringLiteral("android")).toBool(); }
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
    Q_INVOKABLE void scan();
    Q_INVOKABLE void scanFile(const QUrl &file);
Q_SIGNALS:
    void changed();
    void scanned(const QString &address);
    void paymentNotice(const QString &message);
};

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
public:
    using FakeController::FakeController;
    bool enabled() const { return value(QStringLiteral("enabled")).toBool(); }
    void setEnabled(bool on);
    bool whileLocked() const { return value(QStringLiteral("whileLocked")).toBool(); }
    void setWhileLocked(bool on);
    bool loading() const { return value(QStringLiteral("loading")).toBool(); }
    QString minimum() const { return value(QStringLiteral("minimum"), QStringLiteral("0.1")).toString(); }
    int dailyLimit() const { return value(QStringLiteral("dailyLimit"), 3).toInt(); }
    QString country() const { return value(QStringLiteral("country")).toString(); }
    QString region() const { return value(QStringLiteral("region")).toString(); }
    QVariantMap current() const { return value(QStringLiteral("current")).toMap(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }
    Q_INVOKABLE bool save(const QString &minimum, int limit, const QString &country, const QString &region);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openAd();
    Q_INVOKABLE void dismissAd();
Q_SIGNALS:
    void changed();
};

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
    Q_INVOKABLE void setVisible(bool visible);
    Q_INVOKABLE void join(const QString &code);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void report(qlonglong id);
Q_SIGNALS:
    void changed();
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
    Q_INVOKABLE void reset();
    Q_INVOKABLE void set(const QString &controller, const QString &member, const QVariant &value);
    Q_INVOKABLE QStringList calls() const;
    // The arguments of the last call of this name ("nativeWallet.access");
    // an empty list when there was none.
    Q_INVOKABLE QVariantList argumentsOf(const QString &call) const;
    Q_INVOKABLE void clearCalls();

private:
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
    FakeController *controller(const QString &name) const;
    const std::map<QString, std::unique_ptr<FakeController>> &controllers() const { return fakes; }
    CallLog log;

private:
    std::map<QString, std::unique_ptr<FakeController>> fakes;
    FakePreferences *preferences = nullptr;
    std::unique_ptr<FakeControl> control;
};

} // namespace zarn_qmltest
