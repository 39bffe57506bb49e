import QtQuick
import QtTest
import ZarnWallet

// The altar chapter against the fakes: the offering cards and when they can
// be used, the way to unlock and to the review, the wallet's status, the
// closing text of a relayed offering, and the five drawn symbols.
BookTestCase {
    id: test

    name: "Altar"

    readonly property var keys: ["blessing", "sermon", "cleansing", "redemption", "candle"]
    readonly property var titles: ["Požehnání", "Kázání", "Očista", "Vykoupení", "Digitální svíčka"]
    readonly property var prices: [2, 3, 5, 10, 1]

    Component {
        id: symbolComponent

        AltarSymbol {}
    }

    function altarPage(state) {
        for (const key in state || {})
            fakes.set("nativeWallet", key, state[key])
        const book = createBook()
        openNow(book)
        book.turnTo(10)
        const page = pageItem(book)
        compare(typeOf(page), "AltarPage")
        // A status of the state is the altar's own: it came after the turn,
        // which ends the lines of what was done elsewhere.
        if (state && state.status !== undefined)
            fakes.set("nativeWallet", "status", state.status)
        fakes.clearCalls()
        return { book: book, page: page }
    }

    // What was done in another chapter has no line here: a payment sent
    // from the send chapter, with its attachment delivered, leaves only its
    // closing text. A payment waiting for review and a running action keep
    // theirs.
    function test_linesOfOtherChaptersEnd_data() {
        const delivered = "Platba byla odeslána a její příloha doručena do schránky příjemce."
        return [
            { tag: "sent with an attachment", state: { status: delivered, transferId: "ab".repeat(32) },
              shown: false },
            { tag: "sent as an offering", state: { status: "Transakce předána uzlu.", altarReceipt: "candle" },
              shown: false, receipt: true },
            { tag: "a payment prepared", state: { status: "Zkontroluj platbu.", review: { id: "cd".repeat(32) } },
              shown: true },
            { tag: "still relaying", state: { status: "Předávám podepsanou platbu uzlu…", busy: true }, shown: true }
        ]
    }

    function test_linesOfOtherChaptersEnd(data) {
        fakes.set("nativeWallet", "open", true)
        const book = createBook()
        openNow(book)
        book.turnTo(1)
        for (const key in data.state)
            fakes.set("nativeWallet", key, data.state[key])
        book.turnTo(10)
        const page = pageItem(book)
        compare(typeOf(page), "AltarPage")
        compare(shown(byName(page, "altarStatus"), page), data.shown)
        if (data.shown)
            compare(byName(page, "altarStatus").text, data.state.status)
        compare(shown(byName(page, "altarReceipt"), page), !!data.receipt)
    }

    function all(root, test, into) {
        const found = into || []
        if (test(root))
            found.push(root)
        for (let i = 0; i < root.children.length; ++i)
            all(root.children[i], test, found)
        return found
    }

    function shown(item, root) {
        for (let at = item; at && at !== root.parent; at = at.parent)
            if (!at.visible)
                return false
        return true
    }

    function byName(root, name) {
        const found = all(root, item => item.objectName === name)[0]
        verify(found, name + " exists")
        return found
    }

    function shownButtonTexts(root) {
        return all(root, item => typeof item.primary === "boolean" && shown(item, root)).map(item => item.text)
    }

    // The cards lie below the fold of the page area: press as a click would.
    function press(item) {
        verify(item && item.visible && item.enabled, "a button that can be pressed")
        item.clicked()
    }

    function contribute(page, key) {
        return byName(byName(page, "altar-" + key), "altarContribute")
    }

    function test_cardsWithoutAWallet() {
        const { book, page } = altarPage()
        compare(page.offerings.map(offering => offering.key), keys)
        const cards = all(page, item => item.objectName.startsWith("altar-"))
        compare(cards.map(card => card.objectName), keys.map(key => "altar-" + key))
        for (let i = 0; i < keys.length; ++i) {
            verify(shown(cards[i], page))
            const button = contribute(page, keys[i])
            compare(button.text, "Přispět " + prices[i] + " ZARN")
            compare(button.Accessible.name, titles[i] + " · Přispět " + prices[i] + " ZARN")
            verify(!button.enabled, keys[i] + " waits for a wallet")
            compare(byName(cards[i], "altarSymbol").kind, keys[i])
        }
        compare(shownButtonTexts(page).filter(text => !text.startsWith("Přispět")), ["Odemknout peněženku"])
        verify(!shown(byName(page, "altarReceipt"), page))
        verify(!shown(byName(page, "altarStatus"), page))
        press(all(page, item => item.text === "Odemknout peněženku")[0])
        compare(book.page, 0)
    }

    function test_contributeEnabled_data() {
        return [
            { tag: "open and idle", state: { open: true }, enabled: true },
            { tag: "busy", state: { open: true, busy: true }, enabled: false },
            { tag: "another payment prepared", state: { open: true, review: { id: "ab" } }, enabled: false },
            { tag: "an offering prepared", state: { open: true, review: { id: "ab", altarOffering: "candle",
                                                                          committed: true } }, enabled: false },
            { tag: "altar unavailable", state: { open: true, altarAvailable: false }, enabled: false }
        ]
    }

    function test_contributeEnabled(data) {
        const { page } = altarPage(data.state)
        for (const key of keys)
            compare(contribute(page, key).enabled, data.enabled, key)
    }

    function test_contributePreparesTheOffering_data() {
        return keys.map(key => ({ tag: key, key: key }))
    }

    function test_contributePreparesTheOffering(data) {
        const { page } = altarPage({ open: true })
        press(contribute(page, data.key))
        compare(fakes.calls(), ["nativeWallet.prepareAltar"])
        compare(fakes.argumentsOf("nativeWallet.prepareAltar"), [data.key])
    }

    // The wallet core publishes the prepared offering; the page sends the
    // reader to review it, and offers the way back while it waits.
    function test_preparedOfferingGoesToReview() {
        const { book, page } = altarPage({ open: true })
        fakes.set("nativeWallet", "review", { id: "ab", altarOffering: "sermon", committed: false })
        tryCompare(book, "page", 1)
        book.turnTo(10)
        const again = pageItem(book)
        verify(shownButtonTexts(again).includes("Zobrazit připravenou platbu"))
        verify(!contribute(again, "sermon").enabled)
        // Cancelled in the send chapter: nothing is pending any more.
        fakes.set("nativeWallet", "review", {})
        compare(book.page, 10)
        verify(!shownButtonTexts(again).includes("Zobrazit připravenou platbu"))
        for (const key of keys)
            verify(contribute(again, key).enabled, key + " can be offered again")
    }

    function test_reviewButton() {
        const { book, page } = altarPage({ open: true, review: { id: "ab" } })
        compare(book.page, 10, "another kind of payment does not turn the page")
        press(all(page, item => item.text === "Zobrazit připravenou platbu")[0])
        tryCompare(book, "page", 1)
    }

    function test_closingText_data() {
        return [
            { tag: "blessing", receipt: "blessing", text: "Požehnání odesláno. Ať jsou tvé podíly platné." },
            { tag: "sermon", receipt: "sermon",
              text: "Kázání dne: Kdo slíbil jistý výnos, ať jako první ukáže účet." },
            { tag: "cleansing", receipt: "cleansing",
              text: "Očista dokončena. Historie těžaře si své hříchy pamatuje." },
            { tag: "redemption", receipt: "redemption",
              text: "Vykoupení přijato. Síťový poplatek zůstává smrtelný." },
            { tag: "candle", receipt: "candle", text: "Digitální svíčka hoří. Ať se data cestou neztratí." },
            { tag: "unknown key", receipt: "relic", text: "" },
            { tag: "no altar payment", receipt: "", text: "" }
        ]
    }

    function test_closingText(data) {
        const { page } = altarPage({ open: true, altarReceipt: data.receipt })
        const receipt = byName(page, "altarReceipt")
        compare(shown(receipt, page), data.receipt !== "")
        compare(receipt.text, data.text)
        verify(receipt.font.bold)
        compare(receipt.textFormat, Text.PlainText)
        if (data.receipt !== "")
            compare(page.offeringFor(data.receipt) === undefined, data.text === "")
    }

    function test_status_data() {
        const offering = { id: "ab", altarOffering: "candle", committed: true }
        return [
            { tag: "a failed preparation", state: { open: true, status: "Nedostatek prostředků." }, shown: true },
            { tag: "busy without a text", state: { open: true, busy: true }, shown: true },
            { tag: "busy with an offering", state: { open: true, busy: true, status: "Odesílám.", review: offering },
              shown: true },
            { tag: "an offering pending", state: { open: true, status: "Před odesláním ověř.", review: offering },
              shown: false },
            { tag: "no wallet open", state: { status: "Peněženka zamčena." }, shown: false },
            { tag: "nothing to say", state: { open: true }, shown: false }
        ]
    }

    function test_status(data) {
        const { page } = altarPage(data.state)
        const status = byName(page, "altarStatus")
        compare(shown(status, page), data.shown)
        compare(status.text, data.state.status || "")
        compare(status.textFormat, Text.PlainText)
    }

    // Pixels of a symbol drawn at 64 × 64, twice the grid: points on the
    // strokes are dark, points away from them stay clear.
    function test_symbol_data() {
        return [
            { tag: "blessing", kind: "blessing", on: [[16, 5], [16, 20], [12, 13], [7.5, 6.5], [24.5, 6.5], [5, 19],
                                                      [27, 19]],
              off: [[12, 20], [21, 24], [28, 28], [16, 2]] },
            { tag: "sermon", kind: "sermon", on: [[4, 15], [28, 15], [16, 20], [9, 12.5], [23, 17.5], [13, 25.5]],
              off: [[2, 2], [13, 21], [30, 30], [16, 5]] },
            { tag: "cleansing", kind: "cleansing", on: [[16, 4], [8, 20], [24, 20], [16, 28], [25, 9], [13, 23]],
              off: [[16, 16], [16, 12], [4, 4], [29, 29]] },
            { tag: "redemption", kind: "redemption", on: [[15, 11], [10, 6], [5, 11], [10, 16], [19, 7.5], [25, 26],
                                                          [28, 23]],
              off: [[10, 11], [28, 5], [4, 28], [25, 23]] },
            { tag: "candle", kind: "candle", on: [[16, 3], [16, 16.5], [11, 23], [21, 23], [16, 28], [16, 18]],
              off: [[16, 23], [4, 10], [28, 10], [16, 10]] }
        ]
    }

    // The grab shows the symbol over the test window's white.
    function dark(image, x, y) {
        return image.red(x, y) < 0x30 && image.green(x, y) < 0x30 && image.blue(x, y) < 0x30
    }

    function clear(image, x, y) {
        return image.red(x, y) === 255 && image.green(x, y) === 255 && image.blue(x, y) === 255
    }

    function test_symbol(data) {
        const symbol = createTemporaryObject(symbolComponent, test, { kind: data.kind, width: 64, height: 64 })
        const [firstX, firstY] = data.on[0]
        tryVerify(() => dark(grabImage(symbol), 2 * firstX, 2 * firstY), 2000, "the symbol is painted")
        const image = grabImage(symbol)
        for (const [x, y] of data.on)
            verify(dark(image, Math.round(2 * x), Math.round(2 * y)), "(" + x + ", " + y + ") is on a stroke")
        for (const [x, y] of data.off)
            verify(clear(image, Math.round(2 * x), Math.round(2 * y)), "(" + x + ", " + y + ") stays clear")
    }

    function blank(symbol) {
        const image = grabImage(symbol)
        for (let y = 0; y < symbol.height; ++y)
            for (let x = 0; x < symbol.width; ++x)
                if (!clear(image, x, y))
                    return false
        return true
    }

    function test_symbolSizeAndEmptyKinds() {
        const symbol = createTemporaryObject(symbolComponent, test, { kind: "candle" })
        compare(symbol.width, 34)
        compare(symbol.height, 34)
        verify(symbol.Accessible.ignored)
        tryVerify(() => !blank(symbol), 2000, "a candle is drawn")
        symbol.kind = "relic"
        tryVerify(() => blank(symbol), 2000, "an unknown kind clears the square")
        symbol.kind = "blessing"
        tryVerify(() => !blank(symbol), 2000, "a known kind draws again")
        symbol.kind = ""
        tryVerify(() => blank(symbol), 2000, "an empty kind clears the square")
    }
}
