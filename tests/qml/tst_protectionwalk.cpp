// The real program against the local network sets up the post-quantum
// protection as a user would: a new wallet is created, the reminder comes by
// itself, the wizard makes the identity and saves its backup file, the file
// is verified with the recovery code, and the badge on the overview changes;
// after a restart with the same home the reminder stays away. Each language
// runs once, with a picture of every step in build/protection-walk/<lang>/.
// The file dialogs are the desktop's own: the walk hands their result to the
// wizard as a dialog would, then closes the dialog.
#include "application.h"
#include "localnetwalk.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Drives the protection wizard from first reminder to verified backup, then starts the program
// again on the same home to see that the state lasted. The driver class starts this executable
// with --scenario twice per language, and runScenario hands the program a Walker with the matching
// steps. The steps follow two numbers of the pqSetup object: stage goes 1, 2, 3 and backupState 0,
// 1, 2 as the identity is made, saved and verified. The runs share the home and the backup file,
// while printed lines carry the results back. The setup run must come first, as the restart
// unlocks its wallet with this password.
const QString password = QStringLiteral("ochrana-pro-budoucnost");

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;

// Holds the state of one run in one language. The recovery code and the poll count are lost when
// the process ends, and the restart run needs neither from the setup run.
class Walker : public zarn_walk::BookWalker
{
public:
    Walker(QString scenario, QString language, QString pictures, QString backup)
        : BookWalker(std::move(pictures))
        , scenario(std::move(scenario))
        , language(std::move(language))
        , backup(std::move(backup))
    { }

private:
    // Answers yes because the reminder is what both scenarios watch: the first waits for it to
    // come, the second for it to stay away.
    bool remindOfProtection() const override { return true; }

    std::vector<Step> scenarioSteps() override
    {
        // Any name other than "restart" gives the setup steps.
        return scenario == QLatin1String("restart") ? restartSteps() : setupSteps();
    }

    // stage() and backupState() use the result without a null check, so they may be called only
    // once the program has put pqSetup among the objects.
    QObject *setup() const { return objects.value(QStringLiteral("pqSetup")); }
    // As the steps below see it: 1 once the identity exists and its code is shown, 2 once the
    // backup is saved, 3 once it is verified.
    int stage() const { return setup()->property("stage").toInt(); }
    // 0 while there is no backup, 1 when it is saved, 2 when it is verified. Unlike the walk's own
    // fields, the value 2 is expected again after the restart.
    int backupState() const { return setup()->property("backupState").toInt(); }

    // Looked up as a plain QObject, since a Qt Quick popup is not an item and a search for
    // QQuickItem would miss it.
    QObject *popup(const QString &name) const { return window->findChild<QObject *>(name); }
    // Qt sets "opened" only when the opening transition has finished, so a popup still sliding in
    // does not count as shown. Checks that a popup is gone read "visible" instead, which stays
    // true until it has closed completely.
    bool shownPopup(const QString &name) const
    {
        QObject *found = popup(name);
        return found && found->property("opened").toBool();
    }

    // The steps ignore the returned value. A missing item leaves a line in the output, and the
    // step then waits in vain for its condition, so that line tells why it ran out of time.
    bool clickAnywhere(const QString &name)
    {
        QQuickItem *item = anywhere(name);
        if (!item) {
            print(QStringLiteral("nothing named ") + name);
            return false;
        }
        // Scene coordinates are those of the window, so the click also lands on items inside
        // popups, whatever their parents' positions.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // What a file dialog does when the user picks the file: the wizard gets
    // the url; then the dialog goes away (its late cancel is ignored).
    void pick(int forStage, const QString &dialog)
    {
        // forStage tells the wizard which choice is being answered: the walk passes 1 when saving
        // and 2 when picking the file to restore. The arguments go as QVariant because that is how
        // a QML function without typed parameters takes them.
        QObject *wizard = popup(QStringLiteral("pqBackupWizard"));
        QMetaObject::invokeMethod(wizard,
            "completePicker",
            Q_ARG(QVariant, QVariant(forStage)),
            Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(backup))));
        // Closing comes after the url has been handed over, since a cancel can be ignored only
        // when the choice is already made.
        if (QObject *open = wizard->findChild<QObject *>(dialog))
            QMetaObject::invokeMethod(open, "close");
    }

    // Changes the language at once, from within a step's action. Steps that find buttons by their
    // Czech labels have to come before it.
    void speak() { objects.value(QStringLiteral("preferences"))->setProperty("language", language); }

    // Serves both runs: creating fills in the repeated password too, unlocking needs only the
    // first field. Either way the step ends when the wallet is open.
    Step enterWallet(const QString &name, bool create)
    {
        return { name,
            [this, create] {
                type(named(QStringLiteral("unlockPassword")), password);
                if (create)
                    type(field(QStringLiteral("Zopakuj heslo")), password);
                click(button(create ? QStringLiteral("Vytvořit peněženku") : QStringLiteral("Odemknout peněženku")));
            },
            [this] { return isOpen(); },
            60000 };
    }

    // Walks the wizard once from start to end. Each condition waits for the control that the
    // following action uses, or for the state it depends on, so steps cannot safely be reordered
    // or dropped.
    std::vector<Step> setupSteps()
    {
        return {
            openBook(),
            enterWallet(QStringLiteral("create the wallet"), true),
            // The new wallet's words come first; the reminder waits for them.
            { QStringLiteral("the words come first"),
                [] {},
                [this] {
                    // Checks that the words are offered while the reminder is still closed; a
                    // reminder coming too early would keep the step from ending.
                    return window->property("page").toInt() == 4 && named(QStringLiteral("revealNewWords"))
                        && !shownPopup(QStringLiteral("postQuantumProtection"));
                } },
            { QStringLiteral("write the words down"),
                [this] { click(named(QStringLiteral("revealNewWords"))); },
                [this] { return wallet->property("words").toString().split(QLatin1Char(' ')).size() == 25; },
                15000 },
            { QStringLiteral("the reminder comes"),
                [this] {
                    // The order matters: the button is found by its Czech label, which may no
                    // longer be there once speak() has switched to English or German.
                    click(button(QStringLiteral("Skrýt Boží slova")));
                    speak();
                },
                [this] {
                    // State 0 shows that the reminder came for a wallet with no backup yet.
                    return shownPopup(QStringLiteral("postQuantumProtection")) && backupState() == 0
                        && anywhere(QStringLiteral("openPqBackupWizard"));
                },
                10000 },
            picture(QStringLiteral("01-reminder")),
            { QStringLiteral("open the wizard"),
                [this] { clickAnywhere(QStringLiteral("openPqBackupWizard")); },
                [this] {
                    // The reminder has to be gone completely, not just closing, so that it neither
                    // covers the wizard nor shows in the picture.
                    return shownPopup(QStringLiteral("pqBackupWizard"))
                        && !popup(QStringLiteral("postQuantumProtection"))->property("visible").toBool()
                        && anywhere(QStringLiteral("pqCreate"));
                } },
            picture(QStringLiteral("02-wizard-start")),
            { QStringLiteral("create the identity"),
                [this] { clickAnywhere(QStringLiteral("pqCreate")); },
                [this] {
                    // An item alone is not enough: the full length of 78 characters shows that the
                    // code has really been filled in.
                    QQuickItem *code = anywhere(QStringLiteral("pqRecoveryCode"));
                    return stage() == 1 && code && code->property("text").toString().size() == 78;
                },
                30000 },
            { QStringLiteral("note the code"),
                [this] {
                    // Kept for the step that types the code back in. It is read before the click
                    // that confirms the code as recorded and lets the wizard move on.
                    recoveryCode = setup()->property("recoveryCode").toString();
                    clickAnywhere(QStringLiteral("pqCodeRecorded"));
                },
                [this] {
                    // The button has to be enabled as well as present, since a click on a disabled
                    // one would open no dialog.
                    QQuickItem *save = anywhere(QStringLiteral("pqChooseSave"));
                    return save && save->isEnabled();
                } },
            picture(QStringLiteral("03-recovery-code")),
            { QStringLiteral("choose where to save"),
                [this] { clickAnywhere(QStringLiteral("pqChooseSave")); },
                [this] { return setup()->property("waitingForPicker").toBool(); } },
            picture(QStringLiteral("04-save-dialog")),
            { QStringLiteral("save the backup"),
                [this] { pick(1, QStringLiteral("pqSaveDialog")); },
                [this] {
                    // Looks at the file on disk besides the wizard's own state, so a wizard that
                    // claimed success without writing the backup would not pass.
                    return stage() == 2 && backupState() == 1 && QFileInfo(backup).size() > 105
                        && anywhere(QStringLiteral("pqChooseRestore"));
                },
                15000 },
            picture(QStringLiteral("05-saved")),
            { QStringLiteral("choose the backup"),
                [this] { clickAnywhere(QStringLiteral("pqChooseRestore")); },
                [this] { return setup()->property("waitingForPicker").toBool(); } },
            { QStringLiteral("pick the backup"),
                [this] { pick(2, QStringLiteral("pqOpenDialog")); },
                [this] {
                    // The wizard must have stopped waiting for a dialog and hold exactly the file
                    // saved before, compared as a url.
                    return !setup()->property("waitingForPicker").toBool()
                        && popup(QStringLiteral("pqBackupWizard"))->property("selectedBackup").toUrl()
                        == QUrl::fromLocalFile(backup);
                } },
            { QStringLiteral("type the code"),
                [this] {
                    // Keys are sent to the window and go to the item with the focus, so the field
                    // has to get it before the first character.
                    QQuickItem *field = anywhere(QStringLiteral("pqVerifyCode"));
                    if (field)
                        field->forceActiveFocus();
                    // Typed key by key as a user would. The conversion suits codes made of Latin-1
                    // characters; any other character would turn into a zero.
                    for (const QChar character : recoveryCode)
                        QTest::keyClick(window, character.toLatin1());
                },
                [this] {
                    QQuickItem *verify = anywhere(QStringLiteral("pqVerify"));
                    return verify && verify->isEnabled();
                } },
            picture(QStringLiteral("06-verify-form")),
            { QStringLiteral("verify the backup"),
                [this] { clickAnywhere(QStringLiteral("pqVerify")); },
                [this] {
                    // Asks for the result on the page as well as in the state, because the next
                    // picture is meant to show both items.
                    return stage() == 3 && backupState() == 2 && anywhere(QStringLiteral("pqVerifiedState"))
                        && anywhere(QStringLiteral("pqRestoredOwner"));
                },
                30000 },
            picture(QStringLiteral("07-verified")),
            { QStringLiteral("close the wizard"),
                [this] { clickAnywhere(QStringLiteral("pqWizardClose")); },
                [this] { return !popup(QStringLiteral("pqBackupWizard"))->property("visible").toBool(); } },
            { QStringLiteral("the badge says verified"),
                [this] { turnTo(0); },
                [this] {
                    QQuickItem *line = named(QStringLiteral("pqBackupStatus"));
                    if (!line)
                        return false;
                    // Printed each time the condition is checked, so the output can hold several
                    // badge lines. The driver therefore takes the last one.
                    print(QStringLiteral("badge ") + line->property("text").toString());
                    return backupState() == 2;
                } },
            picture(QStringLiteral("08-badge-verified")),
        };
    }

    // Relies on the home left by the setup run: its wallet is unlocked, not created, and its
    // backup state must have been stored.
    std::vector<Step> restartSteps()
    {
        return {
            openBook(),
            enterWallet(QStringLiteral("unlock the wallet"), false),
            { QStringLiteral("no reminder after the restart"),
                [this] { speak(); },
                [this] {
                    // Long enough for the reminder's deferred check to have run.
                    if (++polls < 20)
                        return false;
                    // The first 19 checks return false without looking, and the 20th is the first
                    // to get here. Looking sooner would prove nothing, as a reminder that had not
                    // come yet would seem to stay away.
                    return backupState() == 2
                        && !popup(QStringLiteral("postQuantumProtection"))->property("visible").toBool()
                        && named(QStringLiteral("pqBackupStatus"));
                } },
            picture(QStringLiteral("09-restarted")),
        };
    }

    QString scenario;
    QString language;
    // One path for both dialogs: the file saved in stage 1 is the one picked again in stage 2.
    QString backup;
    QString recoveryCode;
    // Counts the checks of the last restart step, giving a late reminder time to appear.
    int polls = 0;
};

int runScenario(char **argv)
{
    // argv: program --scenario NAME LANGUAGE PICTURES BACKUP_FILE
    qInstallMessageHandler(recordMessage);
    // The folder is made before the program starts, so it exists by the time the first picture is
    // taken.
    const QString pictures = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(pictures);
    Walker walker(
        QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), pictures, QString::fromLocal8Bit(argv[5]));
    // Passes on the program name alone, so that the application does not see the walk's own
    // arguments.
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    // Reached only when the program has returned from its event loop, so a run that crashed or was
    // killed lacks this line.
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

// Runs the setup and the restart for each language. The rows share the network but have their own
// home, pictures and backup, so none can find another's wallet or file.
class TstProtectionWalk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;
    QProcess network;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        // Only the success of the start is checked; unlike in the payment walk, the port is not
        // handed to the runs.
        QVERIFY(zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain"))) > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    // Qt Test pairs this with the function of the same name without _data and calls that once per
    // row.
    void setUpVerifyAndRestart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cs") << QStringLiteral("cs");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("de") << QStringLiteral("de");
    }

    void setUpVerifyAndRestart()
    {
        QFETCH(QString, language);
        // Both runs of a row get this home, which is what makes the second one a restart and not a
        // first start.
        const QString home = scratch.filePath(QStringLiteral("home-") + language);
        const QString pictures = QStringLiteral(ZARN_WALK_PICTURES "/") + language;
        const QString backup = scratch.filePath(QStringLiteral("backup-") + language + QStringLiteral(".zarnpq"));
        // The order of the values must match the argv positions read in runScenario. With the
        // program name the five make six, the count that main asks for.
        const auto run = [&](const QString &scenario) {
            return zarn_walk::runWalk(
                { QStringLiteral("--scenario"), scenario, language, pictures, backup }, home, 240000);
        };

        const Outcome first = run(QStringLiteral("setup"));
        checkRun(first);
        // Looks at the file again from outside, after the program has ended.
        QVERIFY(QFileInfo(backup).size() > 105);
        // The other languages show whatever their translation files hold.
        const QStringList badge = first.lines.filter(QRegularExpression(QStringLiteral("^badge ")));
        QVERIFY2(!badge.isEmpty(), qPrintable(first.all));
        // The Czech text is written in the source, so it can be compared word for word; for the
        // other languages it is enough that a badge line was printed.
        if (language == QLatin1String("cs"))
            QCOMPARE(badge.last(), QStringLiteral("badge Záloha ověřena"));

        const Outcome restarted = run(QStringLiteral("restart"));
        checkRun(restarted);
        // The wording comes from the step's name in restartSteps, so renaming that step means
        // changing this line too.
        QVERIFY2(restarted.lines.contains(QStringLiteral("step no reminder after the restart done")),
            qPrintable(restarted.all));
    }
};

// The scenario branch returns before the driver's QCoreApplication is made, because the walked
// program creates its own application object.
int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstProtectionWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_protectionwalk.moc"
