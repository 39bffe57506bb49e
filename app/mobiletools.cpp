/*
 * Turns wallet events into what the user sees and hears: each history load is compared with a
 * remembered record of payments, and new ones become a notice signal and a sound. The preferences
 * are read from the settings at each use, while the record per wallet is kept in memory and
 * written out behind it by a worker thread. Messages for the user go through one status text,
 * whose change signal also makes the pages read the other properties again. QR codes and sound
 * come from separate modules, and a missing one ends in a status message.
 */
#include "mobiletools.h"

#include "addressqr.h"
#include "common/languagenotice.h"
#include "common/programmodule.h"
#include "common/secrets.h"
#include "nativewallet.h"
#include "noticesound.h"
#include "paymentnotifier.h"
#include "settingsfile.h"
#include "tamramount.h"
#include "walletbooks.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QThreadPool>

#include <limits>

namespace {

const QString alertsKey = QStringLiteral("desktop/alerts");
const QString soundKey = QStringLiteral("desktop/sound");
const QString soundFileKey = QStringLiteral("desktop/soundFile");

const QUrl builtInSound(QStringLiteral("qrc:/zarn-sounds/zarn_payment.wav"));

// 20 * 1024 * 1024 bytes; a file of exactly this size is still accepted.
constexpr qint64 maxSoundFileBytes = 20971520;

// A chosen sound is stored only when it names a local regular file of an
// audio type the player handles; the content is the player's to judge.
bool acceptedSoundFile(const QUrl &file)
{
    static const QStringList suffixes { QStringLiteral("wav"),
        QStringLiteral("mp3"),
        QStringLiteral("ogg"),
        QStringLiteral("flac"),
        QStringLiteral("m4a") };
    // A URL that is not a local file becomes an empty path, for which isFile() is false, so web
    // addresses are rejected by the same test.
    const QFileInfo info(file.isLocalFile() ? file.toLocalFile() : QString());
    return info.isFile() && info.size() >= 1 && info.size() <= maxSoundFileBytes
        && suffixes.contains(info.suffix().toLower());
}

} // namespace

MobileTools::MobileTools(NativeWallet &wallet, WalletBooks &books)
    : wallet(wallet), books(books), noticeStore(new QThreadPool(this))
{
    noticeStore->setObjectName(QStringLiteral("noticeStore"));
    noticeStore->setMaxThreadCount(1);
    zarn_app::restrictSettingsFile(settings.fileName());
    // Status texts are translated when read, so after a language switch the signal alone brings
    // the pages the new wording.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &MobileTools::changed);
    connect(&wallet, &NativeWallet::closed, this, [this] {
        // Tests the member instead of calling noticeSound(), which would open the sound module
        // just to stop nothing.
        if (soundPlayer)
            soundPlayer->stop();
        report(StatusText());
    });
    connect(&wallet, &NativeWallet::historyLoaded, this, &MobileTools::history);
}

MobileTools::~MobileTools()
{
    // The members' own destructors would free the secrets without overwriting them.
    clearRestore();
    cancelBioSetup();
}

bool MobileTools::alerts() const
{
    // An unset key counts as on, so payments are announced until the user turns that off.
    return settings.value(alertsKey, true).toBool();
}

void MobileTools::setAlerts(bool on)
{
    settings.setValue(alertsKey, on);
    Q_EMIT changed();
}

bool MobileTools::sound() const
{
    return settings.value(soundKey, true).toBool();
}

void MobileTools::setSound(bool on)
{
    settings.setValue(soundKey, on);
    if (!on && soundPlayer)
        soundPlayer->stop();
    Q_EMIT changed();
}

bool MobileTools::customSound() const
{
    // Reads only the setting, so this stays true for a file that has since disappeared;
    // desktopNotice() looks at the disk.
    return !settings.value(soundFileKey).toUrl().isEmpty();
}

void MobileTools::chooseSound()
{ }

void MobileTools::useBuiltInSound(bool)
{
    settings.remove(soundFileKey);
    // The changed() sent by report() also tells the pages that customSound and bundledSound have
    // flipped.
    report(StatusText());
}

void MobileTools::testNotification()
{
    // Takes the path of a real payment, so with alerts off the test shows nothing, and with sound
    // off it is silent.
    desktopNotice(tr("ZARN: zkušební oznámení platby"));
}

void MobileTools::notificationSettings()
{ }

void MobileTools::openBioSettings()
{ }

void MobileTools::cancelBioSetup()
{
    zarn_secrets::wipe(bioPassword);
    zarn_secrets::wipe(pendingBioData);
}

bool MobileTools::qrModuleReady()
{
    if (zarn_qr::available())
        return true;
    report(trStatus("QR kód nejde zobrazit ani přečíst: vedle programu chybí jeho modul QR kódů."));
    return false;
}

QString MobileTools::qrImage(const QString &address)
{
    if (!qrModuleReady())
        return {};
    const QImage image = zarn_qr::encode(address);
    if (image.isNull())
        return {};
    QByteArray png;
    // The PNG is written to memory and embedded in the URL, so no temporary image file is needed.
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return QLatin1String("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

void MobileTools::showQr(const QString &)
{ }

void MobileTools::scan()
{ }

void MobileTools::scanFile(const QUrl &file)
{
    if (!wallet.isOpen())
        return;
    if (!qrModuleReady())
        return;
    const QString address = zarn_qr::decodeFile(file);
    if (address.isEmpty()) {
        report(trStatus("Obrázek neobsahuje jediný čitelný QR kód adresy ZARN."));
        return;
    }
    // Cleared before the signal, so that a status set by a directly connected handler of scanned()
    // is not wiped again.
    report(StatusText());
    Q_EMIT scanned(address);
}

void MobileTools::setDesktopSound(const QUrl &file)
{
    if (!acceptedSoundFile(file)) {
        report(trStatus("Zvol podporovaný místní zvukový soubor do 20 MB."));
        return;
    }
    // Only the URL is stored, not the audio, so the file has to stay where it is. A rejected file
    // leaves the earlier choice in place.
    settings.setValue(soundFileKey, file);
    report(StatusText());
}

void MobileTools::enableBio(const QString &)
{ }

void MobileTools::disableBio(const QString &)
{ }

void MobileTools::unlock()
{ }

void MobileTools::passwordUnlock(const QString &password)
{
    if (lockedFlag && wallet.matchesPassword(password)) {
        lockedFlag = false;
        report(StatusText());
        return;
    }
    report(trStatus("Heslo peněženky nesouhlasí."));
}

void MobileTools::writeCard(const QString &, const QString &)
{ }

void MobileTools::readCard(const QString &, const QString &)
{ }

void MobileTools::report(const StatusText &text)
{
    status = text;
    Q_EMIT changed();
}

void MobileTools::setStatusText(const QString &text)
{
    const StatusText given = StatusText::verbatim(text);
    // Without this test, a page that writes back the status it reads could keep triggering itself.
    // report() has no such test because its callers also use its signal to announce other changes.
    if (given == status)
        return;
    status = given;
    Q_EMIT changed();
}

void MobileTools::reportSoundFailure()
{
    report(trStatus("Vybraný zvuk oznámení se nepodařilo přehrát."));
}

void MobileTools::clearRestore()
{
    zarn_secrets::wipe(restorePassword);
}

void MobileTools::desktopNotice(const QString &text)
{
    if (!alerts())
        return;
    // Sent before any sound is tried, so a missing module or output device cannot hold back the
    // visible notice.
    Q_EMIT paymentNotice(text);
    if (!sound())
        return;
    NoticeSound *player = noticeSound();
    if (!player) {
        report(trStatus("Zvuk oznámení nejde přehrát: vedle programu chybí jeho zvukový modul."));
        return;
    }
    // A chosen file that has gone since falls back to the built-in sound.
    const QUrl chosen = settings.value(soundFileKey).toUrl();
    const bool present = chosen.isLocalFile() && QFileInfo(chosen.toLocalFile()).isFile();
    // False means there is no output device. Errors found later, while the file is loaded or
    // played, arrive through the callback set in noticeSound() and end in the same message.
    if (!player->play(present ? chosen : builtInSound))
        reportSoundFailure();
}

NoticeSound *MobileTools::noticeSound()
{
    if (soundPlayer)
        return soundPlayer;
    auto *module = zarn_module::interface<NoticeSound::Module>(QStringLiteral("zarnnoticesound"));
    // The callback may hold this, because the player is a child and goes with it. A missing module
    // is not remembered, so the next notice asks for it again.
    if (module)
        soundPlayer = module->create(this, [this] { reportSoundFailure(); });
    return soundPlayer;
}

zarn_notice::Memory MobileTools::readNoticeMemory(const QString &group) const
{
    zarn_notice::Memory memory;
    // The -1 marks a wallet not seen before: notice() takes a negative start as a first run, which
    // records payments but announces none.
    memory.from = settings.value(group + QStringLiteral("from"), -1).toLongLong();
    const QString watermarkKey = group + QStringLiteral("watermark");
    // A missing watermark stays unset instead of becoming 0, since notice() treats its absence as
    // a first run too.
    if (settings.contains(watermarkKey))
        memory.watermark = settings.value(watermarkKey).toLongLong();
    memory.ids = settings.value(group + QStringLiteral("ids")).toStringList();
    return memory;
}

void MobileTools::storeNoticeMemory(const QString &group, zarn_notice::Memory &memory,
                                    const zarn_notice::Outcome &outcome)
{
    // Every sync pass loads the history, and only what changed is written.
    // A new payment changes the ids, up to 512 of them, and the settings
    // file is written whole (and flushed to the disk): on the window's
    // thread that was a stall with every payment that came.
    QVariantMap changes;
    // The memory is updated at once, not when the write lands, so a history load that comes before
    // the worker is done does not announce the same payment again.
    if (outcome.ids != memory.ids) {
        memory.ids = outcome.ids;
        changes.insert(group + QStringLiteral("ids"), outcome.ids);
    }
    if (outcome.from) {
        memory.from = *outcome.from;
        changes.insert(group + QStringLiteral("from"), *outcome.from);
    }
    // An unset watermark is unequal to every number, so the first run always writes one.
    if (memory.watermark != outcome.watermark) {
        memory.watermark = outcome.watermark;
        changes.insert(group + QStringLiteral("watermark"), outcome.watermark);
    }
    if (changes.isEmpty())
        return;
    // The changes are captured by copy: the task may run after this function has returned, and it
    // touches no member, so it needs no lock.
    noticeStore->start([changes] {
        // Settings objects of their own on each thread may share a file.
        QSettings store;
        for (auto change = changes.cbegin(); change != changes.cend(); ++change)
            store.setValue(change.key(), change.value());
        store.sync();
    });
}

void MobileTools::history()
{
    // Without an address there is no wallet to file the record under; all such loads would share
    // the group of the empty text.
    const QString address = wallet.property("address").toString();
    if (address.isEmpty())
        return;
    const QString group = zarn_notice::receiptGroup(address, android());
    auto remembered = noticeMemory.find(group);
    if (remembered == noticeMemory.end())
        remembered = noticeMemory.emplace(group, readNoticeMemory(group)).first;
    zarn_notice::Memory &memory = remembered->second;
    // With alerts off, new payments are still recorded but not counted, so turning alerts on later
    // does not announce them belatedly.
    const zarn_notice::Outcome outcome
        = zarn_notice::notice(memory, wallet.historyRows(), QDateTime::currentSecsSinceEpoch(), alerts());
    // Stored before the early return, because a first run announces nothing but must still save
    // its start and watermark.
    storeNoticeMemory(group, memory, outcome);
    if (outcome.announce <= 0)
        return;
    // One amount as the history shows it, or the count and the sum: a new
    // wallet's first mined blocks arrive by the dozen. A payment whose
    // amount is not known leaves the notice without amounts rather than
    // with a wrong sum.
    qint64 total = 0;
    bool known = true;
    for (const QString &text : outcome.amounts) {
        const qint64 atoms = zarn_amount::parseAmount(text);
        // Compares with the room left, since adding first could overflow. For amounts of 5, 0 and
        // 7 atoms the total stops at 5: the 0 makes known false, it stays false, and the notice
        // goes out without amounts.
        known = known && atoms > 0 && atoms <= std::numeric_limits<qint64>::max() - total;
        if (known)
            total += atoms;
    }
    if (!known)
        desktopNotice(tr("ZARN: nová příchozí platba"));
    else if (outcome.announce == 1)
        desktopNotice(tr("ZARN: příchozí platba %1 ZARN").arg(outcome.amounts.constFirst()));
    else
        desktopNotice(tr("ZARN: příchozí platby (%1) · celkem %2 ZARN")
                          .arg(outcome.announce)
                          .arg(zarn_amount::shownAmount(total)));
}

void MobileTools::receive(const QString &kind, const QString &book, QString value)
{
    // An event with an empty book is let through whichever book is active. The value of a dropped
    // one may be a password or a seed, so it is wiped first.
    if (!book.isEmpty() && book != books.activeId()) {
        zarn_secrets::wipe(value);
        return;
    }
    if (kind == QLatin1String("settings")) {
        report(StatusText());
    } else if (kind == QLatin1String("bioEnabled")) {
        report(trStatus("Biometrické odemykání je zapnuté."));
    } else if (kind == QLatin1String("scan")) {
        Q_EMIT scanned(value);
    } else if (kind == QLatin1String("unlock")) {
        // An open wallet only has its lock lifted, while a closed one is opened with the password.
        // If there is no wallet, or one of the two flags is set, the password is wiped unused.
        if (wallet.isOpen())
            passwordUnlock(value);
        else if (wallet.exists() && !wallet.busyFlagSet() && !wallet.genesisSigningSet())
            wallet.access(value, QString());
        zarn_secrets::wipe(value);
    } else if (kind == QLatin1String("restore")) {
        // Needs the held password and no lock. The password is cleared afterwards in either case,
        // so it serves one attempt at most.
        if (!restorePassword.isEmpty() && !lockedFlag)
            books.add(QStringLiteral("seed"), restorePassword, value, QUrl());
        clearRestore();
        zarn_secrets::wipe(value);
        report(books.statusLine());
    } else if (kind == QLatin1String("end")) {
        clearRestore();
    } else if (kind == QLatin1String("written")) {
        report(trStatus("Zálohu jsem z karty znovu načetla a ověřila."));
    } else if (kind == QLatin1String("updateReady")) {
        Q_EMIT downloadFinished(true, value);
    } else if (kind == QLatin1String("updateFailed")) {
        Q_EMIT downloadFinished(false, value);
    } else if (kind == QLatin1String("status")) {
        report(StatusText::verbatim(value));
    }
}
