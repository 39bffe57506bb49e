/*
 * Checks Preferences against a real settings file, real QML engines and the default locale of the
 * process. A typical test puts a value under its settings key, builds an engine and then a
 * Preferences on it, calls a setter and reads the outcome through a new QSettings object, so that
 * it sees what was stored and not a member of the object. The settings file, the default locale,
 * the installed translators and the LanguageNotice singleton are shared by the whole process, so
 * init() resets the first two between tests. main() sets the organization and application names
 * before the first QSettings is made, because those names choose the file that is emptied.
 */
#include "common/languagenotice.h"
#include "common/statustext.h"
#include "preferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

// The permission bits of a file in octal, as ls and chmod show them.
QString fileMode(const QString &path)
{
    // The struct keyword is needed: the function stat hides the type of the same name.
    struct stat status;
    // The mask drops the file type and keeps the nine permission bits: a regular file with st_mode
    // 0100600 gives "600". If stat fails for whatever reason the result is "missing", which cannot
    // be mistaken for a mode.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? QString::number(status.st_mode & 0777, 8)
                                                                     : QStringLiteral("missing");
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot without that ending, which then runs once per row.
class TstPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what the row before it stored.
    void init()
    {
        QSettings().clear();
        // A language switch changes the default locale of the process, and several tests read it
        // back through QLocale().
        QLocale::setDefault(QLocale::c());
    }

    void initialLanguage_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QString>("expected");
        // A supported stored language wins over the system: "en" stays although the system is
        // Czech.
        QTest::newRow("stored english") << QVariant(QStringLiteral("en")) << QStringLiteral("cs_CZ")
                                        << QStringLiteral("en");
        // The match is case sensitive. A stored value that is not accepted leads to Czech and not
        // to the system language, which would be English here.
        QTest::newRow("upper case") << QVariant(QStringLiteral("EN")) << QStringLiteral("en_GB")
                                    << QStringLiteral("cs");
        QTest::newRow("unsupported") << QVariant(QStringLiteral("fr")) << QStringLiteral("de_DE")
                                     << QStringLiteral("cs");
        // An empty string is a valid QVariant and so counts as stored. It gives Czech, while a
        // QVariant() with the same German system would give "de".
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("de_DE") << QStringLiteral("cs");
        // With nothing stored the system locale decides, and only its language part counts:
        // "de_AT" gives "de".
        QTest::newRow("system german") << QVariant() << QStringLiteral("de_AT") << QStringLiteral("de");
        QTest::newRow("system C") << QVariant() << QStringLiteral("C") << QStringLiteral("cs");
    }

    void initialLanguage()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, systemLocale);
        QFETCH(QString, expected);
        // The function is static and takes both inputs as arguments, so the rows depend neither on
        // the settings file nor on the locale of the machine.
        QCOMPARE(Preferences::initialLanguage(stored, systemLocale), expected);
    }

    void startLanguageIsStored()
    {
        // "EN" is not accepted, so the constructor must both fall back to "cs" and replace the
        // stored value.
        QSettings().setValue(QStringLiteral("interface/language"), QStringLiteral("EN"));
        QQmlApplicationEngine engine;
        // The engine is declared before the Preferences that refers to it here and in the other
        // tests, so it is destroyed after it.
        Preferences preferences(engine);
        QCOMPARE(preferences.language(), QStringLiteral("cs"));
        QCOMPARE(QSettings().value(QStringLiteral("interface/language")).toString(), QStringLiteral("cs"));

        QSettings().setValue(QStringLiteral("interface/language"), QStringLiteral("de"));
        QQmlApplicationEngine germanEngine;
        // The first Preferences is still alive. The later one must nevertheless set the language
        // of its own engine and the default locale, where "de" becomes "de_DE".
        Preferences german(germanEngine);
        QCOMPARE(germanEngine.uiLanguage(), QStringLiteral("de"));
        QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    }

    // A start in the stored language has nothing to save: a write would make
    // the next settings object of the program rewrite the file and wait for
    // the disk before the window is up.
    void startInTheStoredLanguageLeavesTheFileAlone()
    {
        {
            // The inner block ends the life of this object, which writes its change to disk.
            // Without it a late write could move the file time that is set below.
            QSettings stored;
            stored.setValue(QStringLiteral("interface/language"), QStringLiteral("de"));
        }
        const QString path = QSettings().fileName();
        // Whole seconds, which every file system keeps.
        const QDateTime written = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 86400, Qt::UTC);
        {
            QFile file(path);
            // setFileTime needs an open file. ReadWrite does not truncate, so the stored language
            // survives.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        QQmlApplicationEngine engine;
        Preferences preferences(engine);
        QCOMPARE(preferences.language(), QStringLiteral("de"));
        // Forces out changes still held in memory; a needless write by the constructor would
        // otherwise go unnoticed by the time check.
        QSettings().sync();
        // The file was dated 86400 seconds, one day, back. A rewrite would give it the present
        // time, far from the expected value.
        QCOMPARE(QFileInfo(path).lastModified().toUTC(), written);
    }

    // A first start stores its language only when asked to (once the window
    // is up) or when it ends; a language the user picks is stored at once.
    void firstStartStoresItsLanguageWhenAsked()
    {
        // Works out the expected language the way a first start does, from no stored value and the
        // system locale, so the test does not depend on the language of the machine.
        // QLocale::system() is not changed by the setDefault() in init().
        const QString startLanguage = Preferences::initialLanguage(QVariant(), QLocale::system().name());
        {
            QQmlApplicationEngine engine;
            Preferences preferences(engine);
            QCOMPARE(preferences.language(), startLanguage);
            // The constructor has chosen a language but must not have written it yet.
            QVERIFY(!QSettings().contains(QStringLiteral("interface/language")));
            preferences.storeStartLanguage();
            QCOMPARE(QSettings().value(QStringLiteral("interface/language")).toString(), startLanguage);
        }

        // A program that ends before its window is up keeps it too.
        QSettings().remove(QStringLiteral("interface/language"));
        {
            QQmlApplicationEngine engine;
            // Nothing asks for the language to be stored here. The destructor does it at the
            // closing brace, so the key can only be checked after the block.
            Preferences ending(engine);
        }
        QCOMPARE(QSettings().value(QStringLiteral("interface/language")).toString(), startLanguage);

        QSettings().remove(QStringLiteral("interface/language"));
        QQmlApplicationEngine pickingEngine;
        Preferences picking(pickingEngine);
        // The pick is stored without a call to storeStartLanguage(). This must hold even on a
        // German system, where the pick equals the start language.
        picking.setLanguage(QStringLiteral("de"));
        QCOMPARE(QSettings().value(QStringLiteral("interface/language")).toString(), QStringLiteral("de"));
        // The start language is out of date after a pick, so this late call must not put it back
        // over "de".
        picking.storeStartLanguage();
        QCOMPARE(QSettings().value(QStringLiteral("interface/language")).toString(), QStringLiteral("de"));
    }

    void switchingLanguage()
    {
        QSettings().setValue(QStringLiteral("interface/language"), QStringLiteral("cs"));
        QQmlApplicationEngine engine;
        Preferences preferences(engine);
        QSignalSpy spy(&preferences, &Preferences::languageChanged);
        // Both spies are made after the constructor has run, so they count only the switches
        // below.
        QSignalSpy notices(&LanguageNotice::instance(), &LanguageNotice::languageChanged);
        // A status made while the interface speaks Czech.
        const StatusText listening = StatusText("ZarnPeer", "Komunitní ZARN peer naslouchá na portu %1.").arg(39480);

        // The current language again is no change and sends no signal.
        preferences.setLanguage(QStringLiteral("cs"));
        QCOMPARE(spy.count(), 0);
        // An unsupported language is ignored: neither the signal nor the current language changes.
        preferences.setLanguage(QStringLiteral("fr"));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(preferences.language(), QStringLiteral("cs"));

        preferences.setLanguage(QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        // The controllers hear of the change once the new language is in place, and read their texts anew.
        QCOMPARE(notices.count(), 1);
        // The status was made in Czech but keeps its source text and its argument. toString()
        // translates at the time of the call and then fills in 39480, so old statuses follow the
        // language.
        QCOMPARE(listening.toString(), QStringLiteral("The community ZARN peer is listening on port 39480."));
        // The Czech source text is the lookup key, so it must match the entry in the translations
        // character for character.
        const char *text = "Peněženka je zamčená.";
        QCOMPARE(QCoreApplication::translate("NativeWallet", text), QStringLiteral("Wallet locked."));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));

        preferences.setLanguage(QStringLiteral("de"));
        QCOMPARE(
            QCoreApplication::translate("NativeWallet", text), QStringLiteral("Wallet gesperrt."));
        QCOMPARE(notices.count(), 2);
        QCOMPARE(listening.toString(), QStringLiteral("Der ZARN-Community-Peer lauscht auf Port 39480."));

        // A status text stored in Czech follows the language on the page; one
        // stored in another language, or unknown, stays as it is.
        QCOMPARE(QCoreApplication::translate("Runtime", text), QStringLiteral("Wallet gesperrt."));
        // This text is not a Czech source text known to the context, so translate() hands it back
        // unchanged.
        QCOMPARE(QCoreApplication::translate("Runtime", "Book closed. Wallet locked."),
            QStringLiteral("Book closed. Wallet locked."));
        QCOMPARE(QCoreApplication::translate("Runtime", "Oprava historie selhala. (RPC 0)"),
            QStringLiteral("Oprava historie selhala. (RPC 0)"));
        // The page's own checks have entries of their own.
        QCOMPARE(QCoreApplication::translate("Runtime", "Zadej obnovovací frázi."),
            QStringLiteral("Gib die Wiederherstellungsphrase ein."));
        // Other contexts do not borrow.
        QCOMPARE(QCoreApplication::translate("NativePage", text), QString::fromUtf8(text));

        // Czech is the source language: no translator stays installed.
        preferences.setLanguage(QStringLiteral("cs"));
        // With no translator for the text, translate() returns the source text, which is already
        // the Czech one.
        QCOMPARE(QCoreApplication::translate("NativeWallet", text), QString::fromUtf8(text));
        // Three real switches, to English, German and back to Czech, gave three notices; the two
        // ignored calls gave none.
        QCOMPARE(notices.count(), 3);
        QCOMPARE(listening.toString(), QStringLiteral("Komunitní ZARN peer naslouchá na portu 39480."));
        QCOMPARE(QSettings().value(QStringLiteral("interface/language")).toString(), QStringLiteral("cs"));
    }

    void settingsFileIsOwnerOnly_data()
    {
        QTest::addColumn<QString>("earlierMode"); // empty: no file yet
        // A null string is also empty, so this row skips the preparation and Preferences has to
        // create the file itself.
        QTest::newRow("first start") << QString();
        QTest::newRow("readable by everyone") << QStringLiteral("644");
        QTest::newRow("already owner only") << QStringLiteral("600");
    }

    void settingsFileIsOwnerOnly()
    {
        QFETCH(QString, earlierMode);
        const QString path = QSettings().fileName();
        // Clearing the settings in init() does not promise that the file is gone, and the first
        // row needs it absent.
        QFile::remove(path);
        if (!earlierMode.isEmpty()) {
            QSettings().setValue(QStringLiteral("interface/language"), QStringLiteral("de"));
            // The mode is parsed as octal: "644" becomes 0644, which is 420 in decimal. Reading it
            // as decimal would set quite different bits.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), earlierMode.toUInt(nullptr, 8)) == 0);
        }
        QQmlApplicationEngine engine;
        Preferences preferences(engine);
        // Makes Preferences write, so the mode is checked after a save and not just after
        // construction.
        preferences.setShowProtectionReminder(false);
        QCOMPARE(fileMode(path), QStringLiteral("600"));
        // Restricting the file must not cost the value that was just written.
        QCOMPARE(QSettings().value(QStringLiteral("security/showPostQuantumReminder")), QVariant(false));
        QCOMPARE(preferences.language(), earlierMode.isEmpty() ? QStringLiteral("cs") : QStringLiteral("de"));
    }

    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("from"); // the stored language at start
        QTest::addColumn<QString>("to"); // chosen while running
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("yes");
        // In rows where both languages are equal the later setLanguage() changes nothing, so they
        // test the texts loaded at start.
        QTest::newRow("czech at start") << QStringLiteral("cs") << QStringLiteral("cs") << QStringLiteral("Zrušit")
                                        << QStringLiteral("Ano");
        QTest::newRow("german at start") << QStringLiteral("de") << QStringLiteral("de") << QStringLiteral("Abbrechen")
                                         << QStringLiteral("Ja");
        QTest::newRow("czech to german") << QStringLiteral("cs") << QStringLiteral("de") << QStringLiteral("Abbrechen")
                                         << QStringLiteral("Ja");
        QTest::newRow("czech to english")
            << QStringLiteral("cs") << QStringLiteral("en") << QStringLiteral("Cancel") << QStringLiteral("Yes");
        // The texts of Qt itself have English as their source, so Czech needs a translator here,
        // although the program's own Czech texts need none.
        QTest::newRow("english to czech")
            << QStringLiteral("en") << QStringLiteral("cs") << QStringLiteral("Zrušit") << QStringLiteral("Ano");
    }

    void qtTextsFollowTheLanguage()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, cancel);
        QFETCH(QString, yes);
        const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Without this catalogue the Czech rows would fail with English button texts, so the test
        // stops early and names the cause.
        QVERIFY2(QFile::exists(qtTranslations + QStringLiteral("/qtbase_cs.qm")),
            "Qt's own translations are missing: install qt6-translations-l10n (scripts/setup)");

        QSettings().setValue(QStringLiteral("interface/language"), from);
        QQmlApplicationEngine engine;
        Preferences preferences(engine);
        // A dialog of the window, made before the language changes.
        engine.loadData("import QtQuick\n"
                        "import QtQuick.Controls.Basic\n"
                        "Item {\n"
                        "    function cancelText() { return dialog.standardButton(Dialog.Cancel).text }\n"
                        "    function yesText() { return dialog.standardButton(Dialog.Yes).text }\n"
                        "    Dialog { id: dialog; standardButtons: Dialog.Cancel | Dialog.Yes }\n"
                        "}\n");
        // A QML error leaves this list empty, and constFirst() on an empty list is not allowed.
        QCOMPARE(engine.rootObjects().size(), 1);
        QObject *root = engine.rootObjects().constFirst();
        // The dialog and its buttons already exist, so their texts must be translated anew in
        // place.
        preferences.setLanguage(to);

        // Untyped QML functions return a QVariant, so the return argument must have that type. If
        // the call fails the variant stays invalid and the text is empty, which fails the
        // comparison.
        const auto call = [root](const char *function) {
            QVariant text;
            QMetaObject::invokeMethod(root, function, Q_RETURN_ARG(QVariant, text));
            return text.toString();
        };
        QCOMPARE(call("cancelText"), cancel);
        QCOMPARE(call("yesText"), yes);
        // The file dialog and every other Qt text go through the same translator.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    }

    void protectionReminder()
    {
        QQmlApplicationEngine engine;
        Preferences preferences(engine);
        QSignalSpy spy(&preferences, &Preferences::protectionReminderChanged);
        // With nothing stored the reminder is shown.
        QVERIFY(preferences.showProtectionReminder());
        preferences.setShowProtectionReminder(true);
        QCOMPARE(spy.count(), 0);
        preferences.setShowProtectionReminder(false);
        QCOMPARE(spy.count(), 1);
        // A second object on the same engine has to read the choice from the settings, which
        // proves that it was stored.
        QVERIFY(!Preferences(engine).showProtectionReminder());
    }

    void amountVisibility_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("signalled");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("private") << QStringLiteral("Zabc") << QStringLiteral("private") << true << true
                                 << QStringLiteral("private");
        QTest::newRow("public") << QStringLiteral("Zabc") << QStringLiteral("public") << true << true
                                << QStringLiteral("public");
        // An empty choice is a valid one: it is written and signalled like the other two, and
        // means undecided when read.
        QTest::newRow("undecided") << QStringLiteral("Zabc") << QString() << true << true << QString();
        QTest::newRow("letter case") << QStringLiteral("Zabc") << QStringLiteral("Public") << false << false
                                     << QString();
        QTest::newRow("other text") << QStringLiteral("Zabc") << QStringLiteral("secret") << false << false
                                    << QString();
        // Without an address there is nothing to file the choice under, so even a valid choice is
        // refused.
        QTest::newRow("no address") << QString() << QStringLiteral("private") << false << false << QString();
    }

    void amountVisibility()
    {
        QFETCH(QString, address);
        QFETCH(QString, choice);
        QFETCH(bool, written);
        QFETCH(bool, signalled);
        QFETCH(QString, readBack);
        QQmlApplicationEngine engine;
        Preferences preferences(engine);
        QSignalSpy spy(&preferences, &Preferences::amountVisibilityChanged);
        QCOMPARE(preferences.writeAmountVisibility(address, choice), written);
        QCOMPARE(spy.count(), signalled ? 1 : 0);
        // A refused choice reads back as empty because init() removed all earlier entries.
        QCOMPARE(preferences.readAmountVisibility(address), readBack);
    }

    void amountVisibilityKeyHidesTheAddress()
    {
        const QString address = QStringLiteral("ZsomeWalletAddress");
        const QString key = Preferences::amountVisibilityKey(address);
        // Stored choices are found again only through this exact key, so a change to its form
        // would cut users off from the choices they have saved.
        QCOMPARE(key.size(), 93);
        QVERIFY(!key.contains(address));
        // Addresses that differ only in letter case must not share an entry.
        QVERIFY(key != Preferences::amountVisibilityKey(address.toLower()));

        QQmlApplicationEngine engine;
        Preferences preferences(engine);
        // Goes past writeAmountVisibility() and its check. The reader has to test the value too,
        // and reports an unknown one as undecided.
        QSettings().setValue(key, QStringLiteral("PUBLIC"));
        QCOMPARE(preferences.readAmountVisibility(address), QString());
    }
};

int main(int argc, char **argv)
{
    // A GUI application is needed because one test creates a Qt Quick dialog.
    QGuiApplication application(argc, argv);
    // init() clears the settings of the current organization and application. These names keep
    // that away from the settings of a program with other names.
    QCoreApplication::setOrganizationName(QStringLiteral("ZARN Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("preferences"));
    TstPreferences test;
    // The exit code is not zero when a test fails, which is how a test runner learns of it.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences.moc"
