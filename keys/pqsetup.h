#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>

// The post-quantum protection of the open wallet: a new ML-DSA-65 identity,
// its encrypted backup file with a separate recovery code, and the proof that
// a saved file and its code still open the key. Only the owner ids of a saved
// and of a verified backup are kept, per wallet, in the settings; the private
// key and the recovery secret never outlive the call that uses them.
//
// The wizard drives it: reset; generate, beginPicker, finishPicker, save; or
// beginRestore, beginPicker, finishPicker, restore; reset again. A call whose
// precondition does not hold changes nothing and emits nothing.
class PqSetup : public QObject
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
    // The local path of the file the last save wrote, until the next reset.
    Q_PROPERTY(QString savedFile READ savedFile NOTIFY changed)
public:
    enum Stage { StageStart = 0, StageGenerated = 1, StageRestore = 2, StageVerified = 3 };
    enum BackupState {
        BackupNoSession = -1,
        BackupNone = 0,
        BackupSaved = 1,
        BackupVerified = 2,
        BackupUnverifiable = 3
    };

    explicit PqSetup(QObject *parent = nullptr);
    ~PqSetup() override;

    bool available() const;
    bool unlocked() const;
    bool waitingForPicker() const { return picking; }
    QString owner() const;
    int backupState() const;
    QString recoveryCode() const { return code; }
    int stage() const { return currentStage; }
    QString error() const { return errorCode; }
    QString savedFile() const { return savedPath; }

    Q_INVOKABLE bool beginPicker();
    Q_INVOKABLE void finishPicker();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void generate();
    Q_INVOKABLE bool save(const QUrl &url);
    // Where the save dialog starts: a free name in the user's documents
    // folder (made when missing), else in the home folder.
    Q_INVOKABLE QUrl proposedBackup() const;
    Q_INVOKABLE void beginRestore();
    Q_INVOKABLE bool restore(const QUrl &url, const QString &recoveryCode);

    // The open wallet's address (empty when none) and the application lock.
    // Another wallet starts over; a lock change starts over too unless a file
    // dialog is open, whose result must still find its stage.
    void setSession(const QString &session, bool locked);

    // Where the owner ids of a wallet are kept: "security/pqSetupOwner/v1/"
    // (verified) and "security/pqSetupSavedOwner/v1/" (saved, not yet
    // verified), each followed by the SHA-256 of the UTF-8 address in hex.
    static QString verifiedKeyFor(const QString &session);
    static QString savedKeyFor(const QString &session);

Q_SIGNALS:
    void changed();

private:
    void clearTransient();
    bool fail(const QString &code);
    QString settingsKey() const;
    QString pendingKey() const;
    QString pendingOwner() const;

    QSettings settings;
    bool locked = false;
    bool picking = false;
    QString session;
    QString code;
    QString errorCode;
    QString savedPath;
    QByteArray record;
    QByteArray expectedOwner;
    int currentStage = StageStart;
};
