/*
 * Plays the program's controllers for the QML page tests. A page's call is entered in a log shared
 * by the fakes, and a few methods then also change state the way the real controller would. State
 * changes go through setValue, which stores the value and then emits the property's notify signal,
 * so that bindings read it again. Methods that do no more than record leave the outcome to the
 * test, which sets the resulting state itself. FakeSet builds the fakes and publishes them to an
 * engine, and FakeControl gives the QML tests access to their state and to the log.
 */
#include "fakecontrollers.h"
#include "history/historysearch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>

namespace zarn_qmltest {

FakeController::FakeController(QString name, CallLog &log)
    : name(std::move(name))
    , log(log)
{
}

// The key serves both as the state key and as the property name, so setting contacts changes what
// contacts() returns and emits contactsChanged. The signal goes out even if the value is the same
// as before; callers that want silence in that case test the old value first, as hideWords does.
void FakeController::setValue(const QString &key, const QVariant &value)
{
    // Stored before the signal, because handlers and bindings run inside invoke and read the value
    // back from this map.
    state.insert(key, value);
    // metaObject() is virtual, so the search covers the properties of the concrete fake. A key
    // that is no property, such as copyConfirmed or scanResult, gives -1: it is a setting of the
    // test and is stored without a signal.
    const int index = metaObject()->indexOfProperty(key.toUtf8().constData());
    if (index < 0)
        return;
    // A CONSTANT property has no notify signal, which makes this method invalid: altarAvailable is
    // stored, but a page already made is not told. With the direct connection the handlers have
    // finished when setValue returns.
    const QMetaMethod notify = metaObject()->property(index).notifySignal();
    if (notify.isValid())
        notify.invoke(this, Qt::DirectConnection);
}

void FakeNativeWallet::access(const QString &password, const QString &restoreWords)
{
    record(QStringLiteral("access"), {password, restoreWords});
}

void FakeNativeWallet::reveal(const QString &password)
{
    record(QStringLiteral("reveal"), {password});
}

void FakeNativeWallet::revealPersonal(const QString &password)
{
    record(QStringLiteral("revealPersonal"), {password});
}

void FakeNativeWallet::revealNew()
{
    record(QStringLiteral("revealNew"));
    setValue(QStringLiteral("newWallet"), false);
}

void FakeNativeWallet::hideWords()
{
    record(QStringLiteral("hideWords"));
    // Without the check a second call would emit wordsChanged although nothing changed.
    if (!words().isEmpty())
        setValue(QStringLiteral("words"), QString());
}

// The comparison is exact, and the argument is trimmed but the stored address is not. If two
// contacts share an address, the first in the list wins.
QString FakeNativeWallet::contactName(const QString &address) const
{
    const QString wanted = address.trimmed();
    // A blank argument must match nothing: a row without an address also reads as an empty text
    // and would otherwise be found.
    for (const QVariant &row : contacts())
        if (!wanted.isEmpty() && row.toMap().value(QStringLiteral("address")).toString() == wanted)
            return row.toMap().value(QStringLiteral("name")).toString();
    return {};
}

void FakeNativeWallet::loadContacts()
{
    record(QStringLiteral("loadContacts"));
}

void FakeNativeWallet::clearInvoice()
{
    record(QStringLiteral("clearInvoice"));
    if (!invoiceAddress().isEmpty())
        setValue(QStringLiteral("invoiceAddress"), QString());
}

void FakeNativeWallet::makeInvoice(const QString &symbol)
{
    record(QStringLiteral("makeInvoice"), {symbol});
}

void FakeNativeWallet::copyInvoice()
{
    record(QStringLiteral("copyInvoice"));
}

void FakeNativeWallet::copyAddress()
{
    record(QStringLiteral("copyAddress"));
}

void FakeNativeWallet::registerVoice()
{
    record(QStringLiteral("registerVoice"));
}

void FakeNativeWallet::receiveVoice(const QString &id)
{
    record(QStringLiteral("receiveVoice"), {id});
}

void FakeNativeWallet::retryVoice()
{
    record(QStringLiteral("retryVoice"));
}

void FakeNativeWallet::signManaLogin(const QString &challenge)
{
    record(QStringLiteral("signManaLogin"), {challenge});
}

bool FakeNativeWallet::copyGenesisProof()
{
    record(QStringLiteral("copyGenesisProof"));
    return value(QStringLiteral("copyConfirmed")).toBool();
}

bool FakeNativeWallet::saveGenesisProof(const QUrl &destination)
{
    record(QStringLiteral("saveGenesisProof"), {destination});
    return value(QStringLiteral("saveSucceeds")).toBool();
}

void FakeNativeWallet::signGenesisAddress(const QString &password)
{
    record(QStringLiteral("signGenesisAddress"), {password});
}

FakeNativeWallet::FakeNativeWallet(QString name, CallLog &log) : FakeController(std::move(name), log)
{
    // The filter's rows change with the rows the test sets.
    connect(this, &FakeNativeWallet::historyChanged, this, &FakeNativeWallet::chooseRows);
}

void FakeNativeWallet::chooseRows()
{
    // Read through value() and not through history(), because that getter counts its reads and the
    // count is meant for those of the pages.
    const QVariantList rows = value(QStringLiteral("history")).toList();
    // The number handed over last is the size of the whole history before filtering: with 5 rows
    // of which 2 match, it is 5. Unset choices read as filter 0 and an empty search text.
    shown.show(zarn_history::filterRows(rows, zarn_history::searchIndex(rows),
                                        value(QStringLiteral("chosenFilter")).toInt(),
                                        value(QStringLiteral("chosenSearch")).toString()),
               int(rows.size()));
}

void FakeNativeWallet::filterHistory(int filter, const QString &search)
{
    // Neither key is a property, so setValue emits nothing for them and chooseRows has to be
    // called by hand. One call after both are stored avoids a pass with the new filter and the old
    // search text.
    setValue(QStringLiteral("chosenFilter"), filter);
    setValue(QStringLiteral("chosenSearch"), search);
    chooseRows();
}

void FakeNativeWallet::copyHistoryAddress(const QString &address)
{
    record(QStringLiteral("copyHistoryAddress"), {address});
}

void FakeNativeWallet::prepare(const QString &recipient, const QString &amount, const QString &symbol,
                               const QString &message)
{
    record(QStringLiteral("prepare"), {recipient, amount, symbol, message});
}

void FakeNativeWallet::prepareWithVoice(const QString &recipient, const QString &amount, const QString &symbol,
                                        const QByteArray &data, const QString &format, const QString &message)
{
    record(QStringLiteral("prepareWithVoice"), {recipient, amount, symbol, data, format, message});
}

void FakeNativeWallet::prepareBatch(const QString &input)
{
    record(QStringLiteral("prepareBatch"), {input});
}

void FakeNativeWallet::prepareGenesisMigration()
{
    record(QStringLiteral("prepareGenesisMigration"));
}

void FakeNativeWallet::checkRecipient(const QString &address)
{
    record(QStringLiteral("checkRecipient"), {address});
}

void FakeNativeWallet::saveContact(const QString &name, const QString &address, int index)
{
    record(QStringLiteral("saveContact"), {name, address, index});
}

void FakeNativeWallet::deleteContact(int index, const QString &expectedAddress)
{
    record(QStringLiteral("deleteContact"), {index, expectedAddress});
}

void FakeNativeWallet::retryContactsStore()
{
    record(QStringLiteral("retryContactsStore"));
}

void FakeNativeWallet::checkPendingPayment()
{
    record(QStringLiteral("checkPendingPayment"));
}

void FakeNativeWallet::copyTransactionId(const QString &id)
{
    record(QStringLiteral("copyTransactionId"), {id});
}

void FakeNativeWallet::send()
{
    record(QStringLiteral("send"));
}

void FakeNativeWallet::loadStakes()
{
    record(QStringLiteral("loadStakes"));
}

void FakeNativeWallet::prepareStake(const QString &amount, int days)
{
    record(QStringLiteral("prepareStake"), {amount, days});
}

void FakeNativeWallet::prepareWithdrawal(const QString &deposit, int output)
{
    record(QStringLiteral("prepareWithdrawal"), {deposit, output});
}

void FakeNativeWallet::cancelReview()
{
    record(QStringLiteral("cancelReview"));
}

void FakeNativeWallet::refresh()
{
    record(QStringLiteral("refresh"));
}

void FakeNativeWallet::repairHistory()
{
    record(QStringLiteral("repairHistory"));
}

void FakeNativeWallet::importParish(const QUrl &source)
{
    record(QStringLiteral("importParish"), { source });
}

// An offering that is not in the table costs 0, the default of QHash::value: sermon gives 3, an
// unknown name 0.
int FakeNativeWallet::altarPrice(const QString &offering)
{
    static const QHash<QString, int> prices{
        {QStringLiteral("blessing"), 2},   {QStringLiteral("sermon"), 3}, {QStringLiteral("cleansing"), 5},
        {QStringLiteral("redemption"), 10}, {QStringLiteral("candle"), 1},
    };
    return prices.value(offering);
}

void FakeNativeWallet::prepareAltar(const QString &offering)
{
    record(QStringLiteral("prepareAltar"), {offering});
}

void FakeNativeWallet::lock()
{
    record(QStringLiteral("lock"));
    // Set before closed is emitted, so that a handler of closed already finds the wallet shut.
    // changed goes out first, and closed follows even if the wallet was not open.
    setValue(QStringLiteral("open"), false);
    // As the wallet core does once the session has ended.
    Q_EMIT closed();
}

void FakeWallet::stopVoice()
{
    record(QStringLiteral("stopVoice"));
    // No clip results from this: audioReady keeps its value, and the test sets it when a recording
    // should have succeeded.
    if (recording())
        setValue(QStringLiteral("recording"), false);
}

void FakeWallet::stopPlayback()
{
    record(QStringLiteral("stopPlayback"));
    if (receivedPlaying())
        setValue(QStringLiteral("receivedPlaying"), false);
}

void FakeWallet::clearVoice()
{
    record(QStringLiteral("clearVoice"));
    if (audioReady())
        setValue(QStringLiteral("audioReady"), false);
}

void FakeNativeWallet::clearAttachmentStatus()
{
    record(QStringLiteral("clearAttachmentStatus"));
}

// As the wallet core: a running action's line and a prepared payment's stay.
void FakeNativeWallet::dismissStatus()
{
    record(QStringLiteral("dismissStatus"));
    // A payment counts as prepared when review has an id that is not empty. An unset review is an
    // empty map, so it does not hold the line back.
    if (!busy() && review().value(QStringLiteral("id")).toString().isEmpty() && !status().isEmpty())
        setValue(QStringLiteral("status"), QString());
}

void FakeWallet::startVoice()
{
    record(QStringLiteral("startVoice"));
}

void FakeWallet::playVoice()
{
    record(QStringLiteral("playVoice"));
}

void FakeWallet::importMp3(const QUrl &source)
{
    record(QStringLiteral("importMp3"), {source});
}

QString FakeMobileTools::qrImage(const QString &address)
{
    static const QRegularExpression shape(
        QStringLiteral("\\A[1-9A-HJ-NP-Za-km-z]{95}(?:[1-9A-HJ-NP-Za-km-z]{11})?\\z"));
    if (!shape.match(address).hasMatch())
        return {};
    // A blank picture, the same for any accepted address: a page can load it, but a test cannot
    // tell two addresses apart by it.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

void FakeMobileTools::showQr(const QString &address)
{
    record(QStringLiteral("showQr"), {address});
}

void FakeMobileTools::unlock()
{
    record(QStringLiteral("unlock"));
}

void FakeMobileTools::passwordUnlock(const QString &password)
{
    record(QStringLiteral("passwordUnlock"), {password});
}

void FakeMobileTools::scan()
{
    record(QStringLiteral("scan"));
}

void FakeMobileTools::scanFile(const QUrl &file)
{
    record(QStringLiteral("scanFile"), {file});
    // The reader's verdict, set by the test as "scanResult": reported at once,
    // as the real reading does.
    setValue(QStringLiteral("status"), value(QStringLiteral("scanResult")));
}

void FakeMobileTools::chooseSound()
{
    record(QStringLiteral("chooseSound"));
}

void FakeMobileTools::useBuiltInSound(bool zarn)
{
    record(QStringLiteral("useBuiltInSound"), {zarn});
}

void FakeMobileTools::testNotification()
{
    record(QStringLiteral("testNotification"));
}

void FakeMobileTools::notificationSettings()
{
    record(QStringLiteral("notificationSettings"));
}

void FakeMobileTools::openBioSettings()
{
    record(QStringLiteral("openBioSettings"));
}

void FakeMobileTools::cancelBioSetup()
{
    record(QStringLiteral("cancelBioSetup"));
}

void FakeMobileTools::setDesktopSound(const QUrl &file)
{
    record(QStringLiteral("setDesktopSound"), {file});
}

void FakeMobileTools::enableBio(const QString &password)
{
    record(QStringLiteral("enableBio"), {password});
}

void FakeMobileTools::disableBio(const QString &password)
{
    record(QStringLiteral("disableBio"), {password});
}

void FakeMobileTools::writeCard(const QString &password, const QString &phrase)
{
    record(QStringLiteral("writeCard"), {password, phrase});
}

void FakeMobileTools::readCard(const QString &password, const QString &phrase)
{
    record(QStringLiteral("readCard"), {password, phrase});
}

void FakeDesktopStartup::setEnabled(bool on)
{
    record(QStringLiteral("setEnabled"), {on});
    // changed is also the notify signal of enabled, so setting the error makes bindings read the
    // unchanged switch again.
    if (value(QStringLiteral("refuses")).toBool()) {
        setValue(QStringLiteral("error"), QStringLiteral("Nastavení spuštění se systémem se nepodařilo uložit."));
        return;
    }
    setValue(QStringLiteral("enabled"), on);
}

void FakeWalletUpdates::checkNow()
{
    record(QStringLiteral("checkNow"));
}

void FakeWalletUpdates::openDownload()
{
    record(QStringLiteral("openDownload"));
}

void FakeWalletUpdates::downloadUpdate()
{
    record(QStringLiteral("downloadUpdate"));
}

void FakeWalletUpdates::installUpdate()
{
    record(QStringLiteral("installUpdate"));
}

void FakeWalletBooks::add(const QString &mode, const QString &password, const QString &words, const QUrl &backup)
{
    record(QStringLiteral("add"), {mode, password, words, backup});
}

void FakeWalletBooks::select(const QString &id)
{
    record(QStringLiteral("select"), {id});
}

QVariantMap FakeBibleReader::edition(const QString &language) const
{
    // A missing setting and a missing language both fall through the nested lookups as an empty
    // map.
    return value(QStringLiteral("editions")).toMap().value(language).toMap();
}

QPoint FakeBibleReader::savedPlace() const
{
    // The point is used as a pair, x for the book and y for the chapter. Before anything is
    // remembered the place is book 1, chapter 0.
    return value(QStringLiteral("savedPlace"), QPoint(1, 0)).toPoint();
}

void FakeBibleReader::remember(int book, int chapter)
{
    record(QStringLiteral("remember"), {book, chapter});
    setValue(QStringLiteral("savedPlace"), QPoint(book, chapter));
}

FakePreferences::FakePreferences(QString name, CallLog &log)
    : FakeController(std::move(name), log)
{
    // As the program does: numbers follow the interface language.
    QLocale::setDefault(QLocale(current));
}

FakePreferences::~FakePreferences()
{
    // The set outlives the test's application object.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(&translator);
}

// From en to de this takes out the English translator, loads German into the same object, installs
// it and sets the default locale. The engine is retranslated after that, because its bindings
// fetch their texts at that moment, and languageChanged comes last, when the new texts are in
// place.
void FakePreferences::setLanguage(const QString &language)
{
    if (language == current)
        return;
    if (language != QLatin1String("cs") && language != QLatin1String("en") && language != QLatin1String("de"))
        return;
    QCoreApplication::removeTranslator(&translator);
    // Czech is the language of the source texts and needs no translator. If loading fails the
    // language changes all the same, and the texts stay Czech.
    if (language != QLatin1String("cs") && translator.load(QStringLiteral(":/i18n/zarn_") + language))
        QCoreApplication::installTranslator(&translator);
    current = language;
    QLocale::setDefault(QLocale(language));
    if (engine) {
        engine->setUiLanguage(language);
        engine->retranslate();
    }
    Q_EMIT languageChanged();
}

void FakePreferences::clearFake()
{
    FakeController::clearFake();
    // After a test in English this retranslates and emits languageChanged; if Czech is current
    // already, setLanguage returns at once.
    setLanguage(QStringLiteral("cs"));
}

QString FakePreferences::readAmountVisibility(const QString &walletAddress)
{
    record(QStringLiteral("readAmountVisibility"), {walletAddress});
    // An address without a stored choice gives an empty text too, so the caller cannot tell it
    // from an empty address.
    return walletAddress.isEmpty() ? QString() : value(QStringLiteral("amountVisibility/") + walletAddress).toString();
}

bool FakePreferences::writeAmountVisibility(const QString &walletAddress, const QString &choice)
{
    record(QStringLiteral("writeAmountVisibility"), {walletAddress, choice});
    if (walletAddress.isEmpty()
        || (!choice.isEmpty() && choice != QLatin1String("private") && choice != QLatin1String("public")))
        return false;
    const bool fails = value(QStringLiteral("amountVisibilityFails"), false).toBool();
    if (!fails)
        setValue(QStringLiteral("amountVisibility/") + walletAddress, choice);
    // Emitted after a failed write as well, so that pages can go back to the stored choice. The
    // key written above is no property, so setValue has not signalled the change.
    Q_EMIT amountVisibilityChanged();
    return !fails;
}

bool FakePqSetup::beginPicker()
{
    record(QStringLiteral("beginPicker"));
    if (!unlocked() || (stage() != 1 && stage() != 2))
        return false;
    setValue(QStringLiteral("waitingForPicker"), true);
    return true;
}

void FakePqSetup::finishPicker()
{
    record(QStringLiteral("finishPicker"));
    if (waitingForPicker())
        setValue(QStringLiteral("waitingForPicker"), false);
}

void FakePqSetup::reset()
{
    record(QStringLiteral("reset"));
    setValue(QStringLiteral("waitingForPicker"), false);
    setValue(QStringLiteral("recoveryCode"), QString());
    setValue(QStringLiteral("error"), QString());
    // With backupState 1 the setup starts at stage 2, ready for restore; with any other state it
    // starts at 0.
    setValue(QStringLiteral("stage"), backupState() == 1 ? 2 : 0);
}

void FakePqSetup::generate()
{
    record(QStringLiteral("generate"));
    if (!unlocked() || stage() != 0 || backupState() != 0)
        return;
    // Set before the stage, so that a handler reacting to stage 1 finds the code.
    setValue(QStringLiteral("recoveryCode"),
             QStringLiteral("0123abcd-0123abcd-0123abcd-0123abcd-0123abcd-0123abcd-0123abcd-0123abcd-0a1b2c"));
    setValue(QStringLiteral("stage"), 1);
}

bool FakePqSetup::save(const QUrl &url)
{
    record(QStringLiteral("save"), {url});
    if (!unlocked() || stage() != 1)
        return false;
    if (!value(QStringLiteral("saveResult"), true).toBool()) {
        const QString failure = value(QStringLiteral("saveError"), QStringLiteral("save")).toString();
        // This failure moves on as a success does but leaves backupState and savedFile alone. With
        // backupState still 0, a later reset goes back to stage 0 and not to 2.
        if (failure == QLatin1String("saved-persist")) {
            setValue(QStringLiteral("recoveryCode"), QString());
            setValue(QStringLiteral("stage"), 2);
        }
        setValue(QStringLiteral("error"), failure);
        return false;
    }
    setValue(QStringLiteral("recoveryCode"), QString());
    // A file URL is kept as a local path; one with another scheme, such as content on Android, by
    // its path part.
    setValue(QStringLiteral("savedFile"), url.isLocalFile() ? url.toLocalFile() : url.path());
    setValue(QStringLiteral("backupState"), 1);
    setValue(QStringLiteral("error"), QString());
    setValue(QStringLiteral("stage"), 2);
    return true;
}

void FakePqSetup::beginRestore()
{
    record(QStringLiteral("beginRestore"));
    if (!unlocked() || stage() != 0 || backupState() == 3)
        return;
    setValue(QStringLiteral("error"), QString());
    setValue(QStringLiteral("stage"), 2);
}

bool FakePqSetup::restore(const QUrl &url, const QString &recoveryCode)
{
    record(QStringLiteral("restore"), {url, recoveryCode});
    if (!unlocked() || stage() != 2)
        return false;
    if (!value(QStringLiteral("restoreResult"), true).toBool()) {
        setValue(QStringLiteral("error"), value(QStringLiteral("restoreError"), QStringLiteral("restore")).toString());
        return false;
    }
    setValue(QStringLiteral("backupState"), 2);
    // A fixed owner of 64 letters, so that tests have a known value. It is written before the
    // stage, as backupState is, so that handlers reacting to stage 3 find both.
    setValue(QStringLiteral("owner"), QString(64, QLatin1Char('c')));
    setValue(QStringLiteral("error"), QString());
    setValue(QStringLiteral("stage"), 3);
    return true;
}

FakeControl::FakeControl(FakeSet &set)
    : fakes(set)
{
}

void FakeControl::reset()
{
    for (const auto &[name, fake] : fakes.controllers())
        fake->clearFake();
    // Cleared after the fakes, because a switch back to Czech emits signals, and a call that a
    // page makes in response would otherwise stay in the log.
    fakes.log.calls.clear();
    fakes.log.arguments.clear();
}

void FakeWalletAds::setEnabled(bool on)
{
    record(QStringLiteral("setEnabled"), {on});
    setValue(QStringLiteral("enabled"), on);
}

void FakeWalletAds::setWhileLocked(bool on)
{
    record(QStringLiteral("setWhileLocked"), {on});
    setValue(QStringLiteral("whileLocked"), on);
}

bool FakeWalletAds::save(const QString &minimum, int limit, const QString &country, const QString &region)
{
    record(QStringLiteral("save"), {minimum, limit, country, region});
    return value(QStringLiteral("saveResult"), true).toBool();
}

void FakeWalletAds::refresh()
{
    record(QStringLiteral("refresh"));
}

void FakeWalletAds::openAd()
{
    record(QStringLiteral("openAd"));
}

void FakeWalletAds::dismissAd()
{
    record(QStringLiteral("dismissAd"));
}

void FakeConfessional::setVisible(bool visible)
{
    record(QStringLiteral("setVisible"), {visible});
}

void FakeConfessional::join(const QString &code)
{
    record(QStringLiteral("join"), {code});
}

void FakeConfessional::leave()
{
    record(QStringLiteral("leave"));
}

void FakeConfessional::send(const QString &text)
{
    record(QStringLiteral("send"), {text});
}

void FakeConfessional::report(qlonglong id)
{
    record(QStringLiteral("report"), {id});
}

void FakeControl::set(const QString &controller, const QString &member, const QVariant &value)
{
    // The name is that of the context property, such as nativeWallet. A misspelt one changes
    // nothing apart from the warning.
    if (FakeController *fake = fakes.controller(controller))
        fake->setValue(member, value);
    else
        qWarning("No fake controller named %s", qPrintable(controller));
}

QStringList FakeControl::calls() const
{
    return fakes.log.calls;
}

QVariantList FakeControl::argumentsOf(const QString &call) const
{
    // Names and arguments are appended in pairs, so one index serves both lists. If access was
    // called at positions 1 and 4, this finds 4 and with it the later arguments.
    const qsizetype index = fakes.log.calls.lastIndexOf(call);
    return index < 0 ? QVariantList() : fakes.log.arguments.at(index);
}

int FakeControl::reads(const QString &controller, const QString &member) const
{
    const FakeController *fake = fakes.controller(controller);
    // A member that is not counted gives 0 as well, however often it is read; here history of
    // nativeWallet is the counted one.
    return fake ? fake->readsOf(member) : 0;
}

void FakeControl::clearCalls()
{
    fakes.log.calls.clear();
    fakes.log.arguments.clear();
}

// The control receives a reference to a set whose map is still empty. That is enough, because it
// looks the fakes up when a test calls it.
FakeSet::FakeSet()
    : control(std::make_unique<FakeControl>(*this))
{
    // Ownership moves into the map. emplace keeps the first entry of a name, so a second fake
    // under the same name would be dropped.
    const auto add = [this](std::unique_ptr<FakeController> fake, const QString &name) {
        fakes.emplace(name, std::move(fake));
    };
    const auto unused = [this, &add](const char *name) {
        const QString key = QString::fromLatin1(name);
        add(std::make_unique<FakeUnused>(key, log), key);
    };
    // The name is given twice, as log prefix and as context name. They must agree, because tests
    // look calls up under the name by which the pages know the controller.
    add(std::make_unique<FakeNativeWallet>(QStringLiteral("nativeWallet"), log), QStringLiteral("nativeWallet"));
    add(std::make_unique<FakeWallet>(QStringLiteral("wallet"), log), QStringLiteral("wallet"));
    auto ownPreferences = std::make_unique<FakePreferences>(QStringLiteral("preferences"), log);
    // Taken before the move and with the full type: the map holds base pointers, and publish needs
    // setEngine. Moving the unique_ptr does not move the object.
    preferences = ownPreferences.get();
    add(std::move(ownPreferences), QStringLiteral("preferences"));
    add(std::make_unique<FakeNodeHost>(QStringLiteral("zarnNodeHost"), log), QStringLiteral("zarnNodeHost"));
    add(std::make_unique<FakeDesktopStartup>(QStringLiteral("desktopStartup"), log), QStringLiteral("desktopStartup"));
    add(std::make_unique<FakeWalletUpdates>(QStringLiteral("walletUpdates"), log), QStringLiteral("walletUpdates"));
    add(std::make_unique<FakeMobileTools>(QStringLiteral("mobile"), log), QStringLiteral("mobile"));
    add(std::make_unique<FakeMining>(QStringLiteral("mining"), log), QStringLiteral("mining"));
    add(std::make_unique<FakeConfessional>(QStringLiteral("confessional"), log), QStringLiteral("confessional"));
    add(std::make_unique<FakeWalletBooks>(QStringLiteral("walletBooks"), log), QStringLiteral("walletBooks"));
    add(std::make_unique<FakePqSetup>(QStringLiteral("pqSetup"), log), QStringLiteral("pqSetup"));
    add(std::make_unique<FakeBibleReader>(QStringLiteral("bibleReader"), log), QStringLiteral("bibleReader"));
    unused("devnet");
    add(std::make_unique<FakeWalletAds>(QStringLiteral("walletAds"), log), QStringLiteral("walletAds"));
}

FakeSet::~FakeSet() = default;

// The context takes no ownership of these objects, so the set must live as long as the engine uses
// them. The map holds fourteen fakes, pqStatusBadge is the fifteenth name, and fakes comes on top.
void FakeSet::publish(QQmlEngine *engine)
{
    // Without the engine a language switch would install the translator but leave the texts
    // already on the pages as they are.
    preferences->setEngine(engine);
    QQmlContext *context = engine->rootContext();
    for (const auto &[name, fake] : fakes)
        context->setContextProperty(name, fake.get());
    // A typed null pointer, so that QML finds the name with the value null; an unset name would be
    // a reference error.
    context->setContextProperty(QStringLiteral("pqStatusBadge"), QVariant::fromValue<QObject *>(nullptr));
    context->setContextProperty(QStringLiteral("fakes"), control.get());
}

FakeController *FakeSet::controller(const QString &name) const
{
    const auto found = fakes.find(name);
    return found == fakes.end() ? nullptr : found->second.get();
}

} // namespace zarn_qmltest
