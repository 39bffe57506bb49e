import QtQuick
import QtTest

// Turning pages, opening and closing the book, and what that does to the
// wallet, the recorder and the page that the window holds.
BookTestCase {
    name: "Window"

    function test_turnTo_data() {
        const stop = "wallet.stopVoice"
        const hide = "nativeWallet.hideWords"
        return [
            { tag: "same chapter", from: 2, to: 2, page: 2, calls: [] },
            { tag: "wallet chapter to wallet chapter", from: 0, to: 4, page: 4, calls: [hide] },
            { tag: "leaving send", from: 1, to: 3, page: 3, calls: [stop, hide] },
            { tag: "leaving send for a feature page", from: 1, to: 12, page: 12, calls: [stop, hide] },
            { tag: "staying on send", from: 1, to: 1, page: 1, calls: [] },
            { tag: "into send", from: 3, to: 1, page: 1, calls: [hide] },
            { tag: "first chapter", from: 5, to: 0, page: 0, calls: [hide] },
            { tag: "last chapter", from: 1, to: 12, page: 12, calls: [stop, hide] },
            { tag: "below the chapters", from: 1, to: -1, page: 1, calls: [] },
            { tag: "past the chapters", from: 1, to: 13, page: 1, calls: [] },
            { tag: "not a whole number", from: 1, to: 1.5, page: 1, calls: [] },
            { tag: "a text", from: 1, to: "3", page: 1, calls: [] },
            { tag: "nothing", from: 1, to: undefined, page: 1, calls: [] }
        ]
    }

    function test_turnTo(data) {
        const book = createBook()
        openNow(book)
        book.turnTo(data.from)
        fakes.clearCalls()
        book.turnTo(data.to)
        compare(book.page, data.page)
        // The window's own calls come first; the wallet page adds its own
        // after them when the chapter changes.
        const calls = fakes.calls()
        compare(calls.slice(0, data.calls.length), data.calls)
        if (data.calls.length === 0)
            compare(calls, [])
    }

    function test_turnToScrollsToTheTop() {
        const book = createBook()
        openNow(book)
        book.turnTo(3)
        const scroll = part(book, "pageScroll")
        scroll.contentY = 40
        book.turnTo(3)
        compare(scroll.contentY, 0)
        scroll.contentY = 40
        book.turnTo(0)
        compare(scroll.contentY, 0)
    }

    function test_closeBook_data() {
        return [{ tag: "wallet open", open: true }, { tag: "no wallet open", open: false }]
    }

    function test_closeBook(data) {
        const book = createBook()
        openNow(book)
        book.turnTo(3)
        fakes.set("nativeWallet", "open", data.open)
        fakes.clearCalls()
        // The page must still exist when the wallet reports the lock.
        const watcher = createTemporaryQmlObject("import QtQuick; Connections { target: nativeWallet; "
            + "property var loader; property var seen: null; function onChanged() { seen = loader.item } }", this)
        watcher.loader = part(book, "pageLoader")
        book.closeBook()
        // The wallet page empties the payment clip when it sees the wallet
        // locked, and hides the words when it goes.
        compare(fakes.calls(), ["nativeWallet.lock", "wallet.clearVoice", "wallet.stopVoice", "nativeWallet.hideWords"])
        verify(watcher.seen, "the page saw the wallet close")
        compare(book.bookOpened, false)
        verify(part(book, "closedBook").visible)
        verify(!part(book, "openBookFrame").visible)
        compare(pageItem(book), null)

        // Reopening shows the chapter that was open.
        openNow(book)
        compare(book.page, 3)
        compare(part(book, "pageTitle").text, "Historie")
    }

    function test_openBookWhileOpeningIsIgnored() {
        const book = createBook()
        book.openBook()
        verify(book.opening)
        book.openBook()
        verify(book.opening)
        compare(book.bookOpened, false)
        tryCompare(book, "bookOpened", true, 1000)
        compare(book.opening, false)
        verify(!part(book, "closedBook").visible)
        verify(part(book, "openBookFrame").visible)
        // Opening an open book changes nothing either.
        book.openBook()
        compare(book.opening, false)
    }

    function test_settingsButtonOpensOnSettings() {
        const book = createBook()
        mouseClick(part(book, "openSettings"))
        compare(book.page, 7)
        tryCompare(book, "bookOpened", true)
        compare(part(book, "pageTitle").text, "Nastavení")
        compare(typeOf(pageItem(book)), "SettingsPage")
        for (const index of [0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12])
            verify(!part(book, "chapter" + index).selected, "chapter " + index + " is not selected")

        // With the book open it only turns the page.
        book.turnTo(2)
        mouseClick(part(book, "openSettings"))
        compare(book.page, 7)
        verify(book.bookOpened)
    }

    function test_pageTable_data() {
        const wallet = "NativePage"
        const types = [wallet, wallet, wallet, wallet, wallet, "MiningPage", "BiblePage", "SettingsPage", wallet,
                       "ConfessionalPage", "AltarPage", "AdsPage", "NodePage"]
        return types.map((type, index) => ({ tag: "chapter " + index, index: index, type: type }))
    }

    function test_pageTable(data) {
        const book = createBook()
        compare(pageItem(book), null, "no page while the book is closed")
        openNow(book)
        book.turnTo(data.index)
        compare(typeOf(pageItem(book)), data.type)
    }

    function test_walletChaptersShareOnePage() {
        const book = createBook()
        openNow(book)
        const first = pageItem(book)
        for (const index of [1, 2, 3, 4, 8, 0]) {
            book.turnTo(index)
            verify(pageItem(book) === first, "chapter " + index + " keeps the page")
            compare(pageItem(book).page, index)
        }
        book.turnTo(5)
        verify(pageItem(book) !== first)
        book.turnTo(0)
        compare(typeOf(pageItem(book)), "NativePage")
        verify(pageItem(book) !== first, "coming back makes a new page")
    }

    function test_pageSignals() {
        const book = createBook()
        openNow(book)
        book.turnTo(1)
        pageItem(book).returnToAltar()
        compare(book.page, 10)

        pageItem(book).unlockRequested()
        compare(book.page, 0)

        book.turnTo(7)
        pageItem(book).adsRequested()
        compare(book.page, 11)
        book.turnTo(7)
        pageItem(book).nodeRequested()
        compare(book.page, 12)
        book.turnTo(7)
        mouseClick(inView(book, part(book, "openAdsSettings")))
        compare(book.page, 11)

        const scroll = part(book, "pageScroll")
        book.turnTo(6)
        scroll.contentY = 30
        pageItem(book).requestedTop()
        compare(scroll.contentY, 0)
        book.turnTo(2)
        scroll.contentY = 30
        pageItem(book).requestedTop()
        compare(scroll.contentY, 0)
    }

    function test_altarReviewWaitsForTheNextTurn() {
        const book = createBook()
        openNow(book)
        book.turnTo(10)
        pageItem(book).reviewRequested()
        compare(book.page, 10, "the turn is deferred")
        tryCompare(book, "page", 1)

        // The reader left the altar before the deferred turn ran.
        book.turnTo(10)
        pageItem(book).reviewRequested()
        book.turnTo(3)
        settle()
        compare(book.page, 3)
    }

    function test_preparedOfferingAsksForReview() {
        const book = createBook()
        openNow(book)
        book.turnTo(10)
        fakes.set("nativeWallet", "review", { id: "ab", altarOffering: "candle", committed: true })
        settle()
        compare(book.page, 10, "a committed offering is not sent back to review")
        fakes.set("nativeWallet", "review", { id: "ab", altarOffering: "candle", committed: false })
        tryCompare(book, "page", 1)
    }

    function test_focus() {
        const book = createBook()
        tryVerify(() => part(book, "openBook").activeFocus, 1000, "the cover button has the focus")
        openNow(book)
        verify(part(book, "chapter0").activeFocus, "the first chapter has the focus when wide")
        book.closeBook()
        verify(part(book, "openBook").activeFocus)
        book.width = 679
        tryCompare(book, "compact", true)
        openNow(book)
        verify(part(book, "toolbarToggle").activeFocus, "the toolbar toggle has the focus when compact")
    }

    function test_leavingTheApplicationStopsARecording_data() {
        return [
            { tag: "recording, inactive", recording: true, state: Qt.ApplicationInactive, calls: ["wallet.stopVoice"] },
            { tag: "recording, hidden", recording: true, state: Qt.ApplicationHidden, calls: ["wallet.stopVoice"] },
            { tag: "recording, active again", recording: true, state: Qt.ApplicationActive, calls: [] },
            { tag: "not recording", recording: false, state: Qt.ApplicationInactive, calls: [] }
        ]
    }

    function test_leavingTheApplicationStopsARecording(data) {
        const book = createBook()
        openNow(book)
        book.turnTo(1)
        fakes.set("wallet", "recording", data.recording)
        fakes.clearCalls()
        // What the platform reports when the user switches to another window.
        Qt.application.stateChanged(data.state)
        compare(fakes.calls().filter(call => call.startsWith("wallet.")), data.calls)
        compare(book.page, 1)
    }

    function test_title() {
        const book = createBook()
        compare(book.title, "ZARN Wallet · Svatá pokladnice")
    }
}
