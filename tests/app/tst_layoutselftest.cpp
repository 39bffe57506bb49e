// The built-in layout check: the real program checks its own window at the
// widths that matter and passes, and a window that lacks what the check
// needs makes it report each problem and end with 1. Every run is a process
// of its own, because the check ends the event loop of its application.
#include "layoutselftest.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Has to match the text the check writes to standard error; run() uses it to pick out the failures
// and cuts it off.
const QString failurePrefix = QStringLiteral("Layout check failed: ");

// argv: program --scenario WIDTH BROKEN. Runs the check on the stand-in
// book window the way main starts it.
int runStandIn(char **argv)
{
    // main() comes here only with at least four arguments, so argv[2] and argv[3] exist.
    const int width = QByteArray(argv[2]).toInt();
    const QString broken = QString::fromUtf8(argv[3]);
    // A count of 1 hides the scenario arguments from Qt. QGuiApplication keeps a reference to it,
    // so it is declared first and outlives the application.
    int count = 1;
    QGuiApplication application(count, argv);
    QQmlApplicationEngine engine;
    // Initial properties take effect only if they are set before load(); they reach the root
    // object as it is created.
    engine.setInitialProperties({ { QStringLiteral("broken"), broken } });
    engine.load(QUrl::fromLocalFile(QStringLiteral(ZARN_TEST_DATA "/layoutbook.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 2;
    // The height follows the page mode as in programPassesItsOwnCheck(): 679 gives 679x720, and
    // 680 gives 680x780.
    window->resize(width, width >= 680 ? 780 : 720);
    // The timer fires only once exec() is running, so the check finds a live event loop to end,
    // and the code it ends with becomes the exit code of the process.
    QTimer::singleShot(180, &application, [window, width] { zarn_app::startLayoutSelfTest(window, width, {}); });
    return application.exec();
}

// What every chapter check says about a window that has none of the
// chapters' controls, in the order of the walk.
QStringList missingChapterControls()
{
    // The list is compared whole, so order and repeats both count: 7 payment lines, 9 single ones,
    // 5 altar lines and 4 closing ones make 25. A check added to the walk, removed or moved has to
    // be changed here too.
    QStringList failures;
    for (int i = 0; i < 7; ++i)
        failures.append(QStringLiteral("payment control exists in the actual page"));
    failures << QStringLiteral("staking activation is visible when locked")
             << QStringLiteral("settings shows the installed version")
             << QStringLiteral("settings includes automatic wallet update checks")
             << QStringLiteral("settings offers starting mining at launch")
             << QStringLiteral("settings always exposes post-quantum protection")
             << QStringLiteral("settings exposes advertising") << QStringLiteral("settings ad button opens advertising")
             << QStringLiteral("Vozerarudo loads its room picker")
             << QStringLiteral("chat and altar are reachable from chapter navigation");
    for (int i = 0; i < 5; ++i)
        failures.append(QStringLiteral("altar offering is visible to a locked wallet"));
    failures << QStringLiteral("advertising is reachable through the actual chapter menu")
             << QStringLiteral("advertising chapter button navigates")
             << QStringLiteral("advertising preferences are available while the wallet is locked")
             << QStringLiteral("own node page loads its actual controls");
    return failures;
}

} // namespace

class TstLayoutSelfTest : public QObject
{
    Q_OBJECT

private:
    struct Outcome
    {
        // Stays -1 for a run that crashed, which no expected result matches.
        int exitCode = -1;
        QStringList failures; // the check texts, without the prefix
        QStringList log;
    };

    // Runs one process to its end and sorts what it wrote. Only standard error is read; each line
    // goes into the log, and lines with the failure prefix also go into failures, in the order
    // they were written.
    static Outcome run(
        const QString &program, const QStringList &arguments, const QString &home, const QString &locale = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The XDG variables take precedence over HOME, so inherited values would lead the program
        // to the user's real settings and data. The rest of the environment is passed on,
        // including any choice of display platform.
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        // A fresh home has no stored language: the program speaks the system's.
        if (!locale.isEmpty()) {
            // LC_ALL overrides the other locale variables, and LANGUAGE may list preferred
            // languages ahead of them, so an inherited list is removed.
            environment.insert(QStringLiteral("LC_ALL"), locale);
            environment.insert(QStringLiteral("LANG"), locale);
            environment.remove(QStringLiteral("LANGUAGE"));
        }
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(60000))
            process.kill();
        Outcome outcome;
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.log = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : std::as_const(outcome.log))
            if (line.startsWith(failurePrefix))
                outcome.failures.append(line.mid(failurePrefix.size()));
        return outcome;
    }

    // The home lies inside the scratch directory, which init() replaces, so no settings carry over
    // from one data row to the next.
    Outcome runProgram(const QStringList &arguments, const QString &locale = {})
    {
        return run(QStringLiteral(ZARN_WALLET_EXECUTABLE), arguments, scratch->filePath(QStringLiteral("home")), locale);
    }

    // Assigning a new directory in init() destroys the old one, and its files go with it.
    std::unique_ptr<QTemporaryDir> scratch;

private Q_SLOTS:
    void init()
    {
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
    }

    // Every width that changes the layout, in each language of the book.
    void programPassesItsOwnCheck_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("capture");
        for (const char *locale : { "cs_CZ.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8" }) {
            // Screenshots are taken for one language only, at 679, 680 and 1180. That covers both
            // page modes without repeating the captures for each of the 15 rows.
            const bool czech = qstrcmp(locale, "cs_CZ.UTF-8") == 0;
            // The first two letters keep row names unique across languages, as in "cs wide" and
            // "de wide".
            const QByteArray language = QByteArray(locale).left(2);
            QTest::addRow("%s narrowest", language.constData()) << 300 << QString::fromLatin1(locale) << false;
            QTest::addRow("%s last single page", language.constData()) << 679 << QString::fromLatin1(locale) << czech;
            QTest::addRow("%s first spread", language.constData()) << 680 << QString::fromLatin1(locale) << czech;
            QTest::addRow("%s wide", language.constData()) << 1180 << QString::fromLatin1(locale) << czech;
            QTest::addRow("%s widest", language.constData()) << 2000 << QString::fromLatin1(locale) << false;
        }
    }

    void programPassesItsOwnCheck()
    {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QFETCH(bool, capture);
        const int height = width >= 680 ? 780 : 720;
        // A prefix and not a file name: the program adds "-closed.png", "-node.png" and
        // "-open.png" to it.
        const QString prefix = scratch->filePath(QStringLiteral("shot"));
        QStringList arguments { QStringLiteral("--layout-test"), QString::number(width) };
        if (capture)
            arguments << QStringLiteral("--capture") << prefix;

        const Outcome outcome = runProgram(arguments, locale);
        const QString log = outcome.log.join(QLatin1Char('\n'));
        // Checked before the exit code, so that a failing run prints its log and not just a
        // differing number.
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(log));
        QCOMPARE(outcome.exitCode, 0);
        // At 1180 a line such as "Layout 1180x780  content=900  field=400  pages=spread" matches,
        // whatever the two measured numbers are. The anchors demand a whole line, and the double
        // spaces are part of the format.
        const QRegularExpression summary(QStringLiteral("^Layout %1x%2  content=\\d+  field=\\d+  pages=%3$")
                                             .arg(width)
                                             .arg(height)
                                             .arg(width >= 680 ? QStringLiteral("spread") : QStringLiteral("single")));
        QVERIFY2(outcome.log.indexOf(summary) >= 0, qPrintable(log));

        // Only plain files starting with "shot" are listed, so the home directory beside them does
        // not count. Sorting by name gives the fixed order closed, node, open.
        const QStringList shots = QDir(scratch->path()).entryList({ QStringLiteral("shot*") }, QDir::Files, QDir::Name);
        if (!capture) {
            // Without --capture the program must not leave a picture behind.
            QVERIFY2(shots.isEmpty(), qPrintable(shots.join(QLatin1Char(' '))));
            return;
        }
        QCOMPARE(shots,
            (QStringList {
                QStringLiteral("shot-closed.png"), QStringLiteral("shot-node.png"), QStringLiteral("shot-open.png") }));
        for (const QString &shot : shots) {
            const QImage image(scratch->filePath(shot));
            QVERIFY2(!image.isNull(), qPrintable(shot));
            QCOMPARE(image.size(), QSize(width, height));
        }
    }

    // A screenshot that cannot be written fails the check at the cover.
    void unwritableScreenshotFails()
    {
        // The directory "missing" is never created, so saving the first picture has to fail.
        const Outcome outcome = runProgram({ QStringLiteral("--layout-test"),
            QStringLiteral("1180"),
            QStringLiteral("--capture"),
            scratch->filePath(QStringLiteral("missing/shot")) });
        QCOMPARE(outcome.failures, QStringList { QStringLiteral("cover screenshot saved") });
        QCOMPARE(outcome.exitCode, 1);
        // The summary line belongs to a completed run, so it must be absent after an early stop.
        QVERIFY(outcome.log.indexOf(QRegularExpression(QStringLiteral("^Layout \\d"))) < 0);
    }

    void windowMissingWhatTheCheckNeeds_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QStringList>("failures");
        // Problems of the cover, the opening and the frame stop the run at once.
        QTest::newRow("no cover") << 679 << QStringLiteral("no cover")
                                  << QStringList { QStringLiteral("starts closed") };
        QTest::newRow("cover button off the window")
            << 679 << QStringLiteral("button off the window")
            << QStringList { QStringLiteral("cover button has a touch target and fits") };
        QTest::newRow("cover never opens")
            << 1180 << QStringLiteral("never opens") << QStringList { QStringLiteral("cover opens") };
        QTest::newRow("no recovery chapter") << 1180 << QStringLiteral("no recovery chapter")
                                             << QStringList { QStringLiteral("native recovery chapter exists") };
        QTest::newRow("no book frame") << 679 << QStringLiteral("no book frame")
                                       << QStringList { QStringLiteral("all items present") };
        // Past the frame every problem is reported and the walk goes on.
        QTest::newRow("no chapters, spread") << 1180 << QString() << missingChapterControls();
        // The folded toolbar is checked before the walk through the chapters, so its failure comes
        // first, ahead of the other 25.
        QTest::newRow("no chapters, contents open when narrow")
            << 679 << QStringLiteral("contents unfolded")
            << QStringList { QStringLiteral("wide navigation is visible and the mobile toolbar starts folded") }
                + missingChapterControls();
        // Closing the book is the last step, so its failure follows the 25 of the chapters.
        QTest::newRow("no chapters, book stays open")
            << 300 << QStringLiteral("stays open")
            << missingChapterControls() + QStringList { QStringLiteral("close restores the cover") };
    }

    void windowMissingWhatTheCheckNeeds()
    {
        QFETCH(int, width);
        QFETCH(QString, broken);
        QFETCH(QStringList, failures);
        const Outcome outcome = run(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--scenario"), QString::number(width), broken },
            scratch->filePath(QStringLiteral("home")));
        QCOMPARE(outcome.failures, failures);
        QCOMPARE(outcome.exitCode, 1);
    }

    void findVisualItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found"); // the item's "tag"; empty: none
        QTest::newRow("the root itself") << QStringLiteral("root") << QStringLiteral("root");
        // The nested twin lies deeper but in an earlier branch than its namesake. A search level
        // by level would return "sibling" instead.
        QTest::newRow("first in depth-first order") << QStringLiteral("twin") << QStringLiteral("nested");
        // A Repeater gives its copies to its own parent item, here the root, so walking the child
        // items meets them in model order.
        QTest::newRow("made by a repeater") << QStringLiteral("repeated") << QStringLiteral("first copy");
        // Visibility does not limit the search, so finding an item says nothing about whether it
        // is shown.
        QTest::newRow("under a hidden item") << QStringLiteral("hidden child") << QStringLiteral("hidden child");
        QTest::newRow("object that is not an item") << QStringLiteral("plain object") << QString();
        QTest::newRow("item taken off the page") << QStringLiteral("detached") << QString();
        QTest::newRow("name differing in case") << QStringLiteral("Twin") << QString();
    }

    void findVisualItem()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            Item {
                objectName: "root"
                property string tag: "root"
                property QtObject plain: QtObject { objectName: "plain object" }
                property Item detached: Item { objectName: "detached" }
                Item {
                    Item { objectName: "twin"; property string tag: "nested" }
                }
                Item { objectName: "twin"; property string tag: "sibling" }
                Repeater {
                    model: ["first copy", "second copy"]
                    Item { required property string modelData; objectName: "repeated"; property string tag: modelData }
                }
                Item {
                    visible: false
                    Item { objectName: "hidden child"; property string tag: "hidden child" }
                }
            })",
            QUrl());
        // create() returns null if the inline QML has an error, and errorString() then tells why.
        // The pointer owns the root and is declared after the engine, so the items are destroyed
        // before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickItem *item = zarn_app::findVisualItem(qobject_cast<QQuickItem *>(root.get()), name);
        // The tag tells items with the same name apart; with no item found, an empty string is
        // compared.
        QCOMPARE(item ? item->property("tag").toString() : QString(), found);
        // A null root is accepted and finds nothing, so callers may pass on a failed cast.
        QVERIFY(!zarn_app::findVisualItem(nullptr, name));
    }
};

int main(int argc, char **argv)
{
    // Decided before any application object is made, because a process can hold only one and
    // runStandIn() creates its own. The count is tested first, so argv[1] is read only when it
    // exists.
    if (argc >= 4 && qstrcmp(argv[1], "--scenario") == 0)
        return runStandIn(argv);
    // The item search creates Qt Quick items in this process, so a plain QCoreApplication would
    // not be enough.
    QGuiApplication application(argc, argv);
    TstLayoutSelfTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layoutselftest.moc"
