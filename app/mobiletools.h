#pragma once

#include "common/statustext.h"
#include "paymentnotifier.h"

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <map>

class NativeWallet;
class NoticeSound;
class QThreadPool;
class WalletBooks;

// Device services: payment notices with their sound, the incoming-payment
// notifier, address QR images and decoding, the lock flag, and the desktop
// answers of the services that exist only on Android. Both builds share this
// meta-object interface, so the pages need no build-specific code.
class MobileTools : public QObject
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
    Q_PROPERTY(QString status READ statusText WRITE setStatusText NOTIFY changed)
public:
    MobileTools(NativeWallet &wallet, WalletBooks &books);
    ~MobileTools() override;

    bool android() const { return false; }
    bool alerts() const;
    void setAlerts(bool on);
    bool sound() const;
    void setSound(bool on);
    // A user-chosen sound file is stored.
    bool customSound() const;
    bool bundledSound() const { return !customSound(); }
    bool notificationsAllowed() const { return true; }
    // 12: the platform's code for missing biometric hardware (0 available,
    // 11 nothing enrolled).
    int biometricState() const { return 12; }
    bool enrolled() const { return false; }
    bool nfc() const { return false; }
    bool locked() const { return lockedFlag; }

    // Android only: pick the notification sound in the system.
    Q_INVOKABLE void chooseSound();
    // Forgets a chosen sound file; the argument matters only on Android.
    Q_INVOKABLE void useBuiltInSound(bool zarn);
    Q_INVOKABLE void testNotification();
    // Android only: the system's notification settings.
    Q_INVOKABLE void notificationSettings();
    // Android only: the system's biometric settings.
    Q_INVOKABLE void openBioSettings();
    Q_INVOKABLE void cancelBioSetup();
    // The address as a QR code in a PNG data URL, or the empty text.
    Q_INVOKABLE QString qrImage(const QString &address);
    // Android only: show the address QR code full screen.
    Q_INVOKABLE void showQr(const QString &address);
    // Android only: the camera scan.
    Q_INVOKABLE void scan();
    // Reads the address from the QR code in a chosen image and hands it on by
    // scanned(); nothing happens while no wallet is open.
    Q_INVOKABLE void scanFile(const QUrl &file);
    // Stores a local audio file (wav, mp3, ogg, flac or m4a, 1 byte to
    // 20 MiB) as the notification sound.
    Q_INVOKABLE void setDesktopSound(const QUrl &file);
    // Android only: biometric unlock.
    Q_INVOKABLE void enableBio(const QString &password);
    Q_INVOKABLE void disableBio(const QString &password);
    Q_INVOKABLE void unlock();
    // Lifts the lock when the wallet password matches; otherwise, also while
    // nothing is locked, reports the mismatch.
    Q_INVOKABLE void passwordUnlock(const QString &password);
    // Android only: NFC card backup and restore.
    Q_INVOKABLE void writeCard(const QString &password, const QString &phrase);
    Q_INVOKABLE void readCard(const QString &password, const QString &phrase);

    QString statusText() const { return status.toString(); }
    // A text written from outside is shown as given.
    void setStatusText(const QString &text);
    // tr() that keeps the text as its source, to be translated whenever it is read.
    static StatusText trStatus(const char *source) { return StatusText(staticMetaObject.className(), source); }
    // Sets the status and emits changed(), even when the text is the same.
    void report(const StatusText &text);
    // Overwrites the held card-restore password and forgets it.
    void clearRestore();
    // Shows a payment notice and plays the notification sound, as the
    // settings allow.
    void desktopNotice(const QString &text);
    // The incoming-payment notifier, run on every history load of the wallet.
    void history();
    // The Android platform layer's results; `book` addresses a wallet book
    // and events for another book are dropped. Nothing calls it on the
    // desktop.
    void receive(const QString &kind, const QString &book, QString value);

Q_SIGNALS:
    void changed();
    void scanned(const QString &address);
    void downloadFinished(bool ok, const QString &version);
    void paymentNotice(const QString &message);

private:
    void reportSoundFailure();
    // The sound player, from its module opened for the first sound: the
    // media backend and the sound server connection cost the start of the
    // program time and memory, and most runs never play a notice. Null
    // while the module is missing.
    NoticeSound *noticeSound();
    // Whether the QR module is there; says so in the status when it is not.
    bool qrModuleReady();
    // What the settings hold for the notifier of the wallet group `group`.
    zarn_notice::Memory readNoticeMemory(const QString &group) const;
    // Takes what a history load changed into `memory` and has it written.
    void storeNoticeMemory(const QString &group, zarn_notice::Memory &memory, const zarn_notice::Outcome &outcome);

    NativeWallet &wallet;
    WalletBooks &books;
    StatusText status;
    QString restorePassword;
    QSettings settings;
    bool lockedFlag = false;
    QByteArray pendingBioData;
    QString bioPassword;
    NoticeSound *soundPlayer = nullptr; // a child of this object
    // What the notifier remembers of each wallet group: read from the
    // settings at the group's first history load, kept here since, and each
    // change written to the settings file by `noticeStore` (a child of this
    // object, one thread, so the writes keep their order).
    std::map<QString, zarn_notice::Memory> noticeMemory;
    QThreadPool *noticeStore;
};
