// The real program, with its real controllers, walks through the book: the
// driver below starts this executable once per scenario (a process holds
// only one application object) and reads what the scenario printed. Any QML
// warning on the way fails the walk. The "capture" scenario writes the
// pictures that scripts/screenshots asks for.
#include "application.h"
#include "layoutselftest.h"

#include "walkdriver.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using zarn_walk::print;
using zarn_walk::recordMessage;

// Collects the program's objects as they are reported, then starts one scenario once the window is
// loaded. The scenarios proceed through timers on the window and report by printed lines, which
// the test in the parent process compares word for word.
class Walker : public zarn_app::ApplicationObserver
{
public:
    explicit Walker(QStringList arguments)
        : arguments(std::move(arguments))
    {
    }

    void constructed(QObject *object, const QString &name) override { objects.insert(name, object); }
    void published(const QString &) override { }

    void loaded(QQmlApplicationEngine &engine) override
    {
        // An engine without root objects yields null here, and so does a root that is not a
        // window. Both end the run with code 1.
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        if (!window) {
            print(QStringLiteral("no window"));
            // QCoreApplication::exit does nothing while no event loop is running, so the call goes
            // through a zero timer and takes effect once the loop turns.
            QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
            return;
        }
        // Arguments left out read as empty strings and as 0 for the width, which resize ignores.
        // An unknown scenario name ends with code 1.
        const QString scenario = arguments.value(0);
        if (scenario == QLatin1String("walk"))
            walk(arguments.value(1).toInt());
        else if (scenario == QLatin1String("language-switch"))
            switchLanguage();
        else if (scenario == QLatin1String("language-restart"))
            restartInLanguage();
        else if (scenario == QLatin1String("capture"))
            capture(arguments.value(1), arguments.value(2), arguments.value(3).toInt());
        else
            QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    }

private:
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    QString text(const QString &name) const
    {
        QObject *item = find<QObject>(name);
        // The placeholder names the missing item, so it shows up in the printed lines and cannot
        // be mistaken for a real title.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    void call(const char *function, const QVariant &argument = {})
    {
        // An invalid QVariant, the default, stands for no argument. Functions written in QML take
        // their untyped parameters as QVariant, so the value is passed in that form.
        if (argument.isValid())
            QMetaObject::invokeMethod(window, function, Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(window, function);
    }

    // Through the visual tree, as the layout check looks: the buttons that a
    // Repeater makes are not children of the window's object tree.
    QQuickItem *findVisual(const QString &name) const
    {
        return zarn_app::findVisualItem(window->contentItem(), name);
    }

    // Emits the button's clicked signal directly and sends no mouse event, so this does not show
    // that the button can be reached or is enabled. A missing button prints a line and the
    // scenario goes on.
    void click(const QString &name)
    {
        if (QObject *button = findVisual(name))
            QMetaObject::invokeMethod(button, "clicked");
        else
            print(QStringLiteral("missing ") + name);
    }

    // The window is the timer's context object, so a pending step is dropped if the window is
    // destroyed first.
    void later(int milliseconds, std::function<void()> step) { QTimer::singleShot(milliseconds, window, step); }

    // Opens the book and goes on once the cover has turned; a loaded machine
    // may take longer than the animation's 225 ms.
    void openThen(std::function<void()> step, int attempts = 100)
    {
        // The full count marks the first call, so openBook is called once and the retries only
        // wait. With 100 attempts 50 ms apart the wait lasts about 5 seconds; after that the step
        // runs anyway, and the walk then prints "opened 0", which fails the test.
        if (attempts == 100)
            call("openBook");
        if (window->property("bookOpened").toBool() || attempts == 0) {
            step();
            return;
        }
        later(50, [this, step, attempts] { openThen(step, attempts - 1); });
    }

    void resize(int width)
    {
        // A width of 0 leaves the window as it is. From 680 up the height is 780, below that 720:
        // 1180 gives 1180x780, and 679 gives 679x720.
        if (width > 0)
            window->resize(width, width >= 680 ? 780 : 720);
    }

    void walk(int width)
    {
        resize(width);
        later(200, [this] {
            QQuickItem *cover = find(QStringLiteral("closedBook"));
            // The truth value prints as 1 or 0, and the test looks for "closed 1". A missing cover
            // prints 0 as well.
            print(QStringLiteral("closed %1").arg(cover && cover->isVisible()));
            openThen([this] {
                print(QStringLiteral("opened %1").arg(window->property("bookOpened").toBool()));
                // Only the compact layout is asked to unfold its contents; the test expects this
                // line just for widths below 680.
                if (window->property("compact").toBool()) {
                    click(QStringLiteral("toolbarToggle"));
                    QQuickItem *panel = find(QStringLiteral("chapterPanel"));
                    print(QStringLiteral("contents unfolded %1").arg(panel && panel->isVisible()));
                }
                const QStringList titles = window->property("chapters").toStringList();
                for (int index = 0; index < 13; ++index) {
                    call("turnTo", index);
                    // Lets events queued by the page change be handled before the controls and the
                    // title are looked up.
                    QCoreApplication::processEvents();
                    checkNames(index);
                    auto *loader = find<QObject>(QStringLiteral("pageLoader"));
                    // A chapter counts as shown when three things agree: the window's page number,
                    // a loaded item, and a title equal to the entry in the window's own chapter
                    // list. Comparing with that list keeps the check independent of the language.
                    const bool shown = window->property("page").toInt() == index && loader
                        && loader->property("item").value<QObject *>() && text(QStringLiteral("pageTitle")) == titles.value(index);
                    print(QStringLiteral("chapter %1 %2").arg(index).arg(shown ? QStringLiteral("shown") : QStringLiteral("missing")));
                }
                // Unlike opening, closing is checked at once without polling, so bookOpened must
                // be false and the cover visible as soon as closeBook returns.
                call("closeBook");
                QQuickItem *cover = find(QStringLiteral("closedBook"));
                print(QStringLiteral("closed again %1").arg(!window->property("bookOpened").toBool() && cover && cover->isVisible()));
                later(100, [] { QCoreApplication::exit(0); });
            });
        });
    }

    // The controls that the built-in layout check looks up on each chapter,
    // by the window's object search or, where marked, in the visual tree.
    void checkNames(int chapter)
    {
        // A chapter absent from both tables, such as 0 or 2, has nothing to look up and reports
        // that it has its controls. Chapter 1 is in both, so its password field is sought in the
        // object tree and its payment fields in the visual tree.
        static const QHash<int, QStringList> objects{
            {1, {QStringLiteral("unlockPassword")}},
            {4, {QStringLiteral("revealHolyWords")}},
            {7,
             {QStringLiteral("installedWalletVersion"), QStringLiteral("automaticWalletUpdates"),
              QStringLiteral("mineAtWalletStart"), QStringLiteral("openPostQuantumProtection"),
              QStringLiteral("walletStartAtLogin"), QStringLiteral("openAdsSettings")}},
            {8, {QStringLiteral("stakingActivation")}},
            {9, {QStringLiteral("confessionalRooms")}},
            {11, {QStringLiteral("receiveZarnAds"), QStringLiteral("showZarnAdsWhileLocked")}},
        };
        static const QHash<int, QStringList> visual{
            {1,
             {QStringLiteral("sendRecipient"), QStringLiteral("sendAmount"), QStringLiteral("sendVariableSymbol"),
              QStringLiteral("recordPaymentVoice"), QStringLiteral("attachPaymentMp3"),
              QStringLiteral("receiveVariableSymbol"), QStringLiteral("registerPaymentVoice"),
              QStringLiteral("chapter9"), QStringLiteral("chapter10"), QStringLiteral("chapter11")}},
            {10,
             {QStringLiteral("altar-blessing"), QStringLiteral("altar-sermon"), QStringLiteral("altar-cleansing"),
              QStringLiteral("altar-redemption"), QStringLiteral("altar-candle")}},
            {12, {QStringLiteral("localNodeStatus"), QStringLiteral("ownNodePeers"), QStringLiteral("ownNodePeerPort")}},
        };
        QStringList missing;
        for (const QString &name : objects.value(chapter))
            if (!find(name))
                missing.append(name);
        for (const QString &name : visual.value(chapter))
            if (!findVisual(name))
                missing.append(name);
        // These two checks look at the content of a label, not just its presence. If the label
        // itself is missing, its placeholder text lacks the number too, so the chapter reports
        // both the name and the content.
        if (chapter == 8 && !text(QStringLiteral("stakingActivation")).contains(QLatin1String("10000")))
            missing.append(QStringLiteral("the activation height"));
        // The version is taken from the running application, so the check needs no change when the
        // version does.
        if (chapter == 7 && !text(QStringLiteral("installedWalletVersion")).contains(QCoreApplication::applicationVersion()))
            missing.append(QStringLiteral("the installed version"));
        // All missing names go into one line, so a single run shows everything a chapter lacks.
        // The test matches the success wording exactly.
        print(missing.isEmpty() ? QStringLiteral("chapter %1 has its controls").arg(chapter)
                                : QStringLiteral("chapter %1 lacks %2").arg(chapter).arg(missing.join(QLatin1Char(' '))));
    }

    void switchLanguage()
    {
        later(100, [this] {
            openThen([this] {
                call("turnTo", 1);
                click(QStringLiteral("headerLanguage_de"));
                // The title is read straight after the click, without going back to the event
                // loop, so the page has to be translated by the time the click returns.
                print(QStringLiteral("title ") + text(QStringLiteral("pageTitle")));
                QCoreApplication::exit(0);
            });
        });
    }

    // Sets no language itself; what it prints comes from whatever the earlier process left in the
    // shared home. The cover's text is read before the book is opened, the title of chapter 1
    // after.
    void restartInLanguage()
    {
        later(100, [this] {
            print(QStringLiteral("cover ") + text(QStringLiteral("openBook")));
            openThen([this] {
                call("turnTo", 1);
                print(QStringLiteral("title ") + text(QStringLiteral("pageTitle")));
                QCoreApplication::exit(0);
            });
        });
    }

    void save(const QString &path)
    {
        const bool saved = window->grabWindow().save(path);
        print(QStringLiteral("%1 %2").arg(saved ? QStringLiteral("wrote") : QStringLiteral("could not write"), path));
        // A failed picture is remembered instead of ending the run, so the remaining ones are
        // still tried and the exit code tells of the failure at the end.
        if (!saved)
            failed = true;
    }

    void capture(const QString &prefix, const QString &language, int width)
    {
        // The language is set before the resize and the 400 ms wait, so the first picture is taken
        // after both have had time to show.
        if (QObject *preferences = objects.value(QStringLiteral("preferences")))
            preferences->setProperty("language", language);
        resize(width);
        later(400, [this, prefix] {
            save(prefix + QStringLiteral("-closed.png"));
            openThen([this, prefix] {
                call("turnTo", 0);
                later(200, [this, prefix] {
                    save(prefix + QStringLiteral("-open.png"));
                    // The wide layout ends with two pictures. The compact one goes on to unfold
                    // the contents and takes a third after another 500 ms.
                    if (!window->property("compact").toBool()) {
                        QCoreApplication::exit(failed ? 1 : 0);
                        return;
                    }
                    click(QStringLiteral("toolbarToggle"));
                    later(500, [this, prefix] {
                        save(prefix + QStringLiteral("-contents.png"));
                        QCoreApplication::exit(failed ? 1 : 0);
                    });
                });
            });
        });
    }

    QStringList arguments;
    // Filled by constructed() under the names the program reports. The walker only looks objects
    // up here and does not delete them.
    QHash<QString, QObject *> objects;
    QQuickWindow *window = nullptr;
    bool failed = false;
};

int runScenario(int argc, char **argv)
{
    // argv: program --scenario NAME [ARGUMENTS...]
    QStringList arguments;
    // Skips the program name and the --scenario switch, so the walker's argument 0 is the scenario
    // name.
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    qInstallMessageHandler(recordMessage);
    Walker walker(arguments);
    // The program is told of one argument, its own name, so it does not see the scenario's words.
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

class TstBookWalk : public QObject
{
    Q_OBJECT

private:
    // Lines holds the child's standard output without its empty lines; errors holds its standard
    // error, used to explain a failed check.
    struct Outcome
    {
        QStringList lines;
        QString errors;
    };

    Outcome runScenario(const QStringList &arguments, const QString &home)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        // The XDG folders are set along with HOME, because values inherited from the user's
        // session would otherwise take precedence and lead the child to the real settings.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--scenario")} + arguments);
        // A child still running after 60 seconds is killed. It has then not printed "exit 0", so
        // the test fails on that line and can still show the output gathered so far.
        if (!process.waitForFinished(60000))
            process.kill();
        return {QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QString freshHome()
    {
        // The counter gives each call its own folder under the current directory. The folders
        // outlive the test, so one left by an earlier run is removed before it is made anew.
        const QString home = QDir::currentPath() + QStringLiteral("/home-") + QString::number(++homes);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        return home;
    }

    static QStringList qmlWarnings(const QStringList &lines)
    {
        // The pattern is anchored at the start, so a line that merely mentions the words further
        // on is not counted.
        return lines.filter(QRegularExpression(QStringLiteral("^qml warning: ")));
    }

    int homes = 0;

private Q_SLOTS:
    void walkEveryChapter_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("spread") << 1180;
        // 679 lies one below the width of 680 at which resize changes the height and the test
        // stops expecting the folded contents.
        QTest::newRow("compact") << 679;
        QTest::newRow("narrowest") << 300;
    }

    void walkEveryChapter()
    {
        QFETCH(int, width);
        const Outcome outcome = runScenario({QStringLiteral("walk"), QString::number(width)}, freshHome());
        // Joined output and errors serve as the failure message, so a failed check shows the whole
        // walk and not just the line that was missing.
        const QString all = outcome.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + outcome.errors;
        QVERIFY2(outcome.lines.contains(QStringLiteral("exit 0")), qPrintable(all));
        QVERIFY2(qmlWarnings(outcome.lines).isEmpty(), qPrintable(qmlWarnings(outcome.lines).join(QLatin1Char('\n'))));
        QVERIFY2(outcome.lines.contains(QStringLiteral("closed 1")), qPrintable(all));
        QVERIFY2(outcome.lines.contains(QStringLiteral("opened 1")), qPrintable(all));
        if (width < 680)
            QVERIFY2(outcome.lines.contains(QStringLiteral("contents unfolded 1")), qPrintable(all));
        // Must match the walker's own loop over chapters 0 to 12; each of them has to print both
        // lines.
        for (int index = 0; index < 13; ++index) {
            QVERIFY2(outcome.lines.contains(QStringLiteral("chapter %1 shown").arg(index)), qPrintable(all));
            QVERIFY2(outcome.lines.contains(QStringLiteral("chapter %1 has its controls").arg(index)), qPrintable(all));
        }
        QVERIFY2(outcome.lines.contains(QStringLiteral("closed again 1")), qPrintable(all));
    }

    void languageSurvivesRestart()
    {
        // Both processes get this one home. A fresh one for the second would lose the saved
        // language and leave nothing to test.
        const QString home = freshHome();
        const Outcome switched = runScenario({QStringLiteral("language-switch")}, home);
        QVERIFY2(switched.lines.contains(QStringLiteral("exit 0")), qPrintable(switched.errors));
        QVERIFY2(switched.lines.contains(QStringLiteral("title Senden")), qPrintable(switched.lines.join(QLatin1Char('\n'))));
        QVERIFY(qmlWarnings(switched.lines).isEmpty());

        const Outcome restarted = runScenario({QStringLiteral("language-restart")}, home);
        // The second process was given no language, so a German cover and title can only come from
        // what the first one stored.
        QVERIFY2(restarted.lines.contains(QStringLiteral("cover Wallet öffnen")),
                 qPrintable(restarted.lines.join(QLatin1Char('\n'))));
        QVERIFY(restarted.lines.contains(QStringLiteral("title Senden")));
        QVERIFY(qmlWarnings(restarted.lines).isEmpty());
    }
};

int main(int argc, char **argv)
{
    // The child must branch off before QCoreApplication is created, as the real program brings its
    // own application object. Three arguments are enough here, since the scenario name may stand
    // without further words.
    if (argc >= 3 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argc, argv);
    QCoreApplication application(argc, argv);
    TstBookWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookwalk.moc"
