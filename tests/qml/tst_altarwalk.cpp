// The real program walks the settings and altar chapters against the local
// network, as a user would, with pictures of each state in Czech, English
// and German:
// - from the settings chapter the update check finds the newer version that
//   the operator's release page offers and shows it with its download link;
// - a funded wallet offers a digital candle from the altar chapter, confirms
//   it in the send chapter and, after the next block, finds the candle's
//   closing text back at the altar.
#include "application.h"

#include "localnetwalk.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString password = QStringLiteral("oltar-a-svice");
// What localnet's release page offers unless told otherwise.
const QString offeredVersion = QStringLiteral("1.0.24");
// Compared with the whole text of the receipt, so it must match the Czech wording letter for
// letter, diacritics and full stop included.
const QString candleText = QStringLiteral("Digitální svíčka hoří. Ať se data cestou neztratí.");

using zarn_walk::append;
using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Scratch;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// Holds the steps of one scenario. What it learns leaves the process as printed lines ("offered
// ...", "receipt ..."), which the test cases below read back with valueAfter.
class Walker : public zarn_walk::LocalnetWalker
{
public:
    Walker(QString scenario, QString pictures, Scratch scratch, int daemonPort)
        : LocalnetWalker(std::move(pictures), std::move(scratch), daemonPort)
        , scenario(std::move(scenario))
    {
    }

private:
    // The names matched here must equal those that the test cases pass to run(). An unknown name
    // yields no steps at all rather than an error.
    std::vector<Step> scenarioSteps() override
    {
        if (scenario == QLatin1String("updates"))
            return updateSteps();
        if (scenario == QLatin1String("altar"))
            return altarSteps();
        return {};
    }

    QString address() const { return wallet->property("address").toString(); }
    QObject *updates() const { return objects.value(QStringLiteral("walletUpdates")); }

    // Pairs an action with the condition that ends its step. The condition may be asked many times
    // before it holds, so it has to cope with items that are not there yet. The limit is in
    // milliseconds, one minute unless the caller gives another.
    Step act(const QString &name, std::function<void()> action, std::function<bool()> done, int limitMs = 60000)
    {
        return { name, std::move(action), std::move(done), limitMs };
    }

    std::vector<Step> updateSteps()
    {
        std::vector<Step> steps {
            openBook(),
            act(QStringLiteral("to the settings"), [this] { turnTo(7); },
                [this] { return button(QStringLiteral("Zkontrolovat aktualizace")) != nullptr; }),
            act(QStringLiteral("check for updates"),
                [this] { click(button(QStringLiteral("Zkontrolovat aktualizace"))); },
                [this] {
                    // The null check comes first because the later conditions read the item's
                    // properties. The text is compared in Czech, with offeredVersion filled in:
                    // "Je dostupná verze 1.0.24.". Scrolling and printing wait until the check has
                    // ended and the download item exists too.
                    QQuickItem *status = named(QStringLiteral("walletUpdateStatus"));
                    if (!status || updates()->property("checking").toBool()
                        || status->property("text").toString()
                            != QStringLiteral("Je dostupná verze %1.").arg(offeredVersion)
                        || !named(QStringLiteral("openWalletDownload")))
                        return false;
                    scrollTo(status);
                    print(QStringLiteral("offered ") + updates()->property("availableVersion").toString());
                    return true;
                }),
        };
        append(steps, inLanguages(QStringLiteral("01-update-found")));
        return steps;
    }

    std::vector<Step> altarSteps()
    {
        // The order matters: the wallet must exist before blocks are mined to it, and its balance
        // must have arrived before a candle is offered. The address is passed as a function, so it
        // is read when the mining step runs, not while this list is built and no wallet is there.
        std::vector<Step> steps {
            openBook(),
            createWallet(password),
            mine(70, [this] { return address(); }),
            act(QStringLiteral("to the send chapter"), [this] { turnTo(1); }, [] { return true; }),
            waitForBalance(),
            act(QStringLiteral("to the altar"), [this] { turnTo(10); },
                [this] { return named(QStringLiteral("altar-candle")) != nullptr; }),
        };
        append(steps, inLanguages(QStringLiteral("01-altar")));
        // The button is found by its Czech label, so the language pictures before this step must
        // leave the program in Czech. The same holds for the later clicks.
        steps.push_back(act(QStringLiteral("offer a candle"),
            [this] { click(button(QStringLiteral("Přispět 1 ZARN"))); },
            [this] {
                // The altar sends the reader on to the review by itself.
                return review().value(QStringLiteral("altarOffering")).toString() == QLatin1String("candle")
                    && button(QStringLiteral("Potvrdit a odeslat"));
            },
            120000));
        append(steps, inLanguages(QStringLiteral("02-offering-review")));
        steps.push_back(act(QStringLiteral("confirm the offering"),
            [this] { click(button(QStringLiteral("Potvrdit a odeslat"))); },
            [this] {
                // An empty review alone does not end the step: the wallet must also be idle and
                // its receipt must name the candle. Only then is the next block mined.
                return review().isEmpty() && !wallet->property("busy").toBool()
                    && wallet->property("altarReceipt").toString() == QLatin1String("candle");
            },
            120000));
        steps.push_back(mine(1, [] { return QString(); }));
        steps.push_back(waitForBalance());
        steps.push_back(act(QStringLiteral("back to the altar"),
            [this] { click(button(QStringLiteral("Zpět k Oltáři"))); },
            [this] {
                QQuickItem *receipt = named(QStringLiteral("altarReceipt"));
                // A receipt item with other text keeps the step waiting, so the pictures that
                // follow show the closing text.
                if (!receipt || receipt->property("text").toString() != candleText)
                    return false;
                scrollTo(receipt);
                print(QStringLiteral("receipt ") + wallet->property("altarReceipt").toString());
                return true;
            }));
        append(steps, inLanguages(QStringLiteral("03-candle-lit")));
        return steps;
    }

    QString scenario;
};

} // namespace

class TstAltarWalk : public QObject
{
    Q_OBJECT

private:
    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runLocalnetWalk(
            scenario, QStringLiteral(ZARN_WALK_PICTURES), scratch.path(), daemonPort, home, 600000);
    }

    QString home(const char *name) const { return scratch.filePath(QLatin1String(name)); }

    QTemporaryDir scratch;
    // Declared after scratch and so destroyed before it: a process still running is killed before
    // the folder with its chain data is removed.
    QProcess network;
    int daemonPort = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Pictures left by an earlier run must not pass for this one's. The result of the removal
        // is not checked, but that of creating the folder is.
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        daemonPort = zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain")));
        QVERIFY(daemonPort > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void updateCheckFindsTheOfferedVersion()
    {
        const Outcome updates = run(QStringLiteral("updates"), home("home-updates"));
        checkRun(updates);
        QCOMPARE(valueAfter(updates.lines, QStringLiteral("offered")), offeredVersion);
    }

    void candleOfferedAndLit()
    {
        const Outcome altar = run(QStringLiteral("altar"), home("home-altar"));
        checkRun(altar);
        QCOMPARE(valueAfter(altar.lines, QStringLiteral("receipt")), QStringLiteral("candle"));
    }
};

int main(int argc, char **argv)
{
    // Six arguments are the program name, the flag and four values after it. The count is tested
    // first, so argv[1] is read only when it exists. This branch returns before the
    // QCoreApplication below is made, as a process may hold only one application object.
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return zarn_walk::runLocalnetScenario<Walker>(argv);
    QCoreApplication application(argc, argv);
    TstAltarWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_altarwalk.moc"
