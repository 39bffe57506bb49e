// The real program, with its real controllers and the wallet RPC stand-in,
// against the local network's daemon and gateway: a wallet is created
// through the wallet page, its words revealed and hidden, the wallet locked
// and unlocked with a wrong and then the right password, and a second
// wallet restored from the first one's words in a fresh home shows the same
// address. The driver below starts the local network and this executable
// once per run; the run clicks and types as a user would and writes a
// picture of every step (in Czech) into the folder it is given.
#include "application.h"

#include "localnetwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Shared by both runs: it creates, reveals, unlocks and protects the restored wallet. The wrong
// attempts use other strings, so changing this value needs no change elsewhere as long as it
// equals none of them.
const QString password = QStringLiteral("modlitba-za-mince");

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// One class serves both runs, and the scenario name picks the list of steps. The steps' lambdas
// capture this, so the object has to outlive the run; runScenario keeps it on its stack until
// zarn_app::run has returned.
class Walker : public zarn_walk::BookWalker
{
public:
    // The parameters carry the same names as the members: in each initializer the outer name is
    // the member and the inner one the parameter being moved from.
    Walker(QString scenario, QString pictures, QString wordsFile)
        : BookWalker(std::move(pictures))
        , scenario(std::move(scenario))
        , wordsFile(std::move(wordsFile))
    {
    }

private:
    std::vector<Step> scenarioSteps() override
    {
        if (scenario == QLatin1String("create"))
            return createSteps();
        if (scenario == QLatin1String("restore"))
            return restoreSteps();
        // An unknown name gives no steps, so no address line is printed for the test to read.
        return {};
    }

    // The selected entry of the wallet list names the open wallet.
    Step showAddress(const QString &label)
    {
        // The click only opens the list; the condition does the rest. It rebuilds the label
        // expected for the open wallet, looks for it and prints the address as a side effect.
        return {QStringLiteral("list the wallet"), [this] { click(named(QStringLiteral("walletSwitcher"))); },
                [this, label] {
                    const QString address = wallet->property("address").toString();
                    // The entry shortens the address to its first ten and last eight characters
                    // around an ellipsis. Of an address of 95 characters, 77 are left out, so the
                    // full one has to come from the property.
                    const QString entry = QStringLiteral("Vybraná peněženka · ") + address.left(10) + QChar(0x2026)
                        + address.right(8);
                    // Without the check for an empty address the label would shrink to the prefix
                    // and a bare ellipsis. Nothing is printed until both the address and its entry
                    // are there.
                    if (address.isEmpty() || !button(entry))
                        return false;
                    // The test process finds this line by its label, so the labels given to
                    // showAddress must stay the same as those passed to valueAfter.
                    print(label + QStringLiteral(" ") + address);
                    return true;
                }};
    }

    // The order matters: each step starts from the page, the field contents and the lock state the
    // one before it left behind.
    std::vector<Step> createSteps()
    {
        return {
            openBook(),
            picture(QStringLiteral("01-new-wallet-form")),
            {QStringLiteral("mismatched passwords"),
             [this] {
                 type(named(QStringLiteral("unlockPassword")), password);
                 type(field(QStringLiteral("Zopakuj heslo")), password + QStringLiteral("x"));
                 click(button(QStringLiteral("Vytvořit peněženku")));
             },
             [this] { return paragraph(QStringLiteral("Zadaná hesla se neshodují.")) != nullptr; }},
            picture(QStringLiteral("02-passwords-differ")),
            {QStringLiteral("create the wallet"),
             [this] {
                 QQuickItem *repeated = field(QStringLiteral("Zopakuj heslo"));
                 // The repeat field was last given the password with an extra x, so it is emptied
                 // before the right one is typed. The first password field is not typed again:
                 // this step relies on what the mismatch step put there.
                 repeated->setProperty("text", QString());
                 type(repeated, password);
                 click(button(QStringLiteral("Vytvořit peněženku")));
             },
             [this] { return isOpen(); }, 60000},
            // The book leads from the new wallet to its words, without the
            // password again.
            {QStringLiteral("the new words come first"), [] {},
             [this] {
                 // The step has no action of its own, so page 4 must be reached by the program
                 // itself after the wallet is created.
                 return window->property("page").toInt() == 4 && named(QStringLiteral("newWalletWordsNotice"))
                     && named(QStringLiteral("revealNewWords"));
             }},
            picture(QStringLiteral("02b-new-wallet-words")),
            {QStringLiteral("show the new words"), [this] { click(named(QStringLiteral("revealNewWords"))); },
             [this] {
                 // Splitting an empty string gives a list with one empty entry, not an empty list.
                 // While the words are hidden the size is therefore 1, and the test for 25 fails
                 // as it should.
                 const QStringList words = wallet->property("words").toString().split(QLatin1Char(' '));
                 QQuickItem *text = named(QStringLiteral("holyWordsText"));
                 // The number and the word are joined by a no-break space; an ordinary space would
                 // not match. Only the first word is compared with the displayed text.
                 return words.size() == 25 && text
                     && text->property("text").toString().startsWith(QStringLiteral("1.\u00a0") + words.first());
             },
             15000},
            {QStringLiteral("hide the new words"), [this] { click(button(QStringLiteral("Skrýt Boží slova"))); },
             [this] { return wallet->property("words").toString().isEmpty() && named(QStringLiteral("revealHolyWords")); }},
            {QStringLiteral("to the overview"), [this] { turnTo(0); }, [] { return true; }},
            showAddress(QStringLiteral("created")),
            picture(QStringLiteral("03-created-wallet-list")),
            {QStringLiteral("wrong password for the words"),
             [this] {
                 // The walk was left on page 0 by the steps before, and the words are on page 4.
                 turnTo(4);
                 type(field(QStringLiteral("Pro zobrazení znovu zadej heslo")), QStringLiteral("jine-heslo"));
                 click(named(QStringLiteral("revealHolyWords")));
             },
             [this] { return paragraph(QStringLiteral("Heslo nesouhlasí. Boží slova zůstávají skrytá.")) != nullptr; }},
            {QStringLiteral("reveal the words"),
             [this] {
                 type(field(QStringLiteral("Pro zobrazení znovu zadej heslo")), password);
                 click(named(QStringLiteral("revealHolyWords")));
             },
             [this] {
                 const QStringList words = wallet->property("words").toString().split(QLatin1Char(' '));
                 QQuickItem *text = named(QStringLiteral("holyWordsText"));
                 // No refusal of the wrong password stays beside the words.
                 return words.size() == 25 && text
                     && text->property("text").toString().startsWith(QStringLiteral("1.\u00a0") + words.first())
                     && !paragraph(QStringLiteral("Heslo nesouhlasí. Boží slova zůstávají skrytá."));
             },
             15000},
            picture(QStringLiteral("04-words-revealed")),
            // For the second run, which restores the wallet from them.
            {QStringLiteral("copy the words"),
             [this] {
                 // The words must still be revealed here, which is why copying comes before
                 // hiding. The file is closed when the lambda ends, so the condition sees the full
                 // size; if opening fails or the words are empty, the size stays 0 and the step is
                 // not done.
                 QFile file(wordsFile);
                 if (file.open(QIODevice::WriteOnly))
                     file.write(wallet->property("words").toString().toUtf8());
             },
             [this] { return QFileInfo(wordsFile).size() > 0; }},
            {QStringLiteral("hide the words"), [this] { click(button(QStringLiteral("Skrýt Boží slova"))); },
             [this] {
                 return wallet->property("words").toString().isEmpty() && named(QStringLiteral("revealHolyWords"))
                     && !named(QStringLiteral("holyWordsText"));
             }},
            picture(QStringLiteral("05-words-hidden")),
            {QStringLiteral("lock"),
             [this] {
                 turnTo(0);
                 click(button(QStringLiteral("Zamknout peněženku")));
             },
             [this] { return !isOpen() && button(QStringLiteral("Odemknout peněženku")); }},
            picture(QStringLiteral("06-locked")),
            {QStringLiteral("unlock with a wrong password"),
             [this] {
                 type(named(QStringLiteral("unlockPassword")), QStringLiteral("spatne-heslo"));
                 click(button(QStringLiteral("Odemknout peněženku")));
             },
             [this] {
                 // This local hides the field() helper inside the lambda. The program must have
                 // emptied the password field itself, which is also why the next step can type
                 // without clearing it first.
                 QQuickItem *field = named(QStringLiteral("unlockPassword"));
                 return !isOpen() && field && field->property("text").toString().isEmpty()
                     && paragraph(QStringLiteral("Peněženku se nepodařilo odemknout. Zkontroluj heslo."));
             },
             30000},
            picture(QStringLiteral("07-wrong-password")),
            {QStringLiteral("unlock"),
             [this] {
                 type(named(QStringLiteral("unlockPassword")), password);
                 click(button(QStringLiteral("Odemknout peněženku")));
             },
             [this] { return isOpen(); }, 30000},
            showAddress(QStringLiteral("unlocked")),
            picture(QStringLiteral("08-unlocked")),
        };
    }

    // Runs in another process with another home; the words file is all it takes over from the
    // first run.
    std::vector<Step> restoreSteps()
    {
        return {
            openBook(),
            {QStringLiteral("restore mode"), [this] { click(button(QStringLiteral("Obnovit z Božích slov"))); },
             [this] { return field(QStringLiteral("Obnovovací fráze v původním pořadí")) != nullptr; }},
            {QStringLiteral("type the words"),
             [this] {
                 QFile file(wordsFile);
                 // A file that cannot be opened gives an empty string, and the step goes on
                 // without words.
                 const QString words = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
                 type(field(QStringLiteral("Obnovovací fráze v původním pořadí")), words);
                 type(named(QStringLiteral("unlockPassword")), password);
                 type(field(QStringLiteral("Zopakuj heslo")), password);
             },
             [this] { return button(QStringLiteral("Obnovit peněženku")) != nullptr; }},
            picture(QStringLiteral("09-restore-form")),
            {QStringLiteral("restore the wallet"), [this] { click(button(QStringLiteral("Obnovit peněženku"))); },
             [this] { return isOpen(); }, 60000},
            showAddress(QStringLiteral("restored")),
            picture(QStringLiteral("10-restored-wallet-list")),
        };
    }

    QString scenario;
    // Written by the create run and read by the restore run.
    QString wordsFile;
};

// Reads argv up to index 4 without checking; main calls it only when there are at least five
// arguments.
int runScenario(char **argv)
{
    // argv: program --scenario NAME PICTURES WORDS_FILE
    qInstallMessageHandler(recordMessage);
    Walker walker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    // Counts the program name alone, so the scenario arguments are not passed on as the program's
    // own.
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

} // namespace

class TstWalletWalk : public QObject
{
    Q_OBJECT

private:
    // The order of the arguments must match the indexes runScenario reads: the scenario is
    // argv[2], the pictures argv[3], the words file argv[4]. The words path is the same for every
    // run, while the home is chosen by the caller.
    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runWalk({ QStringLiteral("--scenario"), scenario, QStringLiteral(ZARN_WALK_PICTURES), scratch.filePath(QStringLiteral("words")) },
            home, 240000);
    }

    // Declared before the network process and so destroyed after it: the folder holding the chain
    // is removed only once the process object is gone.
    QTemporaryDir scratch;
    QProcess network;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Pictures of an earlier run are removed, so the folder shows this one only.
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        QVERIFY(zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain"))) > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    // Both runs share one test function because the second needs the words file and the address of
    // the first.
    void createLockUnlockAndRestore()
    {
        const Outcome created = run(QStringLiteral("create"), scratch.filePath(QStringLiteral("home-1")));
        checkRun(created);
        const QString address = valueAfter(created.lines, QStringLiteral("created"));
        // Fixing the length first also keeps the later comparisons from passing on two empty
        // values.
        QCOMPARE(address.size(), 95);
        QCOMPARE(valueAfter(created.lines, QStringLiteral("unlocked")), address);
        // These names must equal the step names in createSteps. A whole line is compared, so "step
        // unlock with a wrong password done" does not count for "unlock".
        for (const char *step : {"mismatched passwords", "the new words come first", "show the new words",
                                 "wrong password for the words", "reveal the words",
                                 "hide the words", "lock", "unlock with a wrong password", "unlock"})
            QVERIFY2(created.lines.contains(QStringLiteral("step %1 done").arg(QLatin1String(step))),
                     qPrintable(created.all));

        // The new home holds no wallet from the first run, so an equal address can only come from
        // the words.
        const Outcome restored = run(QStringLiteral("restore"), scratch.filePath(QStringLiteral("home-2")));
        checkRun(restored);
        QCOMPARE(valueAfter(restored.lines, QStringLiteral("restored")), address);
    }
};

int main(int argc, char **argv)
{
    // The same executable is both the test and the program under test. The choice is made before
    // QCoreApplication is created, so a scenario run gets no application object from here.
    if (argc >= 5 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstWalletWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walletwalk.moc"
