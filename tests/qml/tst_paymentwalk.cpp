// The real program pays through the send chapter against the local network:
// wallet B is created in one home, wallet A in another is funded by mined
// blocks and pays B 1.5 coins through the payment form and its review; A's
// history then shows the outgoing payment, and B, unlocked again, reports
// the incoming one after the next block. A then pays B again in English
// ("1.5") and in German ("1,5"), the outcome in view right after the
// confirmation. Pictures of the form, the review and the results go into
// the folder the build names.
#include "application.h"

#include "localnetwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

// Lets one executable play two roles, chosen in main: the driver runs the scenarios one after
// another, and a run started with --scenario is the program itself, moved along by Walker. A
// scenario is a list of steps, each with an action, a condition that ends it and, for slow ones, a
// limit in milliseconds. Runs hand data on through scratch files ("receiver" holds B's address,
// "transfer" the payment's id) and report to the driver in printed lines. The order receiver,
// payer, received, languages is therefore fixed: later runs read those files and unlock wallets
// made earlier with this same password.
const QString password = QStringLiteral("platba-za-svici");

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Scratch;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// Serves one scenario in one process. Its fields last only for that run, so whatever a later run
// needs has to go through scratch instead.
class Walker : public zarn_walk::LocalnetWalker
{
public:
    // Within the parentheses the name scenario means the parameter, which hides the field of the
    // same name.
    Walker(QString scenario, QString pictures, Scratch scratch, int daemonPort)
        : LocalnetWalker(std::move(pictures), std::move(scratch), daemonPort)
        , scenario(std::move(scenario))
    {
    }

private:
    // Maps the name given by the driver's run() to its steps, so both places must spell it alike.
    // An unknown name gives an empty list, with no error raised here.
    std::vector<Step> scenarioSteps() override
    {
        if (scenario == QLatin1String("receiver"))
            return receiverSteps();
        if (scenario == QLatin1String("payer"))
            return payerSteps();
        if (scenario == QLatin1String("received"))
            return receivedSteps();
        if (scenario == QLatin1String("languages"))
            return languagePayerSteps();
        return {};
    }

    // Leaves the new wallet's address for the payer runs. The last step ends by reading the file
    // back, so an address that is still empty, or a write that did not arrive, keeps it waiting.
    std::vector<Step> receiverSteps()
    {
        return {
            openBook(),
            createWallet(password),
            { QStringLiteral("note the address"),
                [this] { scratch.write(QStringLiteral("receiver"), wallet->property("address").toString()); },
                [this] { return !scratch.read(QStringLiteral("receiver")).isEmpty(); } },
        };
    }

    // Runs with the Czech interface: buttons are found by their Czech labels and the amount takes
    // a decimal comma. A changed label breaks these steps, whereas payInLanguage looks its
    // controls up by object name.
    std::vector<Step> payerSteps()
    {
        return {
            openBook(),
            createWallet(password),
            // Mined outputs are spendable 60 blocks later: seventy blocks
            // leave ten of them mature.
            mine(70, [this] { return wallet->property("address").toString(); }),
            { QStringLiteral("to the send chapter"), [this] { turnTo(1); }, [] { return true; } },
            waitForBalance(),
            { QStringLiteral("fill the form"),
                [this] {
                    // The address comes from the file written by the receiver run, which must have
                    // finished before this one starts.
                    type(named(QStringLiteral("sendRecipient")), scratch.read(QStringLiteral("receiver")));
                    type(named(QStringLiteral("sendAmount")), QStringLiteral("1,5"));
                },
                [this] {
                    // Compares the text exactly as typed, so a form that dropped or rewrote the
                    // comma would hold the walk here, before anything is prepared.
                    QQuickItem *amount = named(QStringLiteral("sendAmount"));
                    return amount && amount->property("text").toString() == QLatin1String("1,5");
                } },
            picture(QStringLiteral("01-payment-form")),
            { QStringLiteral("prepare"),
                [this] { click(button(QStringLiteral("Zkontrolovat platbu"))); },
                [this] {
                    // Waits for the confirm button as well as the review's id, because the next
                    // action clicks that button by its label.
                    return !review().value(QStringLiteral("id")).toString().isEmpty()
                        && button(QStringLiteral("Potvrdit a odeslat"));
                },
                60000 },
            picture(QStringLiteral("02-payment-review")),
            { QStringLiteral("confirm"),
                [this] { click(button(QStringLiteral("Potvrdit a odeslat"))); },
                [this] {
                    // The payment counts as sent once the wallet has an id, the review is gone and
                    // the line of the last transfer is on the page. Until all three hold the step
                    // goes on waiting, and nothing is written or printed.
                    const QString id = wallet->property("transferId").toString();
                    if (id.isEmpty() || !review().isEmpty() || !named(QStringLiteral("lastTransfer")))
                        return false;
                    // Kept for two lookups by id: the outgoing row in this run and the incoming
                    // row in the received run.
                    scratch.write(QStringLiteral("transfer"), id);
                    print(QStringLiteral("sent ") + id);
                    return true;
                },
                60000 },
            mine(1, [] { return QString(); }),
            { QStringLiteral("outgoing in the history"),
                [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                [this] {
                    // The false asks for the outgoing side; receivedSteps looks up the same id
                    // with true for the incoming one. An empty row means the history does not show
                    // the payment yet.
                    const QVariantMap row = historyRow(scratch.read(QStringLiteral("transfer")), false);
                    if (row.isEmpty())
                        return false;
                    print(QStringLiteral("outgoing ") + row.value(QStringLiteral("amount")).toString());
                    return true;
                },
                120000 },
            { QStringLiteral("show the last payment"),
                [this] { scrollTo(named(QStringLiteral("lastTransfer"))); },
                [] { return true; } },
            picture(QStringLiteral("03-payment-sent")),
        };
    }

    // Pays 1.5 coins again with the interface in another language, typed
    // with that language's decimal sign, and pictures the send chapter right
    // after the confirmation: the outcome must stand in view, not below the
    // emptied form.
    std::vector<Step> payInLanguage(const QString &language, const QString &typed)
    {
        // The actions and conditions run after this function has returned, so they capture
        // language and typed by value; references would dangle. The language is part of the step
        // names to keep the two passes apart in the output.
        return {
            speak(language),
            waitForBalance(),
            { QStringLiteral("fill the form in ") + language,
                [this, typed] {
                    type(named(QStringLiteral("sendRecipient")), scratch.read(QStringLiteral("receiver")));
                    type(named(QStringLiteral("sendAmount")), typed);
                },
                [this, typed] {
                    QQuickItem *amount = named(QStringLiteral("sendAmount"));
                    return amount && amount->property("text").toString() == typed;
                } },
            { QStringLiteral("prepare in ") + language,
                [this] { click(named(QStringLiteral("preparePayment"))); },
                [this, language] {
                    // Both the review's id and the control for the next click must be there before
                    // the step ends.
                    if (review().value(QStringLiteral("id")).toString().isEmpty()
                        || !named(QStringLiteral("confirmPayment")))
                        return false;
                    // The driver expects 1.5 from both passes. A form that took the German "1,5"
                    // for 15 would show up in this line, before any money is sent.
                    print(QStringLiteral("reviewed-%1 %2").arg(language, review().value(QStringLiteral("amount")).toString()));
                    return true;
                },
                60000 },
            { QStringLiteral("confirm in ") + language,
                [this] {
                    // Must be read before the click. In the German pass transferId can still hold
                    // the English payment's id, and without this note the condition could take
                    // that old id for the new payment.
                    sentBefore = wallet->property("transferId").toString();
                    click(named(QStringLiteral("confirmPayment")));
                },
                [this, language] {
                    const QString id = wallet->property("transferId").toString();
                    QQuickItem *outcome = named(QStringLiteral("sendOutcome"));
                    auto *scroll = window->findChild<QQuickItem *>(QStringLiteral("pageScroll"));
                    // Asks for an id that is both present and new, a closed review, and the two
                    // items that the measurement below needs.
                    if (id.isEmpty() || id == sentBefore || !review().isEmpty() || !outcome || !scroll)
                        return false;
                    // Measured from the top edge of pageScroll, so the outcome is in view when it
                    // lies wholly between 0 and the scroll's height. With a scroll 600 high and an
                    // outcome 40 high, a top of 560 still fits and 561 does not.
                    const qreal top = outcome->mapToItem(scroll, QPointF(0, 0)).y();
                    print(QStringLiteral("sent-%1 %2").arg(language, id));
                    // The step ends either way; an outcome out of view only leaves this line
                    // unprinted, and the driver fails on its absence.
                    if (top >= 0 && top + outcome->height() <= scroll->height())
                        print(QStringLiteral("outcome-%1 in view").arg(language));
                    return true;
                },
                60000 },
            picture(QStringLiteral("04-payment-sent-") + language),
        };
    }

    // Runs on the payer's home, so it unlocks the wallet instead of creating one. Both payments
    // happen in one process, which is why the second has to tell its id from the first.
    std::vector<Step> languagePayerSteps()
    {
        std::vector<Step> steps {
            openBook(),
            unlock(password),
            { QStringLiteral("to the send chapter"), [this] { turnTo(1); }, [] { return true; } },
        };
        zarn_walk::append(steps, payInLanguage(QStringLiteral("en"), QStringLiteral("1.5")));
        zarn_walk::append(steps, payInLanguage(QStringLiteral("de"), QStringLiteral("1,5")));
        // Comes last because it needs the outcome of a confirmed payment on the page to watch it
        // end.
        zarn_walk::append(steps, nextPaymentSteps());
        return steps;
    }

    // Where an item stands on the page, whatever the page's scroll: the
    // page may still be easing back within its bounds after the review that
    // made it longer closed.
    qreal placeInPage(QQuickItem *item) const
    {
        // Gives -1 when the item or the page body cannot be found.
        QQuickItem *page = named(QStringLiteral("pageBody"));
        return item && page ? item->mapToItem(page, QPointF(0, 0)).y() : -1;
    }

    // Typing the next payment ends the last one's line: its words go, the
    // wallet's status with them, and the room they took stays, so that
    // nothing below moves under the pointer.
    std::vector<Step> nextPaymentSteps()
    {
        // The first step only puts the focus into the amount field, since the key that follows is
        // sent to the window and lands wherever the focus is.
        return {
            { QStringLiteral("to the amount"), [this] { click(named(QStringLiteral("sendAmount"))); },
                [] { return true; } },
            { QStringLiteral("start the next payment"),
                [this] {
                    // Taken before the key press, because typing is what could move the button.
                    prepareAt = placeInPage(named(QStringLiteral("preparePayment")));
                    QTest::keyClick(window, '2');
                },
                [this] {
                    QQuickItem *outcome = named(QStringLiteral("sendOutcome"));
                    QQuickItem *prepare = named(QStringLiteral("preparePayment"));
                    // Looks at the opacity and not at whether the item exists: the outcome turns
                    // transparent but keeps its place in the layout.
                    if (!outcome || !prepare || outcome->opacity() != 0 || !statusText().isEmpty())
                        return false;
                    // The driver compares this line word for word with "moved by 0 px", so a shift
                    // of even half a pixel prints 0.5 and fails.
                    print(QStringLiteral("next payment: outcome ended, prepare moved by %1 px")
                              .arg(placeInPage(prepare) - prepareAt));
                    return true;
                } },
            picture(QStringLiteral("05-next-payment-typed")),
        };
    }

    // Runs on B's home after the payer run, as it needs both the wallet created there and the id
    // in "transfer". One more block is mined before the history is asked.
    std::vector<Step> receivedSteps()
    {
        return {
            openBook(),
            unlock(password),
            mine(1, [] { return QString(); }),
            { QStringLiteral("incoming in the history"),
                [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                [this] {
                    // The id is the one noted by the payer, so another incoming payment, such as
                    // one of a different amount, cannot satisfy the step.
                    const QVariantMap row = historyRow(scratch.read(QStringLiteral("transfer")), true);
                    if (row.isEmpty())
                        return false;
                    print(QStringLiteral("incoming ") + row.value(QStringLiteral("amount")).toString());
                    return true;
                },
                120000 },
        };
    }

    QString scenario;
    // The wallet's transferId from just before the current confirmation.
    QString sentBefore;
    // Place of the prepare button before the key press; -1 until it is measured.
    qreal prepareAt = -1;
};

} // namespace

// Keeps one local network up for all four runs. They form a single test function because each
// builds on wallets, files or blocks left by those before it.
class TstPaymentWalk : public QObject
{
    Q_OBJECT

private:
    // The home decides which wallet a run meets: passing the same home again is how a later run
    // finds the wallet that an earlier one created.
    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runLocalnetWalk(
            scenario, QStringLiteral(ZARN_WALK_PICTURES), scratch.path(), daemonPort, home, 400000);
    }

    
    // Declared before the network process and so destroyed after it, which keeps the chain folder
    // in place for as long as the process object lives.
    QTemporaryDir scratch;
    QProcess network;
    int daemonPort = 0;

private Q_SLOTS:
    // Empties the picture folder first, so that pictures from a previous run cannot pass for new
    // ones. Without a positive port no walk could reach the daemon, and the test stops here.
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        daemonPort = zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain")));
        QVERIFY(daemonPort > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void payOneAndAHalfCoins()
    {
        const QString receiverHome = scratch.filePath(QStringLiteral("home-b"));
        const Outcome receiver = run(QStringLiteral("receiver"), receiverHome);
        checkRun(receiver);
        // A failed check inside a helper returns only from that helper, so the test has to ask and
        // leave by itself; otherwise the next run would start on missing data.
        if (QTest::currentTestFailed())
            return;
        // The file holds the bare address, without a line end, so its size is the address length.
        // A missing file has size 0 and fails too.
        QCOMPARE(QFile(scratch.filePath(QStringLiteral("receiver"))).size(), 95);

        const Outcome payer = run(QStringLiteral("payer"), scratch.filePath(QStringLiteral("home-a")));
        checkRun(payer);
        if (QTest::currentTestFailed())
            return;
        // Only the id's length is checked here; that it is the right id shows when B finds the
        // payment by it.
        QCOMPARE(valueAfter(payer.lines, QStringLiteral("sent")).size(), 64);
        QCOMPARE(zarn_walk::coins(valueAfter(payer.lines, QStringLiteral("outgoing"))), 1.5);

        // Back to B's home, now that the payment is in a block and its id is in the scratch
        // folder.
        const Outcome received = run(QStringLiteral("received"), receiverHome);
        checkRun(received);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(zarn_walk::coins(valueAfter(received.lines, QStringLiteral("incoming"))), 1.5);

        // The payer again, in English with "1.5" and in German with "1,5".
        const Outcome languages = run(QStringLiteral("languages"), scratch.filePath(QStringLiteral("home-a")));
        checkRun(languages);
        if (QTest::currentTestFailed())
            return;
        // The suffixes must match the languages passed to payInLanguage, which builds the same
        // line names from them.
        for (const QString &language : { QStringLiteral("en"), QStringLiteral("de") }) {
            QCOMPARE(zarn_walk::coins(valueAfter(languages.lines, QStringLiteral("reviewed-") + language)), 1.5);
            QCOMPARE(valueAfter(languages.lines, QStringLiteral("sent-") + language).size(), 64);
            QVERIFY2(languages.lines.contains(QStringLiteral("outcome-%1 in view").arg(language)),
                qPrintable(languages.all));
        }
        // The next payment ended the last one's line, and nothing moved.
        QVERIFY2(languages.lines.contains(QStringLiteral("next payment: outcome ended, prepare moved by 0 px")),
            qPrintable(languages.all));
    }
};

// Six arguments are the program, the flag and four values at least. The scenario branch comes
// before QCoreApplication is made, since a process may have one application object and the walked
// program brings its own.
int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return zarn_walk::runLocalnetScenario<Walker>(argv);
    QCoreApplication application(argc, argv);
    TstPaymentWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_paymentwalk.moc"
