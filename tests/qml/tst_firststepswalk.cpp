// The real program against the local network, as a newcomer meets it on a
// fresh home: a wallet is created and the book lands on its 25 words, which
// are shown without the password again and counted down; only then does the
// post-quantum reminder come. Its backup is saved through Qt Quick's own file
// dialog (no desktop dialog here), with a name typed into the dialog, and
// verified with the recovery code. A second wallet is restored from 25 words
// with one mistyped word: the refusal names the word's place, the typed words
// stay, and mending that one word restores the wallet. Pictures of the steps
// in Czech, English and German go to build/first-steps-walk/.
#include "application.h"
#include "localnetwalk.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Used twice: to create the first wallet, and as the confirmation when the second one is restored
// beside it.
const QString password = QStringLiteral("prvni-kroky-v-knize");
// The mistyped word of the restore, and where it stands.
constexpr int typoPosition = 7;

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;

// The steps form one long run in one process and build on each other: the code noted in one is
// typed in a later one, and the first wallet's address is kept to recognise the second. A step
// cannot be moved or dropped without looking at those after it.
class Walker : public zarn_walk::BookWalker
{
public:
    Walker(QString pictures, QString folder, QString words)
        : BookWalker(std::move(pictures))
        , folder(std::move(folder))
        , secondWords(std::move(words))
    { }

private:
    // This walk needs the reminder: early steps check that it has not opened yet, and hiding the
    // words has to bring it.
    bool remindOfProtection() const override { return true; }

    QObject *setup() const { return objects.value(QStringLiteral("pqSetup")); }
    QObject *books() const { return objects.value(QStringLiteral("walletBooks")); }
    // As the steps below see it, the stage is 1 once the identity is created, 2 once the backup is
    // saved and 3 once it is verified.
    int stage() const { return setup()->property("stage").toInt(); }
    int page() const { return window->property("page").toInt(); }
    // The name with its suffix, though the walk types "moje-zaloha" without one. Finding the file
    // under this path therefore also shows that the suffix was added.
    QString backupPath() const { return QDir(folder).filePath(QStringLiteral("moje-zaloha.zarnpq")); }

    // Searched as a child object of the window, because a Qt Quick popup is a QObject and not an
    // item of the visual tree.
    QObject *popup(const QString &name) const { return window->findChild<QObject *>(name); }
    bool shownPopup(const QString &name) const
    {
        QObject *found = popup(name);
        // Qt sets "opened" only when the popup is fully open, with its transition over. A popup
        // that does not exist counts as not shown, so early steps can ask for it too.
        return found && found->property("opened").toBool();
    }

    // Items anywhere in the window, the popups and the file dialog included.
    bool clickAnywhere(const QString &name) { return click(anywhere(name)); }

    // Takes any of the given labels and only an enabled button, so a condition can use it to wait
    // until the dialog accepts the input. The class is matched by name because the type is private
    // to Qt.
    QQuickItem *dialogButton(const QStringList &texts) const
    {
        return anywhere([&texts](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton") && texts.contains(item->property("text").toString())
                && item->isEnabled();
        });
    }

    QStringList typedWords() const
    {
        // The seventh word is at index 6, and its second character becomes the digit 1: "abbey"
        // would turn into "a1bey". The result is computed afresh on each call and is the same each
        // time, so the steps that type, compare and mend the words agree. It needs at least seven
        // words, which the test ensures before it starts the walk.
        QStringList words = secondWords.split(QLatin1Char(' '));
        QString &typo = words[typoPosition - 1];
        typo.replace(1, 1, QLatin1Char('1'));
        return words;
    }

    QQuickItem *seedArea() const
    {
        // The named item is only the frame; the text field that takes the keys is in its "input"
        // property. Null means that the form is not on the page yet.
        QQuickItem *outer = named(QStringLiteral("bookSeedWords"));
        return outer ? outer->property("input").value<QQuickItem *>() : nullptr;
    }

    std::vector<Step> scenarioSteps() override
    {
        // The whole list is built before the first step runs. Values that come up on the way, such
        // as the recovery code, are therefore read inside the lambdas through this, not copied
        // into them. The steps after each inLanguages() look for Czech labels, so they rely on the
        // program being back in Czech by then.
        std::vector<Step> steps { openBook() };
        append(steps, inLanguages(QStringLiteral("01-create-form")));
        append(steps,
            {
                { QStringLiteral("create the wallet"),
                    [this] {
                        type(named(QStringLiteral("unlockPassword")), password);
                        type(field(QStringLiteral("Zopakuj heslo")), password);
                        click(button(QStringLiteral("Vytvořit peněženku")));
                    },
                    [this] {
                        // Stored at each check, so what remains is the value from the check that
                        // passed, the address of the wallet just opened. The last step compares
                        // against it.
                        firstAddress = wallet->property("address").toString();
                        // The book has to turn to the words by itself, as no step turns the page,
                        // and the reminder must not have opened on top of them.
                        return isOpen() && page() == 4 && named(QStringLiteral("newWalletWordsNotice"))
                            && named(QStringLiteral("revealNewWords"))
                            && !shownPopup(QStringLiteral("postQuantumProtection"));
                    },
                    60000 },
            });
        append(steps, inLanguages(QStringLiteral("02-new-wallet-words")));
        append(steps,
            {
                { QStringLiteral("show the words"),
                    [this] { click(named(QStringLiteral("revealNewWords"))); },
                    [this] {
                        // An empty property splits into one empty string, so the count of 25 also
                        // rules out words that have not arrived. The shown text has to begin with
                        // the number, a no-break space and the first word, so a first word "abbey"
                        // must read "1. abbey" with that space.
                        const QStringList words = wallet->property("words").toString().split(QLatin1Char(' '));
                        QQuickItem *text = named(QStringLiteral("holyWordsText"));
                        QQuickItem *countdown = named(QStringLiteral("holyWordsCountdown"));
                        return words.size() == 25 && text && countdown
                            && text->property("text").toString().startsWith(QStringLiteral("1.\u00a0") + words.first())
                            && !shownPopup(QStringLiteral("postQuantumProtection"));
                    },
                    15000 },
            });
        append(steps, inLanguages(QStringLiteral("03-words-shown")));
        append(steps,
            {
                { QStringLiteral("the words counted down"),
                    [] {},
                    [this] {
                        // Any text other than the one for 30 seconds means that the countdown has
                        // moved. The comparison is with the Czech sentence, so it says something
                        // only while the program is in Czech.
                        QQuickItem *countdown = named(QStringLiteral("holyWordsCountdown"));
                        return countdown
                            && countdown->property("text").toString() != QStringLiteral("Slova se sama skryjí za 30 s.");
                    },
                    10000 },
                { QStringLiteral("hide the words, the reminder comes"),
                    [this] { click(button(QStringLiteral("Skrýt Boží slova"))); },
                    [this] {
                        // The reminder may come only now. The two steps before the countdown made
                        // sure that it was not open while the words were waiting or on show.
                        return shownPopup(QStringLiteral("postQuantumProtection"))
                            && anywhere(QStringLiteral("openPqBackupWizard"));
                    },
                    10000 },
                { QStringLiteral("open the wizard"),
                    [this] { clickAnywhere(QStringLiteral("openPqBackupWizard")); },
                    [this] { return shownPopup(QStringLiteral("pqBackupWizard")) && anywhere(QStringLiteral("pqCreate")); } },
                { QStringLiteral("create the identity"),
                    [this] { clickAnywhere(QStringLiteral("pqCreate")); },
                    [this] { return stage() == 1 && anywhere(QStringLiteral("pqCodeRecorded")); },
                    30000 },
                { QStringLiteral("note the code"),
                    [this] {
                        // Kept for the step that types the code back after saving, and taken
                        // before the click moves the wizard on.
                        recoveryCode = setup()->property("recoveryCode").toString();
                        clickAnywhere(QStringLiteral("pqCodeRecorded"));
                    },
                    [this] {
                        // The save button becoming enabled is the sign that the wizard accepted
                        // the confirmation; the next step needs it.
                        QQuickItem *save = anywhere(QStringLiteral("pqChooseSave"));
                        return save && save->isEnabled();
                    } },
                { QStringLiteral("open the save dialog"),
                    [this] { clickAnywhere(QStringLiteral("pqChooseSave")); },
                    [this] {
                        // Opened in the documents folder with a proposed name.
                        QQuickItem *name = anywhere(QStringLiteral("fileNameTextField"));
                        // The picker flag shows that the wizard knows a dialog is open, and the
                        // name field belongs to Qt's own dialog. The proposed name is checked
                        // before the next step replaces it.
                        return setup()->property("waitingForPicker").toBool() && name
                            && name->property("text").toString() == QStringLiteral("zarn-pq-zaloha.zarnpq");
                    },
                    15000 },
                picture(QStringLiteral("04a-save-dialog-proposal-cs")),
                // What a user does in the dialog: go to the folder, type a
                // name without its suffix.
                { QStringLiteral("name the file"),
                    [this] {
                        // The folder is the one the test handed over, so the file lands where
                        // backupPath() and the test look for it.
                        popup(QStringLiteral("pqSaveDialog"))
                            ->setProperty("currentFolder", QUrl::fromLocalFile(folder));
                        QQuickItem *name = anywhere(QStringLiteral("fileNameTextField"));
                        if (name) {
                            // The proposal is emptied first, so that the typed name stands alone.
                            name->setProperty("text", QString());
                            type(name, QStringLiteral("moje-zaloha"));
                            // The dialog takes a typed name when the field
                            // is left.
                            QTest::keyClick(window, Qt::Key_Tab);
                        }
                    },
                    [this] {
                        // The name has to have survived leaving the field, and the dialog must
                        // offer its button, before the backup is saved.
                        QQuickItem *name = anywhere(QStringLiteral("fileNameTextField"));
                        return name && name->property("text").toString() == QStringLiteral("moje-zaloha")
                            && dialogButton({ QStringLiteral("Uložit") });
                    } },
                // Qt's own dialog does not take a change of language while
                // open (a binding loop of its buttons): one picture.
                picture(QStringLiteral("04-save-dialog-cs")),
            });
        append(steps,
            {
                { QStringLiteral("save the backup"),
                    [this] {
                        // Either label will do here. What was found is printed, or "none", so that
                        // the output explains a step that gets no further.
                        QQuickItem *accept = dialogButton({ QStringLiteral("Uložit"), QStringLiteral("Save") });
                        print(QStringLiteral("dialog button ")
                            + (accept ? accept->property("text").toString() : QStringLiteral("none")));
                        click(accept);
                    },
                    [this] {
                        // Built anew at each check, because a QFileInfo keeps what it has read and
                        // would not notice the file appear. Besides its size, the file must not be
                        // readable by group or others, and the wizard has to show the full path it
                        // was saved under.
                        const QFileInfo file(backupPath());
                        // The wizard says where the file went.
                        QQuickItem *told = anywhere(QStringLiteral("pqSavedFile"));
                        return stage() == 2 && file.size() > 105
                            && (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) == 0
                            && anywhere(QStringLiteral("pqChooseRestore")) && told
                            && told->property("text").toString().endsWith(backupPath());
                    },
                    15000 },
            });
        append(steps, inLanguages(QStringLiteral("04b-backup-saved")));
        append(steps,
            {
                { QStringLiteral("choose the backup"),
                    [this] { clickAnywhere(QStringLiteral("pqChooseRestore")); },
                    [this] { return setup()->property("waitingForPicker").toBool(); } },
                // The open dialog hands the file over as a dialog does.
                { QStringLiteral("pick the backup"),
                    [this] {
                        // The choice is handed straight to the wizard's own function instead of
                        // being clicked together in the dialog. The arguments are wrapped in
                        // QVariant because that is how a QML function without declared types takes
                        // them.
                        QObject *wizard = popup(QStringLiteral("pqBackupWizard"));
                        QMetaObject::invokeMethod(wizard,
                            "completePicker",
                            Q_ARG(QVariant, QVariant(2)),
                            Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(backupPath()))));
                        // The dialog is still open at this point, as nothing was chosen in it, and
                        // would stay over the wizard.
                        if (QObject *open = popup(QStringLiteral("pqOpenDialog")))
                            QMetaObject::invokeMethod(open, "close");
                    },
                    [this] {
                        // The wizard has to have ended its wait and hold this very file, since an
                        // ended wait alone could also mean that nothing was chosen.
                        return !setup()->property("waitingForPicker").toBool()
                            && popup(QStringLiteral("pqBackupWizard"))->property("selectedBackup").toUrl()
                            == QUrl::fromLocalFile(backupPath());
                    } },
                { QStringLiteral("type the code"),
                    [this] {
                        // Key events go to the item with the focus, so the field needs it before
                        // the first character. The code is typed key by key, as a user would do
                        // it, and each character has to exist in Latin-1.
                        if (QQuickItem *field = anywhere(QStringLiteral("pqVerifyCode")))
                            field->forceActiveFocus();
                        for (const QChar character : recoveryCode)
                            QTest::keyClick(window, character.toLatin1());
                    },
                    [this] {
                        // The button opens only when the wizard takes the typed code for complete;
                        // whether it is right is decided in the next step.
                        QQuickItem *verify = anywhere(QStringLiteral("pqVerify"));
                        return verify && verify->isEnabled();
                    } },
                { QStringLiteral("verify the backup"),
                    [this] { clickAnywhere(QStringLiteral("pqVerify")); },
                    [this] { return stage() == 3 && anywhere(QStringLiteral("pqVerifiedState")); },
                    30000 },
            });
        append(steps, inLanguages(QStringLiteral("05-verified")));
        append(steps,
            {
                { QStringLiteral("close the wizard"),
                    [this] { clickAnywhere(QStringLiteral("pqWizardClose")); },
                    [this] { return !popup(QStringLiteral("pqBackupWizard"))->property("visible").toBool(); } },
                { QStringLiteral("to the overview"), [this] { turnTo(0); }, [this] { return page() == 0; } },
                { QStringLiteral("list the wallets"),
                    [this] { click(named(QStringLiteral("walletSwitcher"))); },
                    [this] {
                        // Waits for an enabled button, not just a visible one, because the next
                        // step clicks it at once. The same holds for the choice of the word phrase
                        // after it.
                        QQuickItem *add = button(QStringLiteral("Přidat nebo obnovit peněženku"));
                        return add && add->isEnabled();
                    },
                    60000 },
                { QStringLiteral("add a wallet"),
                    [this] { click(button(QStringLiteral("Přidat nebo obnovit peněženku"))); },
                    [this] {
                        QQuickItem *choice = button(QStringLiteral("Použít jinou 25slovnou frázi"));
                        return choice && choice->isEnabled();
                    },
                    60000 },
                { QStringLiteral("restore from words"),
                    [this] { click(button(QStringLiteral("Použít jinou 25slovnou frázi"))); },
                    [this] { return seedArea() != nullptr; } },
                { QStringLiteral("type the words with a typo"),
                    [this] {
                        // All 25 words go in at once, joined by single spaces. The step that mends
                        // the typo counts on exactly this spacing.
                        type(seedArea(), typedWords().join(QLatin1Char(' ')));
                        type(field(QStringLiteral("Potvrď heslo peněženky")), password);
                        click(button(QStringLiteral("Obnovit a vybrat peněženku")));
                    },
                    [this] {
                        // The place is filled in from typoPosition, so the text has to say word
                        // number 7. A refusal that names no place, or another one, does not finish
                        // the step.
                        const QString refusal = QStringLiteral(
                            "Slovo č. %1 není ze seznamu slov obnovovací fráze. Oprav ho, ostatní slova zůstávají.")
                                                    .arg(typoPosition);
                        QQuickItem *area = seedArea();
                        QQuickItem *confirm = field(QStringLiteral("Potvrď heslo peněženky"));
                        // The message alone is not enough: the words and the password have to
                        // stand in their fields unchanged. The next step relies on that, since it
                        // mends one word and types no password.
                        return books()->property("status").toString() == refusal && area
                            && area->property("text").toString() == typedWords().join(QLatin1Char(' ')) && confirm
                            && confirm->property("text").toString() == password;
                    },
                    15000 },
            });
        append(steps, inLanguages(QStringLiteral("06-typo-named")));
        append(steps,
            {
                { QStringLiteral("mend the one word"),
                    [this] {
                        QQuickItem *area = seedArea();
                        const QStringList typed = typedWords();
                        // Finds where the wrong word begins: the lengths of the six words before
                        // it, plus one space each. Six words of five letters give 6 * 6 = 36, and
                        // a seventh of five letters is then selected from 36 to 41.
                        int start = 0;
                        for (int i = 0; i < typoPosition - 1; ++i)
                            start += int(typed.at(i).size()) + 1;
                        // The focus is needed for the keys below. With the wrong word selected,
                        // the first key replaces it and the others follow, so the rest of the text
                        // is never touched.
                        area->forceActiveFocus();
                        QMetaObject::invokeMethod(area,
                            "select",
                            Q_ARG(int, start),
                            Q_ARG(int, start + int(typed.at(typoPosition - 1).size())));
                        const QString right = secondWords.split(QLatin1Char(' ')).at(typoPosition - 1);
                        for (const QChar character : right)
                            QTest::keyClick(window, character.toLatin1());
                        click(button(QStringLiteral("Obnovit a vybrat peněženku")));
                    },
                    [this] {
                        // Two entries alone could mean that the new wallet was added but not
                        // chosen. The address has to differ from the first one as well, with the
                        // wallet open and the work finished.
                        return books()->property("entries").toList().size() == 2 && isOpen()
                            && !books()->property("busy").toBool()
                            && wallet->property("address").toString() != firstAddress;
                    },
                    120000 },
            });
        append(steps, inLanguages(QStringLiteral("07-second-wallet")));
        return steps;
    }

    QString folder;
    QString secondWords;
    // Empty until the step that notes the code has run; firstAddress is likewise filled by the
    // step that creates the first wallet.
    QString recoveryCode;
    QString firstAddress;
};

int runScenario(char **argv)
{
    // argv: program --scenario PICTURES FOLDER WORDS
    qInstallMessageHandler(recordMessage);
    const QString pictures = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(pictures);
    Walker walker(pictures, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    // The program gets only its own name as an argument, so the scenario, the folder and the words
    // do not reach it that way.
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

class TstFirstStepsWalk : public QObject
{
    Q_OBJECT

private:
    // Declared before the network process and so destroyed after it, which keeps the chain's
    // folder in place for as long as the process lives.
    QTemporaryDir scratch;
    QProcess network;

    // 25 words of a wallet that the stand-in's word list makes from a
    // random seed.
    static QString otherWords()
    {
        QProcess python;
        // The script gets the folder of the Python module as its argument and puts it first in the
        // search path. The seed is random, so each run restores a different wallet.
        python.start(QStringLiteral("python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import os, sys; sys.path.insert(0, sys.argv[1]); from zarnlocal import keys; "
                               "print(keys.seed_to_words(os.urandom(32)))"),
                QStringLiteral(ZARN_SOURCE_DIR "/localnet") });
        if (!python.waitForFinished(30000)) {
            // The process is killed and then waited for, so that it is gone before the object is.
            // The empty result is caught by the caller: an empty string splits into one part, and
            // 1 is not 25. A script that fails and prints nothing ends the same way.
            python.kill();
            python.waitForFinished();
            return {};
        }
        // Print adds a newline, which would otherwise stick to the last word.
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Pictures of an earlier run are cleared away, so that the folder shows this run only.
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        QVERIFY(zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain"))) > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void createSaveAndRestore()
    {
        // The words are made here and handed over as one argument with spaces in it. Checking the
        // count first keeps a failed script from looking like a fault of the walk.
        const QString words = otherWords();
        QCOMPARE(words.split(QLatin1Char(' ')).size(), 25);
        const QString folder = scratch.filePath(QStringLiteral("papers"));
        QVERIFY(QDir().mkpath(folder));
        // The arguments follow the order that runScenario() reads: pictures, folder, words. The
        // last number limits the whole walk to 300 seconds, however long its single steps may
        // take.
        Outcome outcome = zarn_walk::runWalk(
            { QStringLiteral("--scenario"), QStringLiteral(ZARN_WALK_PICTURES), folder, words },
            scratch.filePath(QStringLiteral("home")),
            300000);
        // Qt 6.4's own file dialog reports a binding loop of its button box
        // whenever the language changes while it exists; it is not ours.
        outcome.lines.removeIf([](const QString &line) {
            // Both texts have to be in a line for it to be dropped. A binding loop elsewhere, or
            // another message from the same dialog, is still there for checkRun(), which is why
            // the filter runs before it.
            return line.contains(QLatin1String("Dialogs/quickimpl/qml/FileDialog.qml"))
                && line.contains(QLatin1String("Binding loop"));
        });
        checkRun(outcome);
        // Each entry has to equal a step's title exactly, because the whole line "step ... done"
        // is searched for. Renaming one of these steps in scenarioSteps() means renaming it here.
        for (const char *step : { "create the wallet", "show the words", "the words counted down",
                 "hide the words, the reminder comes", "save the backup", "verify the backup",
                 "type the words with a typo", "mend the one word" })
            QVERIFY2(outcome.lines.contains(QStringLiteral("step %1 done").arg(QLatin1String(step))),
                qPrintable(outcome.all));
        // Looks at the file itself after the program has ended, apart from anything the wizard
        // reported.
        const QFileInfo backup(QDir(folder).filePath(QStringLiteral("moje-zaloha.zarnpq")));
        QVERIFY(backup.size() > 105);
        // What is left after removing the owner's read and write rights has to be nothing. Qt
        // reports the rights of the current user beside those of the owner, so both pairs are
        // removed. A file with mode 600 leaves nothing, while 644 leaves the read rights of group
        // and others and fails.
        QCOMPARE(backup.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser),
            QFileDevice::Permissions());
    }
};

int main(int argc, char **argv)
{
    // The scenario needs argv[4], hence the count of 5. It is handled before the QCoreApplication
    // below, because the program under test brings its own application object and a process can
    // have only one.
    if (argc >= 5 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstFirstStepsWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firststepswalk.moc"
