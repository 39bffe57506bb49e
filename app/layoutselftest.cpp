/*
 * Walks the loaded window through a fixed script and reports the result as the program's exit
 * code. The cover step opens the book and polls until it is open, the next step turns to the send
 * chapter, and after a short delay checkPages() measures that page and visits further chapters. A
 * failure in the opening steps ends the run at once, whereas checkPages() gathers its later
 * results so that one run can report several failures. The steps are chained through timers, so
 * the event loop has to be running.
 */
#include "layoutselftest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSysInfo>
#include <QTimer>

#include <cmath>
#include <functional>

namespace zarn_app {

namespace {

// A touch target is at least this high.
constexpr qreal touchTarget = 44;
// From this width on the window shows the two-page spread.
constexpr int spreadWidth = 680;
// How long the cover may take to open before the check fails.
constexpr int openingDeadlineMs = 30000;

// These values are passed to the window's turnTo() and compared with its page property, so they
// must match the window's own chapter numbers.
enum Chapter {
    SendChapter = 1,
    WordsChapter = 4,
    SettingsChapter = 7,
    StakingChapter = 8,
    ChatChapter = 9,
    AdsChapter = 11,
    NodeChapter = 12,
};

// Searches the QObject tree, unlike findVisual(), which follows visual parents. An item created by
// a delegate may be reachable through just one of them.
template <typename T = QQuickItem> T *find(QQuickWindow *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

QQuickItem *findVisual(QQuickWindow *window, const QString &name)
{
    return findVisualItem(window->contentItem(), name);
}

// isVisible() is also false when a parent item is hidden, so this covers the whole chain above the
// item.
bool visible(const QQuickItem *item)
{
    return item && item->isVisible();
}

// A missing item reads as empty text, so a comparison fails instead of dereferencing null.
QString text(const QObject *item)
{
    return item ? item->property("text").toString() : QString();
}

void call(QQuickWindow *window, const char *function)
{
    // On the window's own thread an automatic connection is a direct call, so the next statement
    // already sees the effect.
    QMetaObject::invokeMethod(window, function, Qt::AutoConnection);
}

void turnTo(QQuickWindow *window, int chapter)
{
    // Functions declared in QML without parameter types take QVariant, so the chapter is wrapped
    // in one to match the signature.
    QMetaObject::invokeMethod(window, "turnTo", Qt::AutoConnection, Q_ARG(QVariant, QVariant(chapter)));
}

// Invokes clicked directly, without a mouse event. Position, overlap and enabled state play no
// part, which is why visibility is checked separately. A null button is ignored, and the check
// after it then fails.
void click(QObject *button)
{
    if (button)
        QMetaObject::invokeMethod(button, "clicked", Qt::AutoConnection);
}

bool bookOpened(QQuickWindow *window)
{
    return window->property("bookOpened").toBool();
}

bool onPage(QQuickWindow *window, int chapter)
{
    return window->property("page").toInt() == chapter;
}

// Saves the window as prefix + suffix when a prefix was given.
bool saveScreenshot(QQuickWindow *window, const QString &prefix, const char *suffix, const char *what)
{
    // No prefix means no pictures were asked for, which counts as a pass.
    if (prefix.isEmpty())
        return true;
    return require(window->grabWindow().save(prefix + QLatin1String(suffix)), what);
}

void finish(int code)
{
    // exit() merely asks the event loop to end and then returns, so callers have to return as
    // well.
    QCoreApplication::exit(code);
}

// Calls `then` with true once `done` holds, or with false when it has not
// within `ms`; looks every 25 ms. The opening animation takes its 325 ms on
// an idle machine and longer on a busy one: the test waits for the state,
// not for the time.
void whenDone(QQuickWindow *window, std::function<bool()> done, int ms, std::function<void(bool)> then)
{
    // A condition that already holds is answered synchronously, without a timer.
    if (done())
        return then(true);
    auto *poll = new QTimer(window);
    auto *clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(25);
    QObject::connect(poll, &QTimer::timeout, window, [poll, clock, ms, done = std::move(done), then = std::move(then)] {
        // The state is read before the clock, so a condition met on the tick that passes the
        // deadline still counts as done.
        const bool ok = done();
        if (!ok && clock->elapsed() < ms)
            return;
        poll->stop();
        // Deleting the timer directly would destroy this running lambda and the captured `then`
        // before its call below.
        poll->deleteLater();
        delete clock;
        then(ok);
    });
    poll->start();
}

void stepOpened(QQuickWindow *window, int width, const QString &prefix)
{
    // The poll's result is not passed on; a timeout shows up here, where the book is still closed.
    if (!require(bookOpened(window), "cover opens"))
        return finish(1);
    turnTo(window, WordsChapter);
    if (!require(find(window, "revealHolyWords"), "native recovery chapter exists"))
        return finish(1);
    turnTo(window, SendChapter);
    // Going back to the event loop lets pending layout work run before sizes are measured.
    QTimer::singleShot(80, window, [window, width, prefix] { checkPages(window, width, prefix); });
}

void stepCover(QQuickWindow *window, int width, const QString &prefix)
{
    QQuickItem *cover = find(window, "closedBook");
    QQuickItem *openButton = find(window, "openBook");
    if (!require(cover && openButton && cover->isVisible(), "starts closed"))
        return finish(1);
    // Mapped to the scene so that the offsets of all parents count: a button 200 wide at scene x
    // 80 ends at 280 and fits a window of 300.
    const qreal rightEdge = openButton->mapToScene(QPointF(openButton->width(), 0)).x();
    if (!require(openButton->height() >= touchTarget && rightEdge <= width, "cover button has a touch target and fits"))
        return finish(1);
    // Taken before the book opens, while the cover is still showing.
    if (!saveScreenshot(window, prefix, "-closed.png", "cover screenshot saved"))
        return finish(1);
    call(window, "openBook");
    whenDone(window, [window] { return bookOpened(window); }, openingDeadlineMs,
             [window, width, prefix](bool) { stepOpened(window, width, prefix); });
}

} // namespace

// Hands its argument back, so it serves both as a guard in an if and as a term of a running
// result; only failures are logged.
bool require(bool ok, const char *what)
{
    if (!ok)
        qCritical("Layout check failed: %s", what);
    return ok;
}

// Depth first, starting with the root itself; among equal names the first in child order wins.
QQuickItem *findVisualItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findVisualItem(child, name))
            return found;
    return nullptr;
}

// Expects the open book at the send chapter. The first lookups end the run when one fails, because
// the measurements below dereference the items unchecked.
void checkPages(QQuickWindow *window, int width, const QString &prefix)
{
    QQuickItem *frame = find(window, "openBookFrame");
    QQuickItem *panel = find(window, "chapterPanel");
    QQuickItem *paper = find(window, "paper");
    QQuickItem *scroll = find(window, "pageScroll");
    QQuickItem *body = find(window, "pageBody");
    QQuickItem *title = find(window, "pageTitle");
    QQuickItem *password = find(window, "unlockPassword");
    if (!require(frame && panel && paper && scroll && body && title && password, "all items present"))
        return finish(1);

    // Selects which layout is expected: 679 is still a single page with a folded panel, 680 a
    // spread with the paper to the right of the panel.
    const bool spread = width >= spreadWidth;
    bool passed = true;
    // The &= form, unlike &&, still evaluates each later check after a failure, so its message is
    // logged too.
    passed &= require(frame->isVisible() && frame->width() <= width, "open book fits window");
    passed &= require(spread ? panel->isVisible() && paper->x() > panel->x() : !panel->isVisible(),
        "wide navigation is visible and the mobile toolbar starts folded");
    // The second comparison is strict: the scrolling area has to leave some margin on the paper.
    passed
        &= require(body->width() <= scroll->width() && scroll->width() < paper->width(), "page stays inside viewport");
    passed
        &= require(password->width() <= body->width() && password->width() > 175 && password->height() >= touchTarget,
            "form field fits and has a touch target");
    // Compared through the translation of the source text, so the check holds in whichever
    // language the window is shown.
    passed &= require(text(title) == QCoreApplication::translate("Main", "Odeslat"), "chapter navigates");
    passed &= require(scroll->property("contentHeight").toReal() >= password->height(), "locked form can scroll");

    static const char *const paymentControls[] = { "sendRecipient",
        "sendAmount",
        "sendVariableSymbol",
        "recordPaymentVoice",
        "attachPaymentMp3",
        "receiveVariableSymbol",
        "registerPaymentVoice" };
    for (const char *name : paymentControls)
        passed &= require(findVisual(window, QLatin1String(name)), "payment control exists in the actual page");

    qInfo("Layout %dx%d  content=%d  field=%d  pages=%s",
        width,
        window->height(),
        int(std::lround(scroll->width())),
        int(std::lround(password->width())),
        spread ? "spread" : "single");
    passed &= saveScreenshot(window, prefix, "-open.png", "open screenshot saved");

    turnTo(window, StakingChapter);
    QQuickItem *activation = find(window, "stakingActivation");
    passed &= require(visible(activation) && text(activation).contains(QLatin1String("10000")),
        "staking activation is visible when locked");

    turnTo(window, SettingsChapter);
    QQuickItem *version = find(window, "installedWalletVersion");
    passed &= require(visible(version) && text(version).contains(QCoreApplication::applicationVersion()),
        "settings shows the installed version");
    passed &= require(find(window, "automaticWalletUpdates"), "settings includes automatic wallet update checks");
    passed &= require(find(window, "mineAtWalletStart"), "settings offers starting mining at launch");

    QQuickItem *protectionButton = find(window, "openPostQuantumProtection");
    QObject *protection = find<QObject>(window, "postQuantumProtection");
    passed &= require(visible(protectionButton) && protection, "settings always exposes post-quantum protection");
    // The check above only records a failure, so the pointers are tested again before use.
    if (protectionButton && protection) {
        click(protectionButton);
        passed &= require(protection->property("visible").toBool(), "settings opens protection manually");
        QQuickItem *wizardButton = find(window, "openPqBackupWizard");
        passed &= require(wizardButton && !wizardButton->isEnabled(), "a locked wallet cannot start recovery setup");
        // Closed before the walk goes on, so that the dialog does not stay over the later pages.
        QMetaObject::invokeMethod(protection, "close", Qt::AutoConnection);
    }

    QQuickItem *startAtLogin = find(window, "walletStartAtLogin");
    // On other systems, or where the switch does not exist, nothing is required of it.
    if (startAtLogin && QSysInfo::productType() == QLatin1String("debian"))
        passed &= require(startAtLogin->isVisible(), "desktop startup switch visible");

    QQuickItem *adsButton = find(window, "openAdsSettings");
    passed &= require(visible(adsButton), "settings exposes advertising");
    click(adsButton);
    passed &= require(
        onPage(window, AdsChapter) && find(window, "receiveZarnAds"), "settings ad button opens advertising");

    turnTo(window, ChatChapter);
    passed &= require(find(window, "confessionalRooms"), "Vozerarudo loads its room picker");
    QQuickItem *altarButton = findVisual(window, QStringLiteral("chapter10"));
    passed &= require(findVisual(window, QStringLiteral("chapter9")) && altarButton,
        "chat and altar are reachable from chapter navigation");
    click(altarButton);
    static const char *const offerings[] = { "blessing", "sermon", "cleansing", "redemption", "candle" };
    for (const char *offering : offerings)
        passed &= require(findVisual(window, QStringLiteral("altar-") + QLatin1String(offering)),
            "altar offering is visible to a locked wallet");

    // A hidden parent makes an item count as hidden, so the narrow layout's panel is unfolded
    // before the chapter button's visibility is tested.
    if (!spread) {
        QQuickItem *toggle = find(window, "toolbarToggle");
        if (toggle && !panel->isVisible())
            click(toggle);
    }
    QQuickItem *adsChapterButton = findVisual(window, QStringLiteral("chapter11"));
    passed &= require(visible(adsChapterButton), "advertising is reachable through the actual chapter menu");
    click(adsChapterButton);
    // The walk turned away from this page after the settings button opened it, so arriving again
    // is this button's doing.
    passed &= require(onPage(window, AdsChapter), "advertising chapter button navigates");
    passed &= require(find(window, "receiveZarnAds") && find(window, "showZarnAdsWhileLocked"),
        "advertising preferences are available while the wallet is locked");

    turnTo(window, NodeChapter);
    // Lets queued loading and layout work run before the controls are looked up and measured.
    QCoreApplication::processEvents();
    const QList<QQuickItem *> nodeControls { findVisual(window, QStringLiteral("localNodeStatus")),
        findVisual(window, QStringLiteral("ownNodePeers")),
        findVisual(window, QStringLiteral("ownNodePeerPort")) };
    const bool nodeLoaded = !nodeControls.contains(nullptr);
    passed &= require(nodeLoaded, "own node page loads its actual controls");
    if (nodeLoaded) {
        // The last entry is the port field, the one control held to the touch height; the order of
        // the list matters here.
        bool fits = nodeControls.constLast()->height() >= touchTarget;
        // Each control must be wider than 80 and no wider than the page body; exactly 80 fails.
        for (const QQuickItem *control : nodeControls)
            fits = fits && control->width() > 80 && control->width() <= body->width();
        passed &= require(fits, "own node controls fit the mobile and desktop page");
    }
    passed &= saveScreenshot(window, prefix, "-node.png", "own node screenshot saved");

    call(window, "closeBook");
    // Read straight after the call, without polling: bookOpened has to drop at once, whereas
    // opening may take time.
    const bool closed = require(!bookOpened(window), "close restores the cover");
    finish(passed && closed ? 0 : 1);
}

// Returns once the opening has been requested, or after a failed first check; the result arrives
// later as the exit code.
void startLayoutSelfTest(QQuickWindow *window, int width, const QString &capturePrefix)
{
    stepCover(window, width, capturePrefix);
}

} // namespace zarn_app
