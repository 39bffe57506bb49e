import QtQuick
import QtTest
import ZarnWallet
import "eventloop.js" as EventLoop

// A test case that opens the book window against the fakes. Every test
// fails on a QML warning (a missing member of a controller, a type error, a
// binding loop) and starts from fresh fakes in Czech.
TestCase {
    id: base

    // Controls made inside the test's own window get pointer events only
    // inside its size, and only when shown: TestCase hides itself.
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: bookComponent

        Main {}
    }

    // For the checks that something did not happen (eventloop.js).
    function settle() {
        EventLoop.settle(base)
    }

    function init() {
        failOnWarning(/\.qml|TypeError|ReferenceError|binding loop/i)
        fakes.reset()
    }

    function createBook(width) {
        const wide = width === undefined || width >= 680
        // Started: made whole at once, as the program's window is right
        // after its first frame.
        const book = createTemporaryObject(bookComponent, base, {
            width: width === undefined ? 1180 : width,
            height: wide ? 780 : 720,
            started: true
        })
        verify(book, "the book window loads")
        return book
    }

    // Depth-first through the visual tree, header included.
    function findIn(root, name) {
        if (root.objectName === name)
            return root
        for (let i = 0; i < root.children.length; ++i) {
            const found = findIn(root.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function part(book, name) {
        const found = findIn(book.contentItem, name)
        verify(found, name + " exists")
        return found
    }

    function openNow(book) {
        book.openBook()
        tryCompare(book, "bookOpened", true)
        compare(book.opening, false)
    }

    // Scrolls the page so that the item lies in view, as a user would
    // before clicking it.
    function pageItem(book) {
        return part(book, "pageLoader").item
    }

    // Scrolls the page area so that a control of the page lies in view,
    // where a click can reach it; gives the control back.
    function inView(book, item) {
        const scroll = part(book, "pageScroll")
        const top = () => item.mapToItem(scroll.contentItem, 0, 0).y
        // A page just turned to is laid out at the next polish.
        tryVerify(() => scroll.contentHeight >= top() + item.height, 1000, "the page is laid out")
        scroll.contentY = Math.max(0, Math.min(top() - 20, scroll.contentHeight - scroll.height))
        return item
    }

    function typeOf(object) {
        return String(object).replace(/(_QML)?_QMLTYPE_.*|\(.*/, "")
    }
}
