/*
 * Checks starting the wallet with the desktop session: quoting a program path for a desktop entry,
 * choosing between the binary and its launcher script, and switching the entry on and off. The
 * static helpers are tested on their own; the switching tests then drive a DesktopStartup object
 * and read the files it leaves at desktopEntry() and iconFile(). Those paths are shared by the
 * tests, so each switching test turns the entry off again at its end. Two of them put a plain file
 * where a directory belongs, to make a write fail, and remove it afterwards.
 */
#include "desktopstartup.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TstDesktopStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void execValue_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec"); // empty: refused
        QTest::newRow("plain") << QStringLiteral("/opt/zarn-wallet/bin/zarn-wallet")
                               << QStringLiteral("\"/opt/zarn-wallet/bin/zarn-wallet\"");
        // Two layers of escaping add up. Quoting puts a backslash before $, " and \, then the
        // entry's string format doubles every backslash. So $ becomes \\$ with two backslashes,
        // and a single backslash grows to four.
        QTest::newRow("dollar quote backslash")
            << QStringLiteral("/a$b\"c\\d") << QStringLiteral("\"/a\\\\$b\\\\\"c\\\\\\\\d\"");
        QTest::newRow("backquote") << QStringLiteral("/a`b") << QStringLiteral("\"/a\\\\`b\"");
        // A lone percent sign starts a field code in Exec, so a literal one is doubled; it takes
        // no backslash.
        QTest::newRow("percent") << QStringLiteral("/a%b") << QStringLiteral("\"/a%%b\"");
        // Control characters like these have no accepted form here, so the whole path is refused
        // with an empty result instead of being altered.
        QTest::newRow("tab") << QStringLiteral("/a\tb") << QString();
        QTest::newRow("line feed") << QStringLiteral("/a\nb") << QString();
        QTest::newRow("carriage return") << QStringLiteral("/a\rb") << QString();
    }

    void execValue()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(DesktopStartup::execValue(path), exec);
    }

    // The launcher is looked for one level above the binary's bin directory. The three comparisons
    // go through its states in turn: absent, present but not executable, and executable; only the
    // last one wins over the binary.
    void launcherPreferred()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        const QString executable = root.filePath(QStringLiteral("bin/zarn-wallet"));
        const QString launcher = root.filePath(QStringLiteral("run-zarn-wallet.sh"));
        QCOMPARE(DesktopStartup::programPath(executable), executable);

        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();
        QCOMPARE(DesktopStartup::programPath(executable), executable); // not executable yet
        // Adds the owner's execute bit to the permissions the file already has, so this bit is the
        // only change between the last two comparisons.
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        QCOMPARE(DesktopStartup::programPath(executable), launcher);
    }

    void switchingWritesAndRemovesTheEntry()
    {
        DesktopStartup startup;
        QVERIFY(startup.supported());
        QSignalSpy spy(&startup, &DesktopStartup::changed);
        // Relies on no entry being there when the test begins; the next call then asks for the
        // state already in force and must not signal.
        QVERIFY(!startup.enabled());
        startup.setEnabled(false);
        QCOMPARE(spy.count(), 0);

        startup.setEnabled(true);
        QCOMPARE(spy.count(), 1);
        QVERIFY(startup.enabled());
        QVERIFY(startup.error().isEmpty());
        QFile entry(DesktopStartup::desktopEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        // The last line feed leaves an empty seventh element after the split, which lines.at(6)
        // confirms below.
        QCOMPARE(lines.size(), 7); // six lines, each ended by a line feed
        QCOMPARE(lines.mid(0, 4), (QStringList{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                                               QStringLiteral("Name=ZARN Wallet"), QStringLiteral("Terminal=false")}));
        // The opening quote and the slash show that the value is quoted and that the program path
        // is absolute.
        QVERIFY(lines.at(4).startsWith(QStringLiteral("Exec=\"/")));
        QCOMPARE(lines.at(6), QString());
        entry.close();

        // The icon name resolves in the user's hicolor theme to the program's picture.
        QVERIFY(lines.at(5).startsWith(QStringLiteral("Icon=")));
        // Drops the five characters of "Icon=". The name is then put into the path a theme lookup
        // would use, so the entry and the placed picture cannot drift apart unnoticed.
        const QString iconName = lines.at(5).mid(5);
        const QString icon = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/icons/hicolor/256x256/apps/") + iconName + QStringLiteral(".png");
        QCOMPARE(icon, DesktopStartup::iconFile());
        QImage picture;
        QVERIFY2(picture.load(icon, "PNG"), qPrintable(icon));
        QCOMPARE(picture.size(), QSize(256, 256));

        // No caching: a hand-removed entry reads as off at once.
        QVERIFY(QFile::remove(DesktopStartup::desktopEntry()));
        QVERIFY(!startup.enabled());
        startup.setEnabled(true);
        startup.setEnabled(false);
        QVERIFY(!startup.enabled());
        // One signal from the first switch-on and two from the last pair of calls; neither the
        // request that changed nothing nor the removal by hand adds one.
        QCOMPARE(spy.count(), 3);
        // The icon it placed goes with the entry.
        QVERIFY(!QFileInfo::exists(DesktopStartup::iconFile()));
    }

    void entryWithoutAPlaceForTheIcon()
    {
        // A file where the icon's directory must be: the entry is written,
        // without an icon it could not place.
        const QString apps = QFileInfo(DesktopStartup::iconFile()).absolutePath();
        // The parent has to exist before the blocking file can be created, and any directory left
        // by an earlier test has to go first.
        QDir(apps).removeRecursively();
        QDir().mkpath(QFileInfo(apps).absolutePath());
        QFile blocker(apps);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        DesktopStartup startup;
        startup.setEnabled(true);
        QVERIFY(startup.enabled());
        // A missing icon does not count as a failure: the entry alone decides whether startup is
        // enabled.
        QVERIFY(startup.error().isEmpty());
        QFile entry(DesktopStartup::desktopEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray content = entry.readAll();
        // The leading line feed makes sure that Exec stands at the start of a line of its own.
        QVERIFY(content.contains("\nExec="));
        QVERIFY(!content.contains("Icon="));
        startup.setEnabled(false);
        QVERIFY(QFile::remove(apps));
    }

    void unwritableDirectoryReportsTheError()
    {
        // Root ignores permission bits: a file where the directory must be
        // makes the write fail.
        const QString autostart = QFileInfo(DesktopStartup::desktopEntry()).absolutePath();
        QDir(autostart).removeRecursively();
        QDir().mkpath(QFileInfo(autostart).absolutePath());
        QFile blocker(autostart);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        DesktopStartup startup;
        QSignalSpy spy(&startup, &DesktopStartup::changed);
        startup.setEnabled(true);
        // A failed switch signals too, so that listeners read enabled() and error() again.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!startup.enabled());
        QCOMPARE(startup.error(), QStringLiteral("Nastavení spuštění se systémem se nepodařilo uložit."));
        QVERIFY(QFile::remove(autostart));
        // With the blocker gone, the same object must succeed on a second try, create the
        // directory anew and clear the earlier error.
        startup.setEnabled(true);
        QVERIFY(startup.error().isEmpty());
        startup.setEnabled(false);
    }
};

// The tests need no window, and QImage loads a picture without a GUI application, so they run
// without a display.
QTEST_GUILESS_MAIN(TstDesktopStartup)
#include "tst_desktopstartup.moc"
