import QtQuick
import QtTest

// A chat message, a nickname and an ad holding an image tag pointing at the
// probe show the tag as text, and the probe sees no connection; the same
// tag in rich text does reach it, so the probe would notice a fetch.
BookTestCase {
    id: root

    name: "PlainText"

    function allNamed(root, name, into) {
        const found = into || []
        if (root.objectName === name)
            found.push(root)
        for (let i = 0; i < root.children.length; ++i)
            allNamed(root.children[i], name, found)
        return found
    }

    function test_serviceMarkupFetchesNothing() {
        const markup = '<img src="http://127.0.0.1:' + probe.port + '/x">'
        fakes.set("confessional", "rooms", [{ code: "zpovednice", name: markup }])
        fakes.set("confessional", "joined", true)
        fakes.set("confessional", "nickname", markup)
        fakes.set("confessional", "error", markup)
        fakes.set("confessional", "messages", [{ id: 1, nick: markup, body: markup, mine: false }])
        fakes.set("walletAds", "current", { title: markup, text: markup })
        fakes.set("walletAds", "status", markup)
        const book = createBook()
        openNow(book)
        book.turnTo(9)
        const page = pageItem(book)
        const history = findIn(page, "confessionalHistory")
        tryVerify(() => allNamed(history.contentItem, "chatBody").length === 1)
        const shown = [allNamed(history.contentItem, "chatBody")[0], allNamed(history.contentItem, "chatNick")[0],
                       findIn(page, "confessionalError"), findIn(book.footer, "adText")]
        for (const text of shown) {
            compare(text.textFormat, Text.PlainText, text.objectName)
            compare(text.text, markup, text.objectName)
        }
        compare(findIn(book.footer, "adTitle").text, "Reklama · " + markup)
        compare(findIn(page, "confessionalPresence").text, markup + " · Online 0")
        book.turnTo(11)
        compare(findIn(pageItem(book), "zarnAdsStatus").text, markup)
        waitForRendering(pageItem(book))
        verify(probe.settle(), "the process settles")
        compare(probe.connections, 0)

        const rich = createTemporaryQmlObject("import QtQuick; Text { width: 200; textFormat: Text.RichText; text: '"
                                              + '<img src="http://127.0.0.1:' + probe.port + '/y">' + "' }", root)
        tryVerify(() => probe.connections > 0, 5000, "rich text fetches the image")
    }
}
