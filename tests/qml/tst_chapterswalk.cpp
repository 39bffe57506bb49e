// The real program walks the wallet chapters against the local network, as a
// user would, with pictures of each state in Czech, English and German:
// - the owner's receive chapter shows the address and an invoice address for
//   the variable symbol 4242, and both QR codes on the screen read back as
//   the addresses shown;
// - a payer pays that invoice 0.75 through the send chapter, then stakes a
//   deposit from the staking chapter and withdraws it after its term;
// - the owner's history chapter finds the payment by its symbol and sorts it
//   under incoming, not outgoing;
// - a third user keeps five wallet books and opens the first one again.
#include "addressqr.h"
#include "application.h"

#include "localnetwalk.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One password serves every wallet in this test. The history scenario unlocks the wallet that the
// owner scenario created in an earlier run, so both must use the same value.
const QString password = QStringLiteral("kniha-plna-minci");

using zarn_walk::append;
using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Scratch;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// Plays one scenario as a list of steps, each with an action and a check that tells when the step
// is done. The lambdas in the steps capture this object, so it must outlive the list.
class Walker : public zarn_walk::LocalnetWalker
{
public:
    Walker(QString scenario, QString pictures, Scratch scratch, int daemonPort)
        : LocalnetWalker(std::move(pictures), std::move(scratch), daemonPort)
        , scenario(std::move(scenario))
    {
    }

private:
    // Picks the list by the scenario's name. The names must match those the test passes to run(),
    // as an unknown name gives an empty list.
    std::vector<Step> scenarioSteps() override
    {
        if (scenario == QLatin1String("owner"))
            return ownerSteps();
        if (scenario == QLatin1String("payer"))
            return payerSteps();
        if (scenario == QLatin1String("history"))
            return historySteps();
        if (scenario == QLatin1String("books"))
            return booksSteps();
        return {};
    }

    // Read from the wallet at each call, so a step sees the address of the wallet that is open
    // when the step runs.
    QString address() const { return wallet->property("address").toString(); }
    QObject *books() const { return objects.value(QStringLiteral("walletBooks")); }

    // The text of the QR code that the named item shows on the screen, as a
    // phone's camera would read it from the window.
    QString qrOnScreen(const QString &name)
    {
        // An item that is not found gives an empty text, which readQr() takes as no match yet.
        QQuickItem *item = named(name);
        if (!item)
            return {};
        // Scrolling has to come before the position is taken and the window is grabbed, because it
        // moves the item within the scene.
        scrollTo(item);
        // The area is widened by 8 units on each side, so the picture keeps a border around the
        // code. An item of 200 by 200 at (100, 50) gives the corners (92, 42) and (308, 258).
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).adjusted(-8, -8, 8, 8);
        const QImage screen = window->grabWindow();
        // Item positions are in logical units while the grabbed image is in device pixels. At a
        // ratio of 2 the left edge 92 becomes pixel 184.
        const qreal ratio = screen.devicePixelRatio();
        const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
            QPoint(int(area.right() * ratio), int(area.bottom() * ratio)));
        // Clipping to the image keeps out the blank pixels that copy() would add for a part beyond
        // the window's edge.
        return zarn_qr::decode(screen.copy(pixels.intersected(screen.rect())));
    }

    // Compares the decoded picture with the wallet's own property and prints the label and value
    // only on a match. The property name is kept as a bare pointer, so it must be a string literal
    // or live as long as the step.
    Step readQr(const QString &name, const char *property, const QString &label)
    {
        return { QStringLiteral("read the QR code ") + name,
            [] {},
            [this, name, property, label] {
                const QString shown = wallet->property(property).toString();
                // The empty value is ruled out first. Without that, a missing item and an unset
                // property would both be empty and count as equal.
                if (shown.isEmpty() || qrOnScreen(name) != shown)
                    return false;
                print(label + QLatin1Char(' ') + shown);
                return true;
            } };
    }

    // Shortens a step without a failure description. The limit is in milliseconds, one minute
    // unless the caller gives another.
    Step act(const QString &name, std::function<void()> action, std::function<bool()> done, int limitMs = 60000)
    {
        return { name, std::move(action), std::move(done), limitMs };
    }

    std::vector<Step> ownerSteps()
    {
        // The list is built in full before its first step runs, when there is no wallet yet. That
        // is why the address goes to mine() as a lambda, to be read later.
        std::vector<Step> steps {
            openBook(),
            createWallet(password),
            // Mined rewards give the history rows the search must pass over.
            mine(2, [this] { return address(); }),
            act(QStringLiteral("to the receive chapter"), [this] { turnTo(2); },
                [this] { return named(QStringLiteral("receiveAddressQr")) != nullptr; }),
            readQr(QStringLiteral("receiveAddressQr"), "address", QStringLiteral("address")),
        };
        // Later steps find buttons by their Czech labels, so the interface has to be back in Czech
        // once these picture steps are over.
        append(steps, inLanguages(QStringLiteral("01-receive")));
        // The symbol is typed before the click, and the step is done when the wallet has an
        // invoice address. Only then can the next step compare that address with its QR code.
        steps.push_back(act(QStringLiteral("make the invoice"),
            [this] {
                type(named(QStringLiteral("receiveVariableSymbol")), QStringLiteral("4242"));
                click(button(QStringLiteral("Vytvořit adresu s VS")));
            },
            [this] { return !wallet->property("invoiceAddress").toString().isEmpty(); }));
        steps.push_back(readQr(QStringLiteral("invoiceAddressQr"), "invoiceAddress", QStringLiteral("invoice")));
        // The payer runs as a separate scenario with its own wallet, so the invoice is handed over
        // through a file in the scratch directory.
        steps.push_back(act(QStringLiteral("note the invoice"),
            [this] { scratch.write(QStringLiteral("invoice"), wallet->property("invoiceAddress").toString()); },
            [] { return true; }));
        append(steps, inLanguages(QStringLiteral("02-invoice")));
        return steps;
    }

    // With no stakes, value(0) gives an invalid variant and so an empty map. Callers can test
    // isEmpty() without checking the list first.
    QVariantMap firstStake() const { return wallet->property("stakes").toList().value(0).toMap(); }

    // Opens the staking chapter and asks for the list again, so each call shows the stakes as of
    // now. The caller's check comes last in the condition and runs only when staking is ready and
    // the wallet idle, so it can print its result without seeing a half-loaded list.
    Step loadStakes(const QString &name, std::function<bool()> done)
    {
        return act(name,
            [this] {
                turnTo(8);
                click(button(QStringLiteral("Načíst moje vklady")));
            },
            [this, done] { return wallet->property("stakingReady").toBool() && !wallet->property("busy").toBool() && done(); });
    }

    // Needs a review already on the screen. The step ends when the review is gone and the wallet
    // is idle, so the next step does not start during the sending.
    Step confirm(const QString &name)
    {
        return act(name, [this] { click(button(QStringLiteral("Potvrdit a odeslat"))); },
            [this] { return review().isEmpty() && !wallet->property("busy").toBool(); });
    }

    std::vector<Step> payerSteps()
    {
        // Blocks are mined to the payer's own address first, because the payment and the deposit
        // need a balance. After each later sending, blocks are mined and the balance awaited again
        // before the stakes are loaded.
        std::vector<Step> steps {
            openBook(),
            createWallet(password),
            mine(70, [this] { return address(); }),
            act(QStringLiteral("to the send chapter"), [this] { turnTo(1); }, [] { return true; }),
            waitForBalance(),
            act(QStringLiteral("fill the form"),
                [this] {
                    // The invoice is read when the step runs, so the owner scenario must have
                    // finished and written it before this one.
                    type(named(QStringLiteral("sendRecipient")), scratch.read(QStringLiteral("invoice")));
                    // The amount is typed with a decimal comma, as in Czech. The test later
                    // expects it back as 0.75.
                    type(named(QStringLiteral("sendAmount")), QStringLiteral("0,75"));
                    click(button(QStringLiteral("Zkontrolovat platbu")));
                },
                [this] {
                    // The review's id alone is not enough: the next step clicks the confirm
                    // button, so that has to be on the screen too.
                    return !review().value(QStringLiteral("id")).toString().isEmpty()
                        && button(QStringLiteral("Potvrdit a odeslat"));
                }),
            act(QStringLiteral("pay the invoice"), [this] { click(button(QStringLiteral("Potvrdit a odeslat"))); },
                [this] {
                    // An id together with a closed review marks the payment as sent. The id is
                    // saved so that the history scenario can look for this very payment.
                    const QString id = wallet->property("transferId").toString();
                    if (id.isEmpty() || !review().isEmpty())
                        return false;
                    scratch.write(QStringLiteral("transfer"), id);
                    print(QStringLiteral("paid ") + id);
                    return true;
                }),
            // Past the height where staking starts; a staking day is a block.
            mine(10000, [] { return QString(); }),
            waitForBalance(),
            loadStakes(QStringLiteral("open staking"), [] { return true; }),
            act(QStringLiteral("review the deposit"),
                [this] {
                    type(named(QStringLiteral("stakeAmount")), QStringLiteral("1"));
                    // The first entry of the term list is chosen by its index. The check below
                    // expects it to mean 10 days, so a change in the order of terms stops the walk
                    // here.
                    named(QStringLiteral("stakeTerm"))->setProperty("currentIndex", 0);
                    click(button(QStringLiteral("Zkontrolovat vklad")));
                },
                [this] {
                    return review().value(QStringLiteral("kind")).toString() == QLatin1String("stake")
                        && review().value(QStringLiteral("days")).toInt() == 10;
                }),
        };
        append(steps, inLanguages(QStringLiteral("03-stake-review")));
        steps.push_back(confirm(QStringLiteral("send the deposit")));
        // The deposit needs a block before it can be listed as a stake.
        steps.push_back(mine(1, [] { return QString(); }));
        steps.push_back(waitForBalance());
        // Prints a line such as "staked 1 for 10 days", which the test compares word for word.
        steps.push_back(loadStakes(QStringLiteral("the deposit is listed"), [this] {
            const QVariantMap stake = firstStake();
            if (stake.isEmpty())
                return false;
            print(QStringLiteral("staked %1 for %2 days")
                      .arg(stake.value(QStringLiteral("amount")).toString())
                      .arg(stake.value(QStringLiteral("days")).toInt()));
            return true;
        }));
        append(steps, inLanguages(QStringLiteral("04-stake-listed")));
        // A staking day is one block here, so the term of 10 days takes 10 blocks, and 11 go one
        // past it.
        steps.push_back(mine(11, [] { return QString(); }));
        steps.push_back(waitForBalance());
        // This check only asks that the stake is still listed. That its term is over shows in the
        // next step, which needs a withdrawal to review.
        steps.push_back(loadStakes(QStringLiteral("the term is over"), [this] { return !firstStake().isEmpty(); }));
        steps.push_back(act(QStringLiteral("review the withdrawal"),
            [this] { click(button(QStringLiteral("Zkontrolovat výběr"))); },
            [this] { return review().value(QStringLiteral("kind")).toString() == QLatin1String("unstake"); }));
        append(steps, inLanguages(QStringLiteral("05-withdrawal-review")));
        steps.push_back(confirm(QStringLiteral("send the withdrawal")));
        steps.push_back(mine(1, [] { return QString(); }));
        steps.push_back(waitForBalance());
        // The stake stays in the list after the withdrawal. The step waits until its withdrawal
        // field is filled and prints that value for the test.
        steps.push_back(loadStakes(QStringLiteral("the deposit is withdrawn"), [this] {
            const QString withdrawal = firstStake().value(QStringLiteral("withdrawal")).toString();
            if (withdrawal.isEmpty())
                return false;
            print(QStringLiteral("withdrawn ") + withdrawal);
            return true;
        }));
        append(steps, inLanguages(QStringLiteral("06-stake-withdrawn")));
        return steps;
    }

    // A missing label gives an empty text, so the checks that compare it simply stay false until
    // the label appears.
    QString countText() const
    {
        QQuickItem *count = named(QStringLiteral("historyCount"));
        return count ? count->property("text").toString() : QString();
    }

    // Runs on the owner's home directory after the payer is done, so it unlocks the existing
    // wallet instead of creating one. It needs the transfer id the payer left in the scratch
    // directory.
    std::vector<Step> historySteps()
    {
        std::vector<Step> steps {
            openBook(),
            unlock(password),
            act(QStringLiteral("the payment arrives"),
                [this] {
                    turnTo(3);
                    QMetaObject::invokeMethod(wallet, "refresh");
                },
                [this] {
                    const QVariantMap row = historyRow(scratch.read(QStringLiteral("transfer")), true);
                    if (row.isEmpty())
                        return false;
                    // The line reads like "incoming 0.75 symbol 4242". The test splits it at the
                    // spaces and takes the first and third words, so the order and the spacing
                    // matter.
                    print(QStringLiteral("incoming %1 symbol %2")
                              .arg(row.value(QStringLiteral("amount")).toString(),
                                  row.value(QStringLiteral("variableSymbol")).toString()));
                    print(QStringLiteral("rows %1").arg(wallet->property("history").toList().size()));
                    return true;
                },
                120000),
            act(QStringLiteral("search the symbol"),
                [this] { type(named(QStringLiteral("historySearch")), QStringLiteral("4242")); },
                [this] {
                    // With three rows in the history, the expected text is "Záznamů: 1 z 3": one
                    // match out of all rows. This also shows that the two rewards are left out.
                    return countText()
                        == QStringLiteral("Záznamů: 1 z %1").arg(wallet->property("history").toList().size());
                },
                5000),
        };
        append(steps, inLanguages(QStringLiteral("07-history-search")));
        // The symbol 4242 is still in the search field, so search and filter work together here.
        // An empty result means the payment is not counted as outgoing.
        steps.push_back(act(QStringLiteral("outgoing only"),
            [this] { named(QStringLiteral("historyFilter"))->setProperty("currentIndex", 2); },
            [this] { return paragraph(QStringLiteral("Žádná odpovídající platba.")) != nullptr; }, 5000));
        append(steps, inLanguages(QStringLiteral("08-history-outgoing")));
        // The same search under the incoming filter has to find its one row again.
        steps.push_back(act(QStringLiteral("incoming only"),
            [this] { named(QStringLiteral("historyFilter"))->setProperty("currentIndex", 1); },
            [this] { return countText().startsWith(QStringLiteral("Záznamů: 1 z ")); }, 5000));
        // Clearing the search leaves the incoming filter on, so this counts the incoming rows
        // alone.
        steps.push_back(act(QStringLiteral("everything incoming"),
            [this] { named(QStringLiteral("historySearch"))->setProperty("text", QString()); },
            [this] {
                const int rows = wallet->property("history").toList().size();
                // Both places marked %1 take the same number, so three rows must read "Záznamů: 3
                // z 3". One row counted as outgoing would give 2 and fail.
                if (countText() != QStringLiteral("Záznamů: %1 z %1").arg(rows))
                    return false;
                print(QStringLiteral("incoming-only %1").arg(rows));
                return true;
            },
            5000));
        return steps;
    }

    QQuickItem *firstBook() const
    {
        const QString first = scratch.read(QStringLiteral("book-1"));
        // The button's label carries a shortened address: its first 10 and last 8 characters. It
        // is built from the saved address, so the step that writes book-1 must come before.
        return button(QStringLiteral("Otevřít peněženku · %1\u2026%2").arg(first.left(10), first.right(8)));
    }

    int bookCount() const { return books()->property("entries").toList().size(); }

    // The books list, opened from the wallet page when it is closed.
    // The switcher is clicked once it is shown, and once only.
    Step listBooks(const QString &name)
    {
        // The check and the failure description both need this flag, and copying a step copies its
        // lambdas. A shared pointer lets all the copies see the same value.
        auto clicked = std::make_shared<bool>(false);
        return { name,
            [] {},
            [this, clicked] {
                // This button is part of the open list, so finding it means there is nothing to
                // click. The test comes first so that a list already open is left alone.
                if (button(QStringLiteral("Přidat nebo obnovit peněženku")))
                    return true;
                // The click is made in the check, not in the action, because the switcher may not
                // be on the screen yet when the step starts. The flag takes the result of the
                // click, so a click that fails is tried again.
                if (!*clicked && named(QStringLiteral("walletSwitcher")))
                    *clicked = click(named(QStringLiteral("walletSwitcher")));
                return false;
            },
            60000,
            [this, clicked] {
                QString chain;
                // Lists the switcher and its parents up to the top and marks the hidden ones. An
                // item counts as hidden when a parent is, so the last mark in the chain points to
                // the item that hides the rest.
                for (QQuickItem *item = zarn_app::findVisualItem(window->contentItem(), QStringLiteral("walletSwitcher"));
                     item; item = item->parentItem())
                    chain += QStringLiteral(" %1%2").arg(item->objectName(), item->isVisible() ? QString() : QStringLiteral("(hidden)"));
                return QStringLiteral("switcher %1; chapter %2; from the switcher up:%3")
                    .arg(*clicked ? QStringLiteral("clicked") : QStringLiteral("not clicked"))
                    .arg(window->property("page").toInt())
                    .arg(chain);
            } };
    }

    // Adds a book with new random words from the books panel; the new book
    // is selected and opened.
    std::vector<Step> addBook(int count)
    {
        // The count is the number of books once this one is added, so the calls must go up one by
        // one. It also names the steps and the file for the new address.
        const QString book = QStringLiteral(" (book %1)").arg(count);
        return {
            listBooks(QStringLiteral("list the books") + book),
            act(QStringLiteral("add a book") + book,
                [this] { click(button(QStringLiteral("Přidat nebo obnovit peněženku"))); },
                [this] {
                    // The choices wait while the new wallet still syncs.
                    QQuickItem *choice = button(QStringLiteral("Vygenerovat nová Boží slova"));
                    return choice && choice->isEnabled();
                },
                60000),
            act(QStringLiteral("new words") + book,
                [this] { click(button(QStringLiteral("Vygenerovat nová Boží slova"))); },
                [this] { return field(QStringLiteral("Potvrď heslo peněženky")) != nullptr; }, 5000),
            act(QStringLiteral("create") + book,
                [this] {
                    // The old address is kept before the click, so that the check can tell the new
                    // wallet from the one still open.
                    previous = address();
                    type(field(QStringLiteral("Potvrď heslo peněženky")), password);
                    click(button(QStringLiteral("Vytvořit a vybrat novou peněženku")));
                },
                [this, count] {
                    // The new entry may be listed before its wallet is open. All four conditions
                    // are needed, or the old address could be saved as that of the new book.
                    if (bookCount() != count || !isOpen() || address() == previous
                        || books()->property("busy").toBool())
                        return false;
                    // A book with new words opens on them, on a later turn
                    // of the event loop; the walk goes on from the overview
                    // once that turn is behind it.
                    if (window->property("page").toInt() != 4)
                        return false;
                    // Saved only after the checks above, since the test reads these files to prove
                    // that the books differ.
                    scratch.write(QStringLiteral("book-%1").arg(count), address());
                    turnTo(0);
                    return true;
                },
                120000),
        };
    }

    std::vector<Step> booksSteps()
    {
        std::vector<Step> steps {
            openBook(),
            createWallet(password),
            act(QStringLiteral("note the first book"),
                [this] { scratch.write(QStringLiteral("book-1"), address()); },
                [] { return true; }),
        };
        // Starts at 2 because createWallet() made the first book. The last pass brings the total
        // to 5.
        for (int count = 2; count <= 5; ++count)
            append(steps, addBook(count));
        steps.push_back(listBooks(QStringLiteral("list the five books")));
        // Another book can be chosen once the open one has finished syncing.
        steps.push_back(act(QStringLiteral("the books can be chosen"), [] {},
            [this] { return firstBook() && firstBook()->isEnabled(); }));
        append(steps, inLanguages(QStringLiteral("09-five-books")));
        // Choosing a book closes the open wallet, so the step waits for the password field of the
        // chosen one. The password is the same for all five books.
        steps.push_back(act(QStringLiteral("choose the first book"),
            [this] { click(firstBook()); },
            [this] { return !isOpen() && named(QStringLiteral("unlockPassword")) && !books()->property("busy").toBool(); }));
        steps.push_back(unlock(password));
        // Comparing addresses proves that the first book was opened, not merely that some book
        // unlocked.
        steps.push_back(act(QStringLiteral("the first book is open"), [] {},
            [this] {
                if (address() != scratch.read(QStringLiteral("book-1")))
                    return false;
                print(QStringLiteral("books %1").arg(bookCount()));
                return true;
            }));
        return steps;
    }

    QString scenario;
    // The address open before a new book is created. One member is enough for all the books, as
    // their steps run one after another.
    QString previous;
};

} // namespace

// Starts one local network for all the tests and judges each scenario by the lines it prints and
// the files it leaves in the scratch directory.
class TstChaptersWalk : public QObject
{
    Q_OBJECT

private:
    // Scenarios share the scratch directory and the network, so they can hand over notes and see
    // each other's payments. Only the home directory keeps their wallets apart.
    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runLocalnetWalk(
            scenario, QStringLiteral(ZARN_WALK_PICTURES), scratch.path(), daemonPort, home, 600000);
    }

    // The same name gives the same directory, which is how the history scenario gets back to the
    // owner's wallet.
    QString home(const char *name) const { return scratch.filePath(QLatin1String(name)); }

    // Declared before the network process, so it is destroyed after it and the chain's directory
    // outlasts the process object.
    QTemporaryDir scratch;
    QProcess network;
    int daemonPort = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // Old pictures are removed first, so the directory holds only those of this run.
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        // One block per staking day lets the payer's term pass by mining a few blocks.
        daemonPort = zarn_walk::startLocalnet(
            network, scratch.filePath(QStringLiteral("chain")), { QStringLiteral("--day-blocks"), QStringLiteral("1") });
        QVERIFY(daemonPort > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    // The invoice, its payment, the history that finds it, and a stake.
    void invoicePaidFoundAndStaked()
    {
        const Outcome owner = run(QStringLiteral("owner"), home("home-owner"));
        checkRun(owner);
        // A failed check inside checkRun() returns only from that function, so the failure has to
        // be asked for here to stop the rest.
        if (QTest::currentTestFailed())
            return;
        // The two lengths differ, 95 characters for the plain address and 106 for the invoice, so
        // a mix-up of the two would show.
        QCOMPARE(valueAfter(owner.lines, QStringLiteral("address")).size(), 95);
        QCOMPARE(valueAfter(owner.lines, QStringLiteral("invoice")).size(), 106);

        const Outcome payer = run(QStringLiteral("payer"), home("home-payer"));
        checkRun(payer);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAfter(payer.lines, QStringLiteral("paid")).size(), 64);
        QCOMPARE(valueAfter(payer.lines, QStringLiteral("staked")), QStringLiteral("1 for 10 days"));
        QCOMPARE(valueAfter(payer.lines, QStringLiteral("withdrawn")).size(), 64);

        const Outcome history = run(QStringLiteral("history"), home("home-owner"));
        checkRun(history);
        if (QTest::currentTestFailed())
            return;
        // For "0.75 symbol 4242" the parts are the amount, the word "symbol" and the symbol
        // itself, hence three. An empty symbol would fail the last comparison.
        const QStringList incoming = valueAfter(history.lines, QStringLiteral("incoming")).split(QLatin1Char(' '));
        QCOMPARE(incoming.size(), 3);
        QCOMPARE(zarn_walk::coins(incoming.at(0)), 0.75);
        QCOMPARE(incoming.at(2), QStringLiteral("4242"));
        // Two mined rewards and the payment: all three are incoming.
        QCOMPARE(valueAfter(history.lines, QStringLiteral("rows")), QStringLiteral("3"));
        QCOMPARE(valueAfter(history.lines, QStringLiteral("incoming-only")), QStringLiteral("3"));
    }

    void fiveBooks()
    {
        const Outcome books = run(QStringLiteral("books"), home("home-books"));
        checkRun(books);
        QCOMPARE(valueAfter(books.lines, QStringLiteral("books")), QStringLiteral("5"));
        QStringList addresses;
        for (int count = 1; count <= 5; ++count) {
            QFile file(scratch.filePath(QStringLiteral("book-%1").arg(count)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            addresses << QString::fromUtf8(file.readAll());
        }
        // Five different addresses stay five. If a new book had opened an earlier wallet, its
        // address would be dropped here and the count would be lower.
        addresses.removeDuplicates();
        QCOMPARE(addresses.size(), 5);
    }
};

int main(int argc, char **argv)
{
    // The same program is both the test and the walker. This comes before any application object
    // is made, as Qt allows only one in a process and the scenario can then have its own.
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return zarn_walk::runLocalnetScenario<Walker>(argv);
    QCoreApplication application(argc, argv);
    TstChaptersWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chapterswalk.moc"
