import QtQuick
import QtTest

// The two layouts of the window: the spread from 680 pixels on, the compact
// book with a folding toolbar below, and the cover in between.
BookTestCase {
    name: "Layout"

    readonly property var railOrder: [0, 1, 2, 3, 11, 4, 5, 12, 6, 8, 9, 10]

    function sceneX(item) {
        return item.mapToItem(null, 0, 0).x
    }

    // The chapter buttons in reading order: row by row, left to right.
    function railInReadingOrder(book) {
        const buttons = []
        for (let index = 0; index < 13; ++index) {
            const button = findIn(book.contentItem, "chapter" + index)
            if (button)
                buttons.push({ index: index, at: button.mapToItem(null, 0, 0) })
        }
        buttons.sort((a, b) => Math.abs(a.at.y - b.at.y) > 1 ? a.at.y - b.at.y : a.at.x - b.at.x)
        return buttons.map(button => button.index)
    }

    function columnsOf(book) {
        const firstRowY = part(book, "chapter0").mapToItem(null, 0, 0).y
        let columns = 0
        for (const index of railOrder)
            if (Math.abs(part(book, "chapter" + index).mapToItem(null, 0, 0).y - firstRowY) < 1)
                ++columns
        return columns
    }

    function test_spread_data() {
        return [{ tag: "680", width: 680 }, { tag: "1180", width: 1180 }]
    }

    function test_spread(data) {
        const book = createBook(data.width)
        openNow(book)
        const frame = part(book, "openBookFrame")
        const panel = part(book, "chapterPanel")
        const paper = part(book, "paper")
        const scroll = part(book, "pageScroll")
        verify(!book.compact)
        verify(panel.visible)
        compare(panel.width, 235)
        verify(sceneX(paper) > sceneX(panel), "the paper lies right of the contents")
        verify(frame.width <= book.width)
        compare(frame.x, 26)
        compare(scroll.width, paper.width - 66)
        compare(part(book, "pageBody").width, scroll.width - 8)
        verify(!part(book, "toolbarToggle").visible)
        compare(columnsOf(book), 1)
        tryCompare(book.header, "height", 66)
        verify(part(book, "openSettings").visible)
    }

    function test_compact_data() {
        return [
            { tag: "679", width: 679, columns: 4, panelHeight: 170 },
            { tag: "350", width: 350, columns: 4, panelHeight: 170 },
            { tag: "349", width: 349, columns: 3, panelHeight: 220 },
            { tag: "300", width: 300, columns: 3, panelHeight: 220 }
        ]
    }

    function test_compact(data) {
        const book = createBook(data.width)
        verify(book.compact)
        tryCompare(book.header, "height", 100, 1000, "the closed book shows the header's two rows")
        openNow(book)
        const panel = part(book, "chapterPanel")
        const toggle = part(book, "toolbarToggle")
        const frame = part(book, "openBookFrame")
        verify(!panel.visible, "the contents start folded")
        verify(toggle.visible)
        compare(toggle.text, "Zobrazit lištu")
        tryCompare(book.header, "height", 44)
        compare(frame.x, 10)
        verify(frame.width <= book.width)

        mouseClick(toggle)
        verify(book.toolbarExpanded)
        verify(panel.visible)
        compare(toggle.text, "Skrýt lištu")
        compare(panel.height, data.panelHeight)
        compare(panel.width, frame.width - 8)
        tryVerify(() => part(book, "paper").mapToItem(null, 0, 0).y >= panel.mapToItem(null, 0, panel.height).y,
                  1000, "the paper lies below the contents")
        compare(columnsOf(book), data.columns)
        verify(part(book, "chapter11").visible)
        tryCompare(book.header, "height", 144)
        const scroll = part(book, "pageScroll")
        compare(scroll.width, part(book, "paper").width - 24)
        compare(part(book, "pageBody").width, scroll.width - 8)

        mouseClick(toggle)
        verify(!panel.visible)
    }

    function test_crossingTheThreshold() {
        const book = createBook(1180)
        openNow(book)
        const panel = part(book, "chapterPanel")
        book.width = 679
        tryCompare(book, "compact", true)
        verify(!panel.visible, "a window that turns compact folds the contents")
        verify(part(book, "toolbarToggle").visible)
        book.width = 680
        tryCompare(book, "compact", false)
        verify(panel.visible, "a window that turns wide shows the contents whatever the fold state")
        verify(!part(book, "toolbarToggle").visible)
    }

    function test_railOrder_data() {
        return [{ tag: "spread", width: 1180 }, { tag: "compact", width: 679 }, { tag: "narrow", width: 300 }]
    }

    function test_railOrder(data) {
        const book = createBook(data.width)
        openNow(book)
        if (book.compact) {
            mouseClick(part(book, "toolbarToggle"))
            tryCompare(book.header, "height", 144)
            waitForRendering(book.contentItem)
        }
        compare(railInReadingOrder(book), railOrder)
        compare(findIn(book.contentItem, "chapter7"), null, "settings has no chapter button")
        for (const index of railOrder)
            compare(part(book, "chapter" + index).text, book.chapters[index])

        mouseClick(part(book, "chapter11"))
        compare(book.page, 11)
        verify(part(book, "chapter11").selected)
        verify(!part(book, "chapter0").selected)
        compare(part(book, "pageTitle").text, "Reklamy")
    }

    // At the window's default size the contents are longer than their
    // column: the scroll bar shows that more follows, and every chapter can
    // be scrolled or tabbed into view.
    function test_everyChapterReachable_data() {
        return [{ tag: "scrolled", tab: false }, { tag: "tabbed", tab: true }]
    }

    function test_everyChapterReachable(data) {
        const book = createBook()
        compare(book.width, 1180)
        compare(book.height, 780)
        openNow(book)
        const list = part(book, "chapterScroll")
        let bar = null
        for (let i = 0; i < list.children.length; ++i)
            if (list.children[i].orientation === Qt.Vertical && list.children[i].size !== undefined)
                bar = list.children[i]
        verify(bar, "the list has a vertical scroll bar")
        waitForRendering(book.contentItem)
        verify(list.contentHeight > list.height, "the test needs contents longer than their column")
        verify(bar.visible, "the scroll bar is there")
        verify(bar.contentItem.opacity > 0, "the scroll bar is seen before the list is touched")
        verify(bar.size < 1)

        const last = part(book, "chapter" + railOrder[railOrder.length - 1])
        if (data.tab) {
            part(book, "chapter" + railOrder[railOrder.length - 2]).forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(last.activeFocus, "Tab reaches the last chapter")
        } else {
            mouseWheel(list, list.width / 2, list.height / 2, 0, -1200)
            tryCompare(list, "atYEnd", true)
        }
        tryVerify(() => {
            const top = last.mapToItem(list, 0, 0).y
            return top >= 0 && top + last.height <= list.height
        }, 1000, "the last chapter lies whole inside the list")
        mouseClick(last)
        compare(book.page, railOrder[railOrder.length - 1])
    }

    function findVisibleText(item, text) {
        if (item.visible && item.text === text)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findVisibleText(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    // The header's buttons stay whole inside the window however narrow it
    // gets; the product word and the version give way first.
    function test_headerButtonsFit_data() {
        return [
            { tag: "German 300", language: "de", width: 300, close: "Buch schließen", settings: "Einstellungen" },
            { tag: "German 420", language: "de", width: 420, close: "Buch schließen", settings: "Einstellungen" },
            { tag: "Czech 300", language: "cs", width: 300, close: "Zavřít knihu", settings: "Nastavení" },
            { tag: "English 679", language: "en", width: 679, close: "Close book", settings: "Settings", roomy: true }
        ]
    }

    function test_headerButtonsFit(data) {
        preferences.language = data.language
        const book = createBook(data.width)
        openNow(book)
        mouseClick(part(book, "toolbarToggle"))
        tryCompare(book.header, "height", 144)
        waitForRendering(book.contentItem)
        const header = book.header
        for (const text of [data.settings, data.close]) {
            const button = findVisibleText(header, text)
            verify(button, text + " is shown")
            const left = button.mapToItem(null, 0, 0).x
            verify(left >= 0 && left + button.width <= book.width, text + " lies inside the window")
            verify(button.width >= 44, text + " keeps a touch target")
            verify(button.height <= 50, text + " fits the row")
        }
        const word = findVisibleText(header, "ZARN")
        if (data.roomy)
            verify(word.width >= word.implicitWidth, "with room to spare nothing is shortened")
    }

    // A chapter's name never breaks inside a word: a narrow button wraps
    // at the blanks only, and a word too long for it is made smaller or cut
    // at its end rather than split over two lines.
    function test_chapterWordsWhole_data() {
        return [
            { tag: "German 400", language: "de", width: 400 },
            { tag: "German 300", language: "de", width: 300 },
            { tag: "English 400", language: "en", width: 400 },
            { tag: "Czech 300", language: "cs", width: 300 }
        ]
    }

    function test_chapterWordsWhole(data) {
        preferences.language = data.language
        const book = createBook(data.width)
        openNow(book)
        mouseClick(part(book, "toolbarToggle"))
        tryCompare(book.header, "height", 144)
        waitForRendering(book.contentItem)
        for (const index of railOrder) {
            const button = part(book, "chapter" + index)
            const label = button.contentItem
            const words = button.text.split(/\s+/).filter(word => word !== "")
            verify(label.wrapMode !== Text.Wrap && label.wrapMode !== Text.WrapAnywhere,
                   button.text + ": no wrapping inside a word")
            verify(label.lineCount <= words.length, button.text + ": " + label.lineCount + " lines for "
                   + words.length + " words")
            verify(label.contentWidth <= label.width + 0.5, button.text + ": " + label.contentWidth
                   + " pixels of text in " + label.width)
        }
    }

    // The area lies between the header and the footer with its motto (40,
    // or 34 when compact).
    function test_cover_data() {
        return [
            { tag: "wide", width: 1180, height: 780, cover: 420 },
            { tag: "short", width: 1180, height: 500, cover: 283.2 },
            { tag: "compact", width: 679, height: 720, cover: 420 },
            { tag: "narrow", width: 300, height: 720, cover: 244 },
            { tag: "smallest", width: 300, height: 420, cover: 196.8 }
        ]
    }

    function test_cover(data) {
        const book = createBook(data.width)
        book.height = data.height
        const closed = part(book, "closedBook")
        tryCompare(closed, "coverWidth", data.cover)
        const button = part(book, "openBook")
        verify(button.height >= 44)
        verify(button.mapToItem(null, button.width, 0).x <= book.width, "the cover button fits the window")
        verify(closed.visible)
    }
}
