#include "pqrecord.h"
#include "pqsetup.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString walletA = u"ZARNwalletAddressA"_s;
const QString walletB = u"ZARNwalletAddressB"_s;
const QString ownerHexA = QString(64, u'a');
const QString ownerHexB = QString(64, u'b');

QString registrationLockPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/pq-backup-registration.lock"_s;
}

// Another running instance in the middle of a registration.
std::unique_ptr<QLockFile> holdRegistrationLock()
{
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    auto lock = std::make_unique<QLockFile>(registrationLockPath());
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// Marks the settings file immutable, which stops even root from replacing
// it while it can still be read; undone when the guard goes.
struct FrozenSettings
{
    explicit FrozenSettings(const QString &path) : path(path)
    {
        frozen = QProcess::execute(u"chattr"_s, { u"+i"_s, path }) == 0;
    }
    ~FrozenSettings()
    {
        if (frozen)
            QProcess::execute(u"chattr"_s, { u"-i"_s, path });
    }
    QString path;
    bool frozen = false;
};

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

struct SavedBackup
{
    QString path;
    QString code;
    QString ownerHex;
};

// A new identity for the wallet, saved to path; the settings then hold it as
// saved, not yet verified.
SavedBackup saveNewBackup(const QString &wallet, const QString &path)
{
    PqSetup setup;
    setup.setSession(wallet, false);
    setup.generate();
    const QString code = setup.recoveryCode();
    if (setup.stage() != PqSetup::StageGenerated || !setup.beginPicker())
        return {};
    setup.finishPicker();
    if (!setup.save(QUrl::fromLocalFile(path)))
        return {};
    QSettings settings;
    return { path, code, settings.value(PqSetup::savedKeyFor(wallet)).toString() };
}

} // namespace

class TstPqSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void backupState_data();
    void backupState();
    void createSaveVerifyAndRestart();
    void saveFailures_data();
    void saveFailures();
    void saveWhereTheDialogSays_data();
    void saveWhereTheDialogSays();
    void proposedBackupInDocuments();
    void restoreFailures_data();
    void restoreFailures();
    void refusedCallsChangeNothing();
    void lockWhileSaveDialogIsOpen();
    void lockWithoutDialogResets();
    void verifyAgainAfterVerified();
    void settingsThatCannotBeWritten();

private:
    QTemporaryDir folder;
    SavedBackup backupA;
    SavedBackup backupB;
};

void TstPqSetup::initTestCase()
{
    QCoreApplication::setOrganizationName(u"ZARN-Test"_s);
    QCoreApplication::setApplicationName(u"pqsetup"_s);
    QVERIFY(folder.isValid());
    QVERIFY(PqSetup().available());
    clearSettings();
    backupA = saveNewBackup(walletA, folder.filePath(u"a.zarnpq"_s));
    backupB = saveNewBackup(walletB, folder.filePath(u"b.zarnpq"_s));
    QCOMPARE(backupA.code.size(), zarn_pq_setup::recoveryCodeLength);
    QCOMPARE(backupA.ownerHex.size(), 64);
    QVERIFY(backupA.ownerHex != backupB.ownerHex);
}

void TstPqSetup::cleanup()
{
    QSettings settings;
    for (const QString &wallet : { walletA, walletB }) {
        settings.remove(PqSetup::verifiedKeyFor(wallet));
        settings.setValue(PqSetup::savedKeyFor(wallet), wallet == walletA ? backupA.ownerHex : backupB.ownerHex);
    }
    settings.remove(PqSetup::verifiedKeyFor(u"other"_s));
    settings.remove(PqSetup::savedKeyFor(u"other"_s));
    settings.sync();
}

void TstPqSetup::backupState_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("verified");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("state");

    const QString zeros(64, u'0');
    const QString upper = ownerHexA.toUpper();
    QTest::newRow("no session, keys set") << QString() << false << ownerHexA << ownerHexA << -1;
    QTest::newRow("locked, keys set") << u"other"_s << true << ownerHexA << QString() << -1;
    QTest::newRow("nothing stored") << u"other"_s << false << QString() << QString() << 0;
    QTest::newRow("saved") << u"other"_s << false << QString() << ownerHexA << 1;
    QTest::newRow("verified") << u"other"_s << false << ownerHexA << QString() << 2;
    QTest::newRow("verified and saved equal") << u"other"_s << false << ownerHexA << ownerHexA << 2;
    QTest::newRow("verified and saved differ") << u"other"_s << false << ownerHexA << ownerHexB << 3;
    QTest::newRow("saved upper case") << u"other"_s << false << ownerHexA << upper << 3;
    QTest::newRow("verified upper case") << u"other"_s << false << upper << QString() << 3;
    QTest::newRow("saved all zeros") << u"other"_s << false << QString() << zeros << 3;
    QTest::newRow("verified too short") << u"other"_s << false << ownerHexA.left(63) << QString() << 3;
    QTest::newRow("verified not hex") << u"other"_s << false << QString(64, u'g') << QString() << 3;
}

void TstPqSetup::backupState()
{
    QFETCH(QString, session);
    QFETCH(bool, locked);
    QFETCH(QString, verified);
    QFETCH(QString, saved);
    QFETCH(int, state);

    {
        QSettings settings;
        const QString key = session.isEmpty() ? u"other"_s : session;
        if (!verified.isEmpty())
            settings.setValue(PqSetup::verifiedKeyFor(key), verified);
        if (!saved.isEmpty())
            settings.setValue(PqSetup::savedKeyFor(key), saved);
    }
    PqSetup setup;
    setup.setSession(session, locked);
    QCOMPARE(setup.backupState(), state);
    QCOMPARE(setup.owner(), state == 2 ? verified : QString());
    QCOMPARE(setup.unlocked(), !session.isEmpty() && !locked);
    // Only a saved, unverified backup opens the wizard on verification.
    QCOMPARE(setup.stage(), state == 1 ? 2 : 0);
}

// The whole road of a user: a new identity, its file, its proof, and the
// state kept across restarts of the program.
void TstPqSetup::createSaveVerifyAndRestart()
{
    const QString path = folder.filePath(u"new.zarnpq"_s);
    QString code;
    {
        PqSetup setup;
        QSignalSpy changed(&setup, &PqSetup::changed);
        setup.setSession(u"other"_s, false);
        QCOMPARE(setup.backupState(), 0);
        setup.generate();
        QCOMPARE(setup.stage(), 1);
        QCOMPARE(setup.error(), QString());
        code = setup.recoveryCode();
        QVERIFY(QRegularExpression(u"\\A(?:[0-9a-f]{8}-){8}[0-9a-f]{6}\\z"_s).match(code).hasMatch());
        QVERIFY(setup.beginPicker());
        QVERIFY(setup.waitingForPicker());
        setup.finishPicker();
        QVERIFY(!setup.waitingForPicker());
        changed.clear();
        QVERIFY(setup.save(QUrl::fromLocalFile(path)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(setup.stage(), 2);
        QCOMPARE(setup.backupState(), 1);
        QCOMPARE(setup.recoveryCode(), QString());
        QCOMPARE(setup.error(), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(zarn_pq_setup::magic));
        QVERIFY(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter(u".zarn-pq-"_s).isEmpty());
    }
    {
        // A restart: the saved backup is remembered and waits for its proof.
        PqSetup setup;
        setup.setSession(u"other"_s, false);
        QCOMPARE(setup.backupState(), 1);
        QCOMPARE(setup.stage(), 2);
        QVERIFY(setup.beginPicker());
        setup.finishPicker();
        // The code as a user might type it: upper case, spaces for dashes.
        QString typed = code.toUpper();
        typed.replace(u'-', u' ');
        QVERIFY(setup.restore(QUrl::fromLocalFile(path), u"  "_s + typed + u" "_s));
        QCOMPARE(setup.stage(), 3);
        QCOMPARE(setup.backupState(), 2);
        QCOMPARE(setup.owner().size(), 64);
        QCOMPARE(setup.error(), QString());
    }
    PqSetup setup;
    setup.setSession(u"other"_s, false);
    QCOMPARE(setup.backupState(), 2);
    QCOMPARE(setup.stage(), 0);
    QSettings settings;
    QCOMPARE(setup.owner(), settings.value(PqSetup::verifiedKeyFor(u"other"_s)).toString());
    QVERIFY(!settings.contains(PqSetup::savedKeyFor(u"other"_s)));
    // A verified wallet cannot make a second identity.
    setup.generate();
    QCOMPARE(setup.stage(), 0);
}

void TstPqSetup::saveFailures_data()
{
    QTest::addColumn<QString>("target"); // "existing", "missing folder", "web", "lock", "registered"
    QTest::addColumn<QString>("error");
    QTest::newRow("file exists") << u"existing"_s << u"save"_s;
    QTest::newRow("folder missing") << u"missing folder"_s << u"save"_s;
    QTest::newRow("not a local file") << u"web"_s << u"save"_s;
    QTest::newRow("second instance holds the lock") << u"lock"_s << u"persist"_s;
    QTest::newRow("registered meanwhile") << u"registered"_s << u"persist"_s;
}

// A failed save keeps the code on screen and the record, so the user can pick
// another place; a save after the failure still works.
void TstPqSetup::saveFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, error);

    PqSetup setup;
    setup.setSession(u"other"_s, false);
    setup.generate();
    QCOMPARE(setup.stage(), 1);
    const QString code = setup.recoveryCode();

    QUrl url = QUrl::fromLocalFile(folder.filePath(u"save-"_s + QString::number(qHash(target)) + u".zarnpq"_s));
    std::unique_ptr<QLockFile> lock;
    if (target == u"existing") {
        url = QUrl::fromLocalFile(backupA.path);
    } else if (target == u"missing folder") {
        url = QUrl::fromLocalFile(folder.filePath(u"nowhere/backup.zarnpq"_s));
    } else if (target == u"web") {
        url = QUrl(u"https://127.0.0.1/backup.zarnpq"_s);
    } else if (target == u"lock") {
        lock = holdRegistrationLock();
        QVERIFY(lock);
    } else if (target == u"registered") {
        QSettings().setValue(PqSetup::savedKeyFor(u"other"_s), ownerHexA);
    }
    const QByteArray before = [this] {
        QFile file(backupA.path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    QSignalSpy changed(&setup, &PqSetup::changed);
    QVERIFY(!setup.save(url));
    QCOMPARE(setup.error(), error);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(setup.stage(), 1);
    QCOMPARE(setup.recoveryCode(), code);
    if (url.isLocalFile() && target != u"existing")
        QVERIFY(!QFile::exists(url.toLocalFile()));
    QFile original(backupA.path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
    QVERIFY(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter(u".zarn-pq-"_s).isEmpty());

    if (target == u"registered")
        return;
    lock.reset();
    const QString retry = folder.filePath(u"retry-"_s + QString::number(qHash(target)) + u".zarnpq"_s);
    QVERIFY(setup.save(QUrl::fromLocalFile(retry)));
    QCOMPARE(setup.error(), QString());
    QVERIFY(QFile::exists(retry));
}

void TstPqSetup::saveWhereTheDialogSays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bare"); // the path without a scheme, as a string becomes a url
    QTest::addColumn<QString>("written");

    QTest::newRow("file url") << u"url.zarnpq"_s << false << u"url.zarnpq"_s;
    QTest::newRow("bare path") << u"bare.zarnpq"_s << true << u"bare.zarnpq"_s;
    QTest::newRow("typed name without suffix") << u"typed"_s << false << u"typed.zarnpq"_s;
}

// Qt Quick's file dialog hands over the chosen file in more than one form;
// each is written, for the owner only, and can be verified.
void TstPqSetup::saveWhereTheDialogSays()
{
    QFETCH(QString, name);
    QFETCH(bool, bare);
    QFETCH(QString, written);

    PqSetup setup;
    setup.setSession(u"other"_s, false);
    setup.generate();
    const QString code = setup.recoveryCode();
    QVERIFY(setup.beginPicker());
    setup.finishPicker();
    const QString chosen = folder.filePath(u"dialog-"_s + name);
    QVERIFY(setup.save(bare ? QUrl(chosen) : QUrl::fromLocalFile(chosen)));
    QCOMPARE(setup.error(), QString());

    const QString path = folder.filePath(u"dialog-"_s + written);
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    QCOMPARE(setup.stage(), int(PqSetup::StageRestore));
    QCOMPARE(setup.savedFile(), path);
    QVERIFY(setup.restore(QUrl::fromLocalFile(path), code));
    QCOMPARE(setup.backupState(), int(PqSetup::BackupVerified));
    setup.reset();
    QCOMPARE(setup.savedFile(), QString());
}

// The save dialog starts in the documents folder, made when the home has
// none yet, with a name that no file there has. The documents folder is
// one of a scratch folder, named as the desktop names it.
void TstPqSetup::proposedBackupInDocuments()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString documents = scratch.filePath(u"Dokumenty"_s);
    QVERIFY(QDir(scratch.path()).mkdir(u"config"_s));
    QFile dirs(scratch.filePath(u"config/user-dirs.dirs"_s));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    dirs.close();
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", scratch.filePath(u"config"_s).toUtf8());
    const auto restore = qScopeGuard([&configHome] { qputenv("XDG_CONFIG_HOME", configHome); });
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);

    PqSetup setup;
    QCOMPARE(setup.proposedBackup(), QUrl::fromLocalFile(documents + u"/zarn-pq-zaloha.zarnpq"_s));
    QVERIFY(QFileInfo(documents).isDir());
    QFile earlier(documents + u"/zarn-pq-zaloha.zarnpq"_s);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    QCOMPARE(setup.proposedBackup(), QUrl::fromLocalFile(documents + u"/zarn-pq-zaloha-2.zarnpq"_s));
}

void TstPqSetup::restoreFailures_data()
{
    QTest::addColumn<QString>("file"); // "a", "b", "tampered", "missing", "web", "large"
    QTest::addColumn<QString>("code"); // "a", "b", "check", "long"
    QTest::addColumn<bool>("holdLock");
    QTest::addColumn<QString>("error");

    QTest::newRow("code of another backup") << u"a"_s << u"b"_s << false << u"restore"_s;
    QTest::newRow("wrong check digit") << u"a"_s << u"check"_s << false << u"restore"_s;
    QTest::newRow("code over 150 characters") << u"a"_s << u"long"_s << false << u"restore"_s;
    QTest::newRow("tampered file") << u"tampered"_s << u"a"_s << false << u"restore"_s;
    QTest::newRow("file of another wallet") << u"b"_s << u"b"_s << false << u"restore"_s;
    QTest::newRow("file missing") << u"missing"_s << u"a"_s << false << u"restore"_s;
    QTest::newRow("not a local file") << u"web"_s << u"a"_s << false << u"restore"_s;
    QTest::newRow("file too large") << u"large"_s << u"a"_s << false << u"restore"_s;
    QTest::newRow("second instance holds the lock") << u"a"_s << u"a"_s << true << u"persist"_s;
}

// Every refused proof leaves the wallet's saved backup as it was.
void TstPqSetup::restoreFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, code);
    QFETCH(bool, holdLock);
    QFETCH(QString, error);

    QUrl url = QUrl::fromLocalFile(file == u"b" ? backupB.path : backupA.path);
    if (file == u"tampered" || file == u"large") {
        QFile original(backupA.path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray content = original.readAll();
        if (file == u"tampered")
            content[content.size() - 40] ^= 1; // inside the encrypted key
        else
            content.append(QByteArray(zarn_pq_setup::maxRecordSize, 'x'));
        const QString path = folder.filePath(file + u".zarnpq"_s);
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write(content);
        url = QUrl::fromLocalFile(path);
    } else if (file == u"missing") {
        url = QUrl::fromLocalFile(folder.filePath(u"missing.zarnpq"_s));
    } else if (file == u"web") {
        url = QUrl(u"https://127.0.0.1/a.zarnpq"_s);
    }
    QString typed = code == u"b" ? backupB.code : backupA.code;
    if (code == u"check")
        typed[typed.size() - 1] = typed.back() == u'0' ? u'1' : u'0';
    else if (code == u"long")
        typed = QString(80, u' ') + typed; // a valid code once trimmed, but too long to read
    std::unique_ptr<QLockFile> lock;
    if (holdLock) {
        lock = holdRegistrationLock();
        QVERIFY(lock);
    }

    PqSetup setup;
    setup.setSession(walletA, false);
    QCOMPARE(setup.stage(), 2);
    QSignalSpy changed(&setup, &PqSetup::changed);
    QVERIFY(!setup.restore(url, typed));
    QCOMPARE(setup.error(), error);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(setup.stage(), 2);
    QCOMPARE(setup.backupState(), 1);
    QSettings settings;
    QCOMPARE(settings.value(PqSetup::savedKeyFor(walletA)).toString(), backupA.ownerHex);
    QVERIFY(!settings.contains(PqSetup::verifiedKeyFor(walletA)));

    // The right pair still proves the backup afterwards.
    lock.reset();
    QVERIFY(setup.restore(QUrl::fromLocalFile(backupA.path), backupA.code));
    QCOMPARE(setup.backupState(), 2);
    QCOMPARE(setup.owner(), backupA.ownerHex);
}

void TstPqSetup::refusedCallsChangeNothing()
{
    PqSetup setup;
    QSignalSpy changed(&setup, &PqSetup::changed);
    // No session: nothing acts.
    setup.generate();
    setup.beginRestore();
    QVERIFY(!setup.beginPicker());
    QVERIFY(!setup.restore(QUrl::fromLocalFile(backupA.path), backupA.code));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(setup.backupState(), -1);

    // A saved backup waits for its proof: no second identity, no save.
    setup.setSession(walletA, false);
    QCOMPARE(setup.stage(), 2);
    changed.clear();
    setup.generate();
    setup.beginRestore();
    QVERIFY(!setup.save(QUrl::fromLocalFile(folder.filePath(u"never.zarnpq"_s))));
    setup.finishPicker();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(setup.error(), QString());
    QCOMPARE(setup.stage(), 2);
    QVERIFY(!QFile::exists(folder.filePath(u"never.zarnpq"_s)));

    // An unreadable stored state blocks every step.
    QSettings().setValue(PqSetup::verifiedKeyFor(walletA), ownerHexB);
    setup.reset();
    QCOMPARE(setup.backupState(), 3);
    QCOMPARE(setup.stage(), 0);
    changed.clear();
    setup.generate();
    setup.beginRestore();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(setup.stage(), 0);
}

// The lock comes while the save dialog is open: the code goes from the
// screen, but the file can still be saved once the wallet is unlocked.
void TstPqSetup::lockWhileSaveDialogIsOpen()
{
    PqSetup setup;
    setup.setSession(u"other"_s, false);
    setup.generate();
    QVERIFY(setup.beginPicker());
    QSignalSpy changed(&setup, &PqSetup::changed);
    setup.setSession(u"other"_s, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(setup.recoveryCode(), QString());
    QCOMPARE(setup.stage(), 1);
    QVERIFY(!setup.unlocked());
    QCOMPARE(setup.backupState(), -1);
    setup.setSession(u"other"_s, false);
    QCOMPARE(setup.stage(), 1);
    QVERIFY(setup.waitingForPicker());
    setup.finishPicker();
    const QString path = folder.filePath(u"after-lock.zarnpq"_s);
    QVERIFY(setup.save(QUrl::fromLocalFile(path)));
    QVERIFY(QFile::exists(path));
    QCOMPARE(setup.backupState(), 1);
}

void TstPqSetup::lockWithoutDialogResets()
{
    PqSetup setup;
    setup.setSession(u"other"_s, false);
    setup.generate();
    QCOMPARE(setup.stage(), 1);
    setup.setSession(u"other"_s, true);
    QCOMPARE(setup.stage(), 0);
    QCOMPARE(setup.recoveryCode(), QString());
    QVERIFY(!setup.save(QUrl::fromLocalFile(folder.filePath(u"locked.zarnpq"_s))));

    // Back to a wallet with a saved backup: straight to its proof.
    setup.setSession(walletA, true);
    setup.setSession(walletA, false);
    QCOMPARE(setup.stage(), 2);
    // Another wallet starts over.
    setup.setSession(u"other"_s, false);
    QCOMPARE(setup.stage(), 0);
}

// A verified wallet may prove its backup again, but only with that backup.
void TstPqSetup::verifyAgainAfterVerified()
{
    PqSetup setup;
    setup.setSession(walletA, false);
    QVERIFY(setup.restore(QUrl::fromLocalFile(backupA.path), backupA.code));
    setup.reset();
    QCOMPARE(setup.stage(), 0);
    setup.beginRestore();
    QCOMPARE(setup.stage(), 2);
    // Backup B opens with its code but belongs to another identity.
    QVERIFY(!setup.restore(QUrl::fromLocalFile(backupB.path), backupB.code));
    QCOMPARE(setup.error(), u"restore"_s);
    QVERIFY(setup.restore(QUrl::fromLocalFile(backupA.path), backupA.code));
    QCOMPARE(setup.stage(), 3);
    QCOMPARE(setup.owner(), backupA.ownerHex);
}

// The settings refuse the write after the file was saved or the backup
// verified: nothing claims a registration that did not happen.
void TstPqSetup::settingsThatCannotBeWritten()
{
    const QString settingsFile = QSettings().fileName();
    QVERIFY(QFile::exists(settingsFile));

    const QString path = folder.filePath(u"unregistered.zarnpq"_s);
    {
        PqSetup saving;
        saving.setSession(u"other"_s, false);
        saving.generate();
        QCOMPARE(saving.stage(), 1);
        {
            FrozenSettings frozen(settingsFile);
            if (!frozen.frozen)
                QSKIP("chattr cannot make the settings file immutable here");
            QVERIFY(!saving.save(QUrl::fromLocalFile(path)));
            QCOMPARE(saving.error(), u"saved-persist"_s);
            // The file exists: the wizard goes on to verify it.
            QCOMPARE(saving.stage(), 2);
            QVERIFY(QFile::exists(path));
            QCOMPARE(saving.recoveryCode(), QString());
        }
        // An object whose settings failed trusts none of them any more.
        QCOMPARE(saving.backupState(), 3);
        saving.generate();
        QCOMPARE(saving.stage(), 2);
    }
    // The saved owner lands once the settings can be written again, so the
    // next run asks for the proof of that file.
    PqSetup restarted;
    restarted.setSession(u"other"_s, false);
    QCOMPARE(restarted.backupState(), 1);
    QCOMPARE(restarted.stage(), 2);

    PqSetup verifying;
    verifying.setSession(walletA, false);
    QCOMPARE(verifying.stage(), 2);
    {
        FrozenSettings frozen(settingsFile);
        QVERIFY(frozen.frozen);
        QVERIFY(!verifying.restore(QUrl::fromLocalFile(backupA.path), backupA.code));
        QCOMPARE(verifying.error(), u"persist"_s);
        QCOMPARE(verifying.stage(), 2);
    }
    PqSetup afterwards;
    afterwards.setSession(walletA, false);
    QCOMPARE(afterwards.backupState(), 1);
    QSettings settings;
    QVERIFY(!settings.contains(PqSetup::verifiedKeyFor(walletA)));
}

QTEST_GUILESS_MAIN(TstPqSetup)
#include "tst_pqsetup.moc"
