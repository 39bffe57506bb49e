// The composition root, run for real: the driver below starts this same
// executable once per scenario, because a process can hold only one
// application object, and checks what the scenario printed and returned.
#include "application.h"
#include "mining.h"
#include "mobiletools.h"
#include "nativewallet.h"
#include "pqsetup.h"
#include "services/ads/walletads.h"
#include "walletbooks.h"
#include "zarnnodehost.h"
#include "zarnpeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMediaPlayer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 95 characters, 1 + 94, so it has the length of an ordinary address.
const QString validAddress = QStringLiteral("Z") + QString(94, QLatin1Char('a'));

// Runs inside the application; every line it prints is one fact that the
// driver compares.
class Recorder : public zarn_app::ApplicationObserver
{
public:
    // The scenario name selects the branch taken in loaded(). It is the part of the command line
    // after --scenario.
    explicit Recorder(QString scenario)
        : scenario(std::move(scenario))
    {
    }

    void constructed(QObject *object, const QString &name) override
    {
        // Kept so that get() can find the object by name. The pointers are not cleared on
        // destruction, so they are only good while the application is running.
        objects.insert(name, object);
        print(QStringLiteral("constructed ") + name);
        // The lambda holds its own copy of the name, because the reference ends with this call
        // while the signal comes at teardown. By then only the QObject part of the object is left,
        // so nothing but the name may be used.
        QObject::connect(object, &QObject::destroyed, [name] { print(QStringLiteral("destroyed ") + name); });
    }

    void published(const QString &name) override { print(QStringLiteral("published ") + name); }

    // Prints the facts common to all scenarios, then arranges how this run ends. Each branch must
    // lead to the end of the event loop, otherwise the driver waits until its 60-second limit.
    void loaded(QQmlApplicationEngine &engine) override
    {
        print(QStringLiteral("loaded"));
        // Without a root window the size is printed as -1x-1, so a failed load shows up as a fact
        // and not as a crash at this place.
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        print(QStringLiteral("window %1x%2").arg(window ? window->width() : -1).arg(window ? window->height() : -1));
        print(QStringLiteral("identity %1/%2 test-mode %3")
                  .arg(QGuiApplication::organizationName(), QGuiApplication::applicationName())
                  .arg(QStandardPaths::isTestModeEnabled()));
        QQmlContext *context = engine.rootContext();
        // A property that was not set would read as null too. The driver therefore also looks for
        // "published pqStatusBadge".
        const bool badgeIsNull = context->contextProperty(QStringLiteral("pqStatusBadge")).value<QObject *>() == nullptr;
        print(QStringLiteral("badge null %1").arg(badgeIsNull));
        // Only the first available size is printed; the driver expects "256 px".
        const QIcon icon = window ? window->icon() : QIcon();
        print(QStringLiteral("icon %1").arg(icon.isNull() ? QStringLiteral("none")
                                                          : QStringLiteral("%1 px").arg(icon.availableSizes().value(0).width())));
        // Comes before the loop gets another turn, so it describes what exists before the first
        // frame.
        printStartupWork(window);
        // Does not return: after the checks this scenario leaves by the exit(7) at the end, like
        // "plain".
        if (scenario == QLatin1String("wiring"))
            checkWiring();
        // frameSwapped is emitted for each frame, so the connection is single-shot. Being queued,
        // it lets the handlers called directly finish, and the later parts are counted after they
        // were made.
        if (scenario == QLatin1String("first frame")) {
            // Queued after the program's own handler of the same signal.
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [this, window] {
                    print(QStringLiteral("after the first frame: %1").arg(laterParts(window)));
                    // 7 is neither the 0 of a normal end nor the 1 of a refused command line. An
                    // "exit 7" line thus proves that the window was loaded and the recorder itself
                    // ended the loop.
                    QCoreApplication::exit(7);
                },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
        if (scenario == QLatin1String("close")) {
            // The user closes the window: the loop ends by itself with 0.
            QObject::connect(window, &QWindow::visibleChanged, window, [](bool visible) {
                print(QStringLiteral("visible %1").arg(visible));
            });
            // Half a second gives the window system time to show the window. The exposed fact is
            // printed before closing, since afterwards it would say nothing about whether the
            // window was up.
            QTimer::singleShot(500, window, [window] {
                print(QStringLiteral("exposed %1").arg(window->isExposed()));
                window->close();
            });
            return;
        }
        if (scenario.startsWith(QLatin1String("signal "))) {
            // A logout or kill while the window is up.
            const int signalNumber = scenario.mid(7).toInt();
            // The process signals itself while its loop is running. No exit() is called here, so
            // the loop can end only through the program's own signal handling.
            QTimer::singleShot(200, window, [signalNumber] { ::kill(::getpid(), signalNumber); });
            return;
        }
        // Leaves right after the start-up single shots of a normal start, which
        // were queued before this one, and long before the layout self-test's
        // first tick (180 ms), however slow the machine.
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    }

    // Static, so that the destroyed handlers and runScenario() can print without a recorder at
    // hand.
    static void print(const QString &line)
    {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        // Standard output is a pipe here and would be buffered in blocks. Flushing line by line
        // lets the driver see the facts printed before a crash.
        std::fflush(stdout);
    }

private:
    // Which of the parts that the window's first frame does not show exist:
    // the open book's page and the privacy overlay.
    static QString laterParts(QQuickWindow *window)
    {
        // Converted to int so that the line shows 0 or 1. A missing window counts as having
        // neither part.
        const auto has = [window](const char *name) {
            return int(window && window->findChild<QObject *>(QLatin1String(name)) != nullptr);
        };
        return QStringLiteral("page %1 privacy overlay %2").arg(has("pageLoader")).arg(has("privacyOverlay"));
    }

    // What the first frame does not need: a media player, the dialog module
    // that only some pages import, and the parts it does not show.
    void printStartupWork(QQuickWindow *window) const
    {
        // findChildren() searches the whole tree below each recorded object, so a player deep
        // inside a controller is counted as well.
        qsizetype players = 0;
        for (QObject *object : objects)
            players += object->findChildren<QMediaPlayer *>().size();
        // The kernel lists the files mapped into the process there, loaded libraries among them.
        // If the list cannot be read, the module is reported as not loaded.
        QFile maps(QStringLiteral("/proc/self/maps"));
        const bool dialogs = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6QuickDialogs2");
        print(QStringLiteral("start-up media players %1 dialog module %2").arg(players).arg(dialogs));
        print(QStringLiteral("start-up %1").arg(laterParts(window)));
    }

    // Gives null both for an unknown name and for an object of another class, so the name must be
    // the one passed to constructed() and T its class.
    template<typename T>
    T *get(const QString &name) const
    {
        return qobject_cast<T *>(objects.value(name));
    }

    // Sends one signal after the other and reads the receivers in the next statement. The loop has
    // no turn in between, so only connections that deliver directly can pass. The order counts:
    // the wallet is opened before switching and locked last.
    void checkWiring()
    {
        auto *nativeWallet = get<NativeWallet>(QStringLiteral("nativeWallet"));
        auto *mining = get<Mining>(QStringLiteral("mining"));
        auto *pqSetup = get<PqSetup>(QStringLiteral("pqSetup"));
        auto *ads = get<WalletAds>(QStringLiteral("walletAds"));
        auto *books = get<WalletBooks>(QStringLiteral("walletBooks"));
        auto *host = get<ZarnNodeHost>(QStringLiteral("zarnNodeHost"));
        auto *peer = get<ZarnPeer>(QStringLiteral("zarnPeer"));

        // Printed before anything is changed, so it shows what the start-up itself handed to the
        // peer.
        print(QStringLiteral("peer at start %1 %2 %3")
                  .arg(peer->peers().join(QLatin1Char(',')))
                  .arg(peer->listenPort())
                  .arg(peer->shareEnabled()));

        // One NativeWallet::changed reaches mining, protection and ads.
        nativeWallet->setProperty("address", validAddress);
        print(QStringLiteral("after open: mining %1 pq %2 ads %3")
                  .arg(mining->startupAddress() == validAddress)
                  .arg(pqSetup->unlocked())
                  .arg(ads->walletOpen()));

        // Emitted here in place of a real switch of books. The wallet stays open, so an empty
        // mining address can only come from this signal.
        Q_EMIT books->switching();
        print(QStringLiteral("after switching: mining address empty %1").arg(mining->startupAddress().isEmpty()));

        // Three values that differ from those at the start: another peer list, another port, and
        // sharing turned on.
        Q_EMIT host->peerConfigurationChanged({QStringLiteral("https://peer.invalid/p")}, 40000, true);
        print(QStringLiteral("peer after change %1 %2 %3")
                  .arg(peer->peers().join(QLatin1Char(',')))
                  .arg(peer->listenPort())
                  .arg(peer->shareEnabled()));

        Q_EMIT host->rpcEndpointChanged(QStringLiteral("http://127.0.0.1:18081"));
        print(QStringLiteral("peer endpoint %1").arg(peer->localEndpoint()));

        nativeWallet->lock();
        // The first value is negated: 1 means that the protection part no longer holds an unlocked
        // wallet. For the ads 0 is the closed state.
        print(QStringLiteral("after lock: pq empty %1 ads %2")
                  .arg(!pqSetup->unlocked())
                  .arg(ads->walletOpen()));
    }

    QString scenario;
    QHash<QString, QObject *> objects;
};

// Runs the application in this process with the scenario part of the command line taken out, so
// that the program sees only its own arguments.
int runScenario(int argc, char **argv)
{
    // argv: program --scenario NAME [program arguments...]
    const QString scenario = QString::fromLocal8Bit(argv[2]);
    // For "--scenario plain --layout-test 299" the program gets its own name, "--layout-test" and
    // "299", a count of 3.
    QList<char *> arguments{argv[0]};
    for (int i = 3; i < argc; ++i)
        arguments.append(argv[i]);
    // Taken before the null pointer is added, because argc does not count the terminator that argv
    // must end with.
    int count = int(arguments.size());
    arguments.append(nullptr);
    // Declared before run() and so alive until the application has been torn down and its last
    // lines are printed.
    Recorder recorder(scenario);
    const int code = zarn_app::run(count, arguments.data(), &recorder);
    Recorder::print(QStringLiteral("exit %1").arg(code));
    // The application's own code travels in the "exit" line. The process itself returns 0 whenever
    // run() came back.
    return 0;
}

// The permission bits of a file in octal, as ls and chmod show them.
QString fileMode(const QString &path)
{
    struct stat status;
    // The mask removes the file type, so a regular file with mode 0600 gives "600". Any failure of
    // stat reads as "missing".
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? QString::number(status.st_mode & 0777, 8)
                                                                     : QStringLiteral("missing");
}

QStringList lines(const QByteArray &output)
{
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The driver side. A test starts a scenario with runSelf(), gets the printed facts back as lines
// and compares them. As a rule it looks for the expected "exit" line first and shows the child's
// error output if it is absent, because the other facts mean little after a failed run.
class TstApplication : public QObject
{
    Q_OBJECT

private:
    // What is left of a finished run: the facts from standard output as lines, and standard error
    // as one text, which holds the log messages.
    struct Outcome
    {
        int exitCode = -1;
        QStringList lines;
        QString errors;
    };

    // Starts this same executable again. The first of the arguments is the scenario name, the rest
    // goes on to the application.
    static Outcome runSelf(const QStringList &arguments, const QString &home)
    {
        return runProgram(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--scenario")} + arguments,
                          home);
    }

    static Outcome runProgram(const QString &program, const QStringList &arguments, const QString &home)
    {
        QProcess process;
        // Starts from the real environment, so the display and the Qt platform stay as the tester
        // chose them. The home and XDG folders are then redirected, so that a run neither reads
        // nor writes the tester's own settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        // Turns on the debug messages of the zarn log categories. The tests find the "start-up:"
        // lines among them.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zarn.*.debug=true"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // A run that hangs is killed after a minute. It then lacks its "exit" line, which makes
        // the test fail.
        if (!process.waitForFinished(60000))
            process.kill();
        return {process.exitCode(), lines(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    // Picks the lines of one kind in the order they were printed and cuts the prefix off:
    // "destroyed wallet" becomes "wallet" for the prefix "destroyed ".
    static QStringList withPrefix(const QStringList &all, const QString &prefix)
    {
        QStringList kept;
        for (const QString &line : all)
            if (line.startsWith(prefix))
                kept.append(line.mid(prefix.size()));
        return kept;
    }

    // An empty home folder for one run, numbered from home-1 in the working directory. Leftovers
    // of an earlier test run are deleted first, since an old settings file would change what a
    // first start does.
    QString freshHome()
    {
        const QString home = QDir::currentPath() + QStringLiteral("/home-") + QString::number(++homes);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        return home;
    }

    int homes = 0;

private Q_SLOTS:
    void constructionPublicationAndTeardownOrder()
    {
        const Outcome outcome = runSelf({QStringLiteral("plain")}, freshHome());
        QVERIFY2(outcome.lines.contains(QStringLiteral("exit 7")), qPrintable(outcome.errors));

        const QStringList constructed = withPrefix(outcome.lines, QStringLiteral("constructed "));
        const QStringList order{QStringLiteral("wallet"),        QStringLiteral("walletAds"),
                                QStringLiteral("devnet"),        QStringLiteral("nativeWallet"),
                                QStringLiteral("walletBooks"),   QStringLiteral("engine"),
                                QStringLiteral("mining"),        QStringLiteral("desktopStartup"),
                                QStringLiteral("zarnNodeHost"),  QStringLiteral("zarnPeer"),
                                QStringLiteral("confessional"),  QStringLiteral("bibleReader"),
                                QStringLiteral("preferences"),   QStringLiteral("walletUpdates"),
                                QStringLiteral("mobile"),        QStringLiteral("pqSetup")};
        // Compared as a whole list, so a new controller, a dropped one or a changed place has to
        // be entered here on purpose.
        QCOMPARE(constructed, order);

        QStringList reversed = order;
        std::reverse(reversed.begin(), reversed.end());
        // Teardown must be the exact reverse, because later objects may use earlier ones. The
        // comparison also shows that each was destroyed, and only once.
        QCOMPARE(withPrefix(outcome.lines, QStringLiteral("destroyed ")), reversed);

        // Not the same set as above: the engine and zarnPeer are constructed but not published,
        // while pqStatusBadge is published although it is null.
        const QStringList published{
            QStringLiteral("zarnNodeHost"), QStringLiteral("confessional"),  QStringLiteral("desktopStartup"),
            QStringLiteral("walletBooks"),  QStringLiteral("pqSetup"),       QStringLiteral("pqStatusBadge"),
            QStringLiteral("mobile"),       QStringLiteral("walletUpdates"), QStringLiteral("bibleReader"),
            QStringLiteral("preferences"),  QStringLiteral("mining"),        QStringLiteral("nativeWallet"),
            QStringLiteral("devnet"),       QStringLiteral("wallet"),        QStringLiteral("walletAds")};
        QCOMPARE(withPrefix(outcome.lines, QStringLiteral("published ")), published);
        QVERIFY(outcome.lines.contains(QStringLiteral("badge null 1")));
        QVERIFY(outcome.lines.contains(QStringLiteral("icon 256 px")));

        // Everything is published before the window loads, and the window
        // goes before any controller.
        const int loadedAt = int(outcome.lines.indexOf(QStringLiteral("loaded")));
        // walletAds is the last name published and pqSetup the first object destroyed, so these
        // two comparisons cover all the others. If "loaded" is absent its index is -1 and the
        // first one fails.
        QVERIFY(loadedAt > outcome.lines.indexOf(QStringLiteral("published walletAds")));
        QVERIFY(loadedAt < outcome.lines.indexOf(QStringLiteral("destroyed pqSetup")));
        QCOMPARE(withPrefix(outcome.lines, QStringLiteral("identity ")),
                 QStringList{QStringLiteral("Veradic Coin/ZARN Wallet test-mode 0")});

        // The start-up actions run on the first turns of the loop, mining first.
        const int miningStart = int(outcome.errors.indexOf(QStringLiteral("start-up: mining")));
        const int nodeStart = int(outcome.errors.indexOf(QStringLiteral("start-up: node")));
        // Both messages have to be there: the first by its index, the second because it must come
        // after the first.
        QVERIFY2(miningStart >= 0 && nodeStart > miningStart, qPrintable(outcome.errors));
    }

    void startupMakesOnlyTheFirstFrame()
    {
        const Outcome outcome = runSelf({QStringLiteral("plain")}, freshHome());
        QVERIFY2(outcome.lines.contains(QStringLiteral("exit 7")), qPrintable(outcome.errors));
        // Both "start-up" lines come from before the first frame. Comparing the whole list fails
        // if a player, the dialog module or a hidden part is made too early.
        QCOMPARE(withPrefix(outcome.lines, QStringLiteral("start-up ")),
                 (QStringList{QStringLiteral("media players 0 dialog module 0"),
                              QStringLiteral("page 0 privacy overlay 0")}));

        const Outcome framed = runSelf({QStringLiteral("first frame")}, freshHome());
        QVERIFY2(framed.lines.contains(QStringLiteral("exit 7")), qPrintable(framed.errors));
        // The other half of the rule: what was put off must exist once the first frame is on the
        // screen.
        QVERIFY2(framed.lines.contains(QStringLiteral("after the first frame: page 1 privacy overlay 1")),
                 qPrintable(framed.lines.join(u'\n')));
    }

    void connectionsDeliver()
    {
        const Outcome outcome = runSelf({QStringLiteral("wiring")}, freshHome());
        QVERIFY2(outcome.lines.contains(QStringLiteral("exit 7")), qPrintable(outcome.errors));
        QVERIFY(outcome.lines.contains(QStringLiteral("after open: mining 1 pq 1 ads 1")));
        QVERIFY(outcome.lines.contains(QStringLiteral("after switching: mining address empty 1")));
        QVERIFY(outcome.lines.contains(QStringLiteral("peer after change https://peer.invalid/p 40000 1")));
        QVERIFY(outcome.lines.contains(QStringLiteral("peer endpoint http://127.0.0.1:18081")));
        QVERIFY(outcome.lines.contains(QStringLiteral("after lock: pq empty 1 ads 0")));
        // The host's configuration reached the peer component once at start-up.
        const QStringList atStart = withPrefix(outcome.lines, QStringLiteral("peer at start "));
        QCOMPARE(atStart.size(), 1);
        // The default peers, then the port and sharing turned off, in the order in which the
        // recorder prints them.
        QCOMPARE(atStart.constFirst(), ZarnNodeHost::defaultPeers().join(QLatin1Char(',')) + QStringLiteral(" 39480 0"));
    }

    void settingsFileIsOwnerOnly_data()
    {
        QTest::addColumn<QString>("earlierMode"); // empty: no settings file yet
        QTest::newRow("first start") << QString();
        QTest::newRow("file of an earlier release") << QStringLiteral("644");
    }

    void settingsFileIsOwnerOnly()
    {
        QFETCH(QString, earlierMode);
        const QString home = freshHome();
        // The folder and file name are the organisation and application names of the normal
        // identity, so a change to either moves the user's settings.
        const QString path = home + QStringLiteral("/.config/Veradic Coin/ZARN Wallet.conf");
        if (!earlierMode.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("[interface]\nlanguage=en\n");
            // Closed before the child starts, so that it finds the full text.
            earlier.close();
            // Sets the mode explicitly, because the one given at creation depends on the umask.
            // The text is read as octal: "644" is 0644.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), earlierMode.toUInt(nullptr, 8)) == 0);
        }
        const Outcome outcome = runSelf({QStringLiteral("plain")}, home);
        QVERIFY2(outcome.lines.contains(QStringLiteral("exit 7")), qPrintable(outcome.errors));
        QCOMPARE(fileMode(path), QStringLiteral("600"));
        // The same file, read and written again.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // "language=en" can only come from the earlier file, so it was tightened and kept, not
        // replaced. Without one the program writes its default, "cs".
        QVERIFY(written.readAll().contains(earlierMode.isEmpty() ? "language=cs" : "language=en"));
    }

    void layoutTestWidth_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("window"); // empty: refused with exit code 1
        // Both ends of the range are tried with their neighbours outside: 299 and 300, 2000 and
        // 2001.
        QTest::newRow("too narrow") << QStringLiteral("299") << QString();
        QTest::newRow("narrowest") << QStringLiteral("300") << QStringLiteral("300x720");
        // The start height depends on the width: 720 up to 679 pixels, 780 from 680 on.
        QTest::newRow("compact edge") << QStringLiteral("679") << QStringLiteral("679x720");
        QTest::newRow("wide edge") << QStringLiteral("680") << QStringLiteral("680x780");
        QTest::newRow("widest") << QStringLiteral("2000") << QStringLiteral("2000x780");
        QTest::newRow("too wide") << QStringLiteral("2001") << QString();
        QTest::newRow("not a number") << QStringLiteral("wide") << QString();
        // 4294967596 is 2^32 + 300. Cut down to 32 bits it would become 300 and pass as a
        // permitted width.
        QTest::newRow("beyond 32 bits") << QStringLiteral("4294967596") << QString();
    }

    void layoutTestWidth()
    {
        QFETCH(QString, width);
        QFETCH(QString, window);
        const QString home = freshHome();
        // The scenario is still "plain", so an accepted width ends with 7 before the layout
        // self-test does its work.
        const Outcome outcome = runSelf({QStringLiteral("plain"), QStringLiteral("--layout-test"), width}, home);
        if (window.isEmpty()) {
            QVERIFY2(outcome.lines.contains(QStringLiteral("exit 1")), qPrintable(outcome.errors));
            // The refusal must come before the window is loaded, not after.
            QVERIFY(!outcome.lines.contains(QStringLiteral("loaded")));
            return;
        }
        QVERIFY2(outcome.lines.contains(QStringLiteral("exit 7")), qPrintable(outcome.errors));
        QCOMPARE(withPrefix(outcome.lines, QStringLiteral("window ")), QStringList{window});
        QCOMPARE(withPrefix(outcome.lines, QStringLiteral("identity ")),
                 QStringList{QStringLiteral("ZARN-Wallet-QA/ZARN Layout test-mode 1")});
        // A layout run must start neither mining nor the node.
        QVERIFY2(!outcome.errors.contains(QStringLiteral("start-up:")), qPrintable(outcome.errors));
        // Nothing of the normal identity was read or written.
        QVERIFY(!QDir(home + QStringLiteral("/.config/Veradic Coin")).exists());
        QVERIFY(!QDir(home + QStringLiteral("/.local/share/Veradic Coin")).exists());
    }

    void closingTheWindowQuits()
    {
        // The child inherits QT_QPA_PLATFORM through its environment, so this tells which platform
        // it will use. The test needs a real window system for the window to become exposed.
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        const Outcome outcome = runSelf({QStringLiteral("close")}, freshHome());
        QVERIFY2(outcome.lines.contains(QStringLiteral("exposed 1")), qPrintable(outcome.errors));
        // The scenario never calls exit(), so 0 means that closing the last window ended the loop.
        // The wallet line after it shows that teardown ran to its end.
        QVERIFY(outcome.lines.contains(QStringLiteral("exit 0")));
        QVERIFY(outcome.lines.contains(QStringLiteral("destroyed wallet")));
    }

    // SIGTERM, SIGINT and SIGHUP end the program through the same teardown
    // as closing the window: every controller is destroyed, the last one
    // (the recorder and player, which holds the opened attachments) too.
    void terminationSignalsTearDown_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void terminationSignalsTearDown()
    {
        QFETCH(int, signalNumber);
        // The number goes into the scenario name, for example "signal 15", and the recorder reads
        // it back from there.
        const Outcome outcome = runSelf({QStringLiteral("signal %1").arg(signalNumber)}, freshHome());
        QVERIFY2(outcome.lines.contains(QStringLiteral("exit 0")), qPrintable(outcome.errors));
        const QStringList destroyed = withPrefix(outcome.lines, QStringLiteral("destroyed "));
        QVERIFY(destroyed.contains(QStringLiteral("zarnNodeHost")));
        QVERIFY(destroyed.contains(QStringLiteral("nativeWallet")));
        // The object constructed first is destroyed last, so this line shows that teardown was not
        // cut short. value() gives an empty text for an empty list, and the comparison then fails
        // in the usual way.
        QCOMPARE(destroyed.value(destroyed.size() - 1), QStringLiteral("wallet"));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("console"); // no display and no platform chosen: a text console
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("expected"); // texts the output must hold
        const QStringList version{QStringLiteral("ZARN Wallet 1.0.23")};
        const QStringList help{QStringLiteral("--layout-test <width>"),
                               QStringLiteral("Verify the wallet layout at this width."),
                               QStringLiteral("--capture <path>"), QStringLiteral("Output prefix for layout screenshots.")};
        // The message is followed by the refused value in quotes, which the width rows add to this
        // text.
        const QStringList badWidth{QStringLiteral("--layout-test takes a width in pixels from 300 to 2000")};
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << false << 0 << version;
        QTest::newRow("version on a console") << QStringList{QStringLiteral("--version")} << true << 0 << version;
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << false << 0 << help;
        QTest::newRow("help on a console") << QStringList{QStringLiteral("--help")} << true << 0 << help;
        // Help wins even when other options come first, and the short form -h is accepted.
        QTest::newRow("help after other options")
            << QStringList{QStringLiteral("--capture"), QStringLiteral("/tmp/x"), QStringLiteral("-h")} << true << 0
            << help;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--no-such-option")} << false << 1
                                        << QStringList{QStringLiteral("no-such-option")};
        QTest::newRow("width too small") << QStringList{QStringLiteral("--layout-test"), QStringLiteral("299")}
                                         << false << 1 << badWidth + QStringList{QStringLiteral("\"299\"")};
        QTest::newRow("width too small on a console")
            << QStringList{QStringLiteral("--layout-test"), QStringLiteral("2001")} << true << 1
            << badWidth + QStringList{QStringLiteral("\"2001\"")};
        QTest::newRow("width not a number")
            << QStringList{QStringLiteral("--layout-test=wide")} << true << 1
            << badWidth + QStringList{QStringLiteral("\"wide\"")};
    }

    // Runs the wallet program itself, not a scenario of this executable, because here its real
    // output and exit code count.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, console);
        QFETCH(int, exitCode);
        QFETCH(QStringList, expected);
        QProcess process;
        if (console) {
            // Starts empty, so no display variable and no Qt platform choice reach the program.
            // Only what is set below does.
            QProcessEnvironment environment;
            environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
            environment.insert(QStringLiteral("HOME"), freshHome());
            environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
            process.setProcessEnvironment(environment);
        }
        // Help goes to standard output and errors may go to standard error. Merging them lets one
        // text be searched, and lets the one-line check below see everything.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(ZARN_WALLET_EXECUTABLE), arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAll());
        // The exit code means something only after a normal end, so a crash is ruled out first.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(output));
        QCOMPARE(process.exitCode(), exitCode);
        for (const QString &text : expected)
            QVERIFY2(output.contains(text), qPrintable(output));
        if (exitCode != 0) {
            // One line that says what is wrong, and no window was attempted.
            QCOMPARE(output.trimmed().count(QLatin1Char('\n')), 0);
        }
    }
};

int main(int argc, char **argv)
{
    // Has to come before the core application below is made, because the scenario creates an
    // application object of its own. The check for three arguments guarantees that the scenario
    // name exists.
    if (argc >= 3 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argc, argv);
    // The driver needs no window, only the event support for QProcess and the path of its own
    // executable for runSelf().
    QCoreApplication application(argc, argv);
    TstApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
