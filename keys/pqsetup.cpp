/*
 * Leads a session through making and proving a backup: generate builds the sealed record and its
 * code in memory, save writes the record to a new file and stores its owner id as pending, and
 * restore opens a file with the typed code and stores the owner id as verified. These two settings
 * outlive the program; backupState derives the state from them and reset picks the starting stage
 * from that. save and restore take the registration lock and sync the settings before they decide
 * and write.
 */
#include "pqsetup.h"

#include "common/secrets.h"
#include "pqbackup.h"
#include "pqidentity.h"
#include "pqrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <optional>
#include <sodium.h>

namespace {

// Guards the owner ids of every wallet against a second running instance
// while save or restore checks the state and writes it.
constexpr char registrationLockName[] = "pq-backup-registration.lock";
constexpr int registrationWaitMs = 1000;

// QSettings treats a slash as a group separator; 64 hexadecimal digits form one plain key whatever
// the session text contains.
QString hashedSuffix(const QString &session)
{
    return QString::fromLatin1(QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// 64 lowercase hexadecimal digits that are not all zero.
bool validOwner(const QString &text)
{
    if (text.size() != 2 * zarn_pq_setup::ownerSize || text == QString(text.size(), u'0'))
        return false;
    const QByteArray latin = text.toLatin1();
    // fromHex skips characters that are not hexadecimal and toHex writes lowercase, so the round
    // trip returns the same text only for clean lowercase digits: "AB" comes back as "ab" and
    // fails.
    return QByteArray::fromHex(latin).toHex() == latin;
}

// The registration lock in the application's data folder, taken within
// registrationWaitMs; null when the folder or the lock is not to be had.
std::unique_ptr<QLockFile> takeRegistrationLock()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return nullptr;
    // Destroying a QLockFile releases it, so the caller holds the lock for as long as it keeps the
    // pointer.
    auto lock = std::make_unique<QLockFile>(folder + u'/' + QLatin1StringView(registrationLockName));
    if (!lock->tryLock(registrationWaitMs))
        return nullptr;
    return lock;
}

// The content of a local file of less than maxRecordSize + 1 bytes, read to
// its end without error; empty otherwise.
QByteArray readRecordFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Asking for one byte more than the maximum exposes an oversized file: 17408 bytes pass, while
    // a longer file fills all 17409 and is refused.
    const qsizetype limit = zarn_pq_setup::maxRecordSize + 1;
    const QByteArray content = file.read(limit);
    if (content.size() >= limit || !file.atEnd() || file.error() != QFileDevice::NoError)
        return {};
    return content;
}

} // namespace

PqSetup::PqSetup(QObject *parent) : QObject(parent)
{ }

PqSetup::~PqSetup()
{
    clearTransient();
}

QString PqSetup::verifiedKeyFor(const QString &session)
{
    return QStringLiteral("security/pqSetupOwner/v1/") + hashedSuffix(session);
}

QString PqSetup::savedKeyFor(const QString &session)
{
    return QStringLiteral("security/pqSetupSavedOwner/v1/") + hashedSuffix(session);
}

bool PqSetup::available() const
{
    return sodium_init() >= 0 && zarn_pq_setup::cryptoAvailable();
}

bool PqSetup::unlocked() const
{
    return !session.isEmpty() && !locked;
}

QString PqSetup::settingsKey() const
{
    return verifiedKeyFor(session);
}

QString PqSetup::pendingKey() const
{
    return savedKeyFor(session);
}

QString PqSetup::pendingOwner() const
{
    if (!unlocked())
        return {};
    return settings.value(pendingKey()).toString();
}

int PqSetup::backupState() const
{
    if (!unlocked())
        return BackupNoSession;
    // Checked first because an unreadable store looks like one without values, which would count
    // as BackupNone and let generate start a second identity.
    if (settings.status() != QSettings::NoError)
        return BackupUnverifiable;
    const QString verified = settings.value(settingsKey()).toString();
    const QString saved = settings.value(pendingKey()).toString();
    if ((!verified.isEmpty() && !validOwner(verified)) || (!saved.isEmpty() && !validOwner(saved)))
        return BackupUnverifiable;
    // Two different owners contradict each other. The same owner in both is legitimate: restore
    // writes the verified entry before it removes the pending one, and an interruption leaves
    // both.
    if (!verified.isEmpty() && !saved.isEmpty() && verified != saved)
        return BackupUnverifiable;
    if (!verified.isEmpty())
        return BackupVerified;
    if (!saved.isEmpty())
        return BackupSaved;
    return BackupNone;
}

QString PqSetup::owner() const
{
    if (backupState() != BackupVerified)
        return {};
    return settings.value(settingsKey()).toString();
}

void PqSetup::clearTransient()
{
    picking = false;
    // Wiped before the assignment, which by itself would only let go of the characters.
    zarn_secrets::wipe(code);
    code = QString();
    record.clear();
    expectedOwner.clear();
    errorCode.clear();
    savedPath.clear();
}

// Leaves the stage and the data alone, so the user can try again; returns false so that callers
// can return the call itself.
bool PqSetup::fail(const QString &failure)
{
    errorCode = failure;
    Q_EMIT changed();
    return false;
}

void PqSetup::setSession(const QString &newSession, bool newLocked)
{
    if (newSession == session && newLocked == locked)
        return;
    if (newSession == session) {
        locked = newLocked;
        // With no picker open, a lock or unlock discards everything transient, an unsaved record
        // included. With one open, the record and the stage stay, so that save or restore can go
        // on once unlocked.
        if (!picking) {
            reset();
            return;
        }
        // The dialog's result is matched against the stage once it returns;
        // only the code on screen goes.
        if (locked) {
            zarn_secrets::wipe(code);
            code = QString();
        }
        Q_EMIT changed();
        return;
    }
    // Both members must be set before reset, which reads the settings of the new session through
    // them.
    session = newSession;
    locked = newLocked;
    reset();
}

void PqSetup::reset()
{
    clearTransient();
    settings.sync();
    // A backup saved but not yet proven resumes at the restore stage, even after a restart.
    // BackupSaved implies a valid pending owner, so its 64 digits decode to 32 bytes.
    if (backupState() == BackupSaved) {
        currentStage = StageRestore;
        expectedOwner = QByteArray::fromHex(pendingOwner().toLatin1());
    } else {
        currentStage = StageStart;
    }
    Q_EMIT changed();
}

bool PqSetup::beginPicker()
{
    if (!unlocked() || (currentStage != StageGenerated && currentStage != StageRestore))
        return false;
    picking = true;
    Q_EMIT changed();
    return true;
}

void PqSetup::finishPicker()
{
    if (!picking)
        return;
    picking = false;
    Q_EMIT changed();
}

void PqSetup::generate()
{
    // Only BackupNone may pass: a new identity beside a saved or verified one would leave two
    // owners for one session.
    if (!unlocked() || !available() || currentStage != StageStart || backupState() != BackupNone)
        return;
    std::optional<zarn_pq_setup::RecoverySecret> secret = zarn_pq_setup::RecoverySecret::random();
    if (!secret) {
        fail(QStringLiteral("create"));
        return;
    }
    QByteArray password = zarn_pq_setup::pkcs8Password(*secret);
    const auto identity = zarn_pq_setup::createIdentity(password);
    // Wiped before the result is examined, so that the failure path is covered too.
    zarn_secrets::wipe(password);
    if (!identity) {
        fail(QStringLiteral("create"));
        return;
    }
    QByteArray sealed = zarn_pq_setup::sealRecord(*identity, *secret);
    if (sealed.isEmpty()) {
        fail(QStringLiteral("create"));
        return;
    }
    record = std::move(sealed);
    expectedOwner = identity->owner;
    code = zarn_pq_setup::recoveryCode(*secret);
    // From here the displayed code is the only form of the secret this object keeps; the record
    // cannot be opened without it.
    secret.reset();
    currentStage = StageGenerated;
    errorCode.clear();
    Q_EMIT changed();
}

bool PqSetup::save(const QUrl &url)
{
    if (!unlocked() || currentStage != StageGenerated || record.isEmpty()
        || expectedOwner.size() != zarn_pq_setup::ownerSize)
        return false;
    const auto lock = takeRegistrationLock();
    if (!lock)
        return fail(QStringLiteral("persist"));
    // Another instance may have saved a backup since generate ran, so the state is read afresh
    // under the lock.
    settings.sync();
    if (backupState() != BackupNone)
        return fail(QStringLiteral("persist"));
    const QString path = zarn_pq_backup::chosenSavePath(url, QStringLiteral("zarnpq"));
    // A failure here keeps code and record, so the user can choose another name.
    if (path.isEmpty() || !zarn_pq_backup::writeNewFile(path, record))
        return fail(QStringLiteral("save"));

    const QString hex = QString::fromLatin1(expectedOwner.toHex());
    // Registered only after the file is written: a crash in between leaves an unregistered file,
    // not a pending owner without a backup.
    settings.setValue(pendingKey(), hex);
    settings.sync();
    // The file exists from here on, whatever the settings say.
    zarn_secrets::wipe(code);
    code = QString();
    record.clear();
    currentStage = StageRestore;
    savedPath = path;
    // Reading the value back catches a write that did not take. The stage is already StageRestore
    // and expectedOwner is still set, so the backup can be proven even then.
    if (settings.status() != QSettings::NoError || pendingOwner() != hex)
        return fail(QStringLiteral("saved-persist"));
    errorCode.clear();
    Q_EMIT changed();
    return true;
}

QUrl PqSetup::proposedBackup() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path;
    if (!documents.isEmpty() && QDir().mkpath(documents))
        path = zarn_pq_backup::proposedSavePath(documents);
    if (path.isEmpty())
        path = zarn_pq_backup::proposedSavePath(QDir::homePath());
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void PqSetup::beginRestore()
{
    // Unlike generate, this also accepts a session with no backup on record, so a file made
    // elsewhere can be restored.
    if (!unlocked() || !available() || currentStage != StageStart || backupState() == BackupUnverifiable)
        return;
    const QString saved = pendingOwner();
    if (validOwner(saved))
        expectedOwner = QByteArray::fromHex(saved.toLatin1());
    currentStage = StageRestore;
    errorCode.clear();
    Q_EMIT changed();
}

bool PqSetup::restore(const QUrl &url, const QString &typedCode)
{
    if (!unlocked() || !available() || currentStage != StageRestore || backupState() == BackupUnverifiable)
        return false;
    const QString restoreFailed = QStringLiteral("restore");

    std::optional<zarn_pq_setup::RecoverySecret> secret = zarn_pq_setup::parseRecoveryCode(typedCode);
    if (!secret)
        return fail(restoreFailed);
    // A bad code, an unreadable file and a wrong tag all report the same "restore" failure.
    const auto identity = zarn_pq_setup::openRecord(readRecordFile(url), *secret);
    if (!identity)
        return fail(restoreFailed);
    QByteArray password = zarn_pq_setup::pkcs8Password(*secret);
    secret.reset();

    const QString ownerHex = QString::fromLatin1(identity->owner.toHex());
    const QString verifiedOwner = owner();
    const QString savedOwner = pendingOwner();
    // An empty owner means nothing is known and sets no limit; each known one must equal the
    // record's. Tested first, so a mismatch skips the costly key derivation in verifyIdentity.
    const bool matches = (expectedOwner.isEmpty() || expectedOwner == identity->owner)
        && (verifiedOwner.isEmpty() || verifiedOwner == ownerHex) && (savedOwner.isEmpty() || savedOwner == ownerHex);
    const bool verified
        = matches && zarn_pq_setup::verifyIdentity(identity->der, identity->owner, identity->digest, password);
    zarn_secrets::wipe(password);
    if (!verified)
        return fail(restoreFailed);

    // Taken only after the slow verification, so other instances do not wait for it; the owners
    // compared above must therefore be compared again under the lock.
    const auto lock = takeRegistrationLock();
    if (!lock)
        return fail(QStringLiteral("persist"));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return fail(QStringLiteral("persist"));
    // Another instance may have registered a different backup meanwhile.
    const QString verifiedBefore = settings.value(settingsKey()).toString();
    const QString savedBefore = settings.value(pendingKey()).toString();
    if (backupState() == BackupUnverifiable || (!verifiedBefore.isEmpty() && verifiedBefore != ownerHex)
        || (!savedBefore.isEmpty() && savedBefore != ownerHex))
        return fail(restoreFailed);

    // The verified entry goes in before the pending one is removed, so an interruption cannot lose
    // both.
    settings.setValue(settingsKey(), ownerHex);
    settings.sync();
    if (settings.status() != QSettings::NoError || settings.value(settingsKey()).toString() != ownerHex) {
        // Only an entry that was absent is rolled back; an earlier one already equalled ownerHex
        // and must stay.
        if (verifiedBefore.isEmpty()) {
            settings.remove(settingsKey());
            settings.sync();
        }
        return fail(QStringLiteral("persist"));
    }
    settings.remove(pendingKey());
    settings.sync();
    if (backupState() != BackupVerified)
        return fail(QStringLiteral("persist"));
    // Not reset, which would go back to StageStart for a verified backup.
    clearTransient();
    currentStage = StageVerified;
    Q_EMIT changed();
    return true;
}
