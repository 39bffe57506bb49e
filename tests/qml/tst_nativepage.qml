import QtQuick
import QtTest

// The wallet page: the locked form, the wallet list and the books panel's
// place, the recovery words, the status line, and what the page clears on a
// change of chapter, of wallet book, of the application's state and on a
// lock. Runs in the book window against the fakes.
BookTestCase {
    name: "NativePage"

    // Two 95-character addresses, as the main network's are.
    readonly property string longAddress: "4" + "AbCdEfGhJk".repeat(9) + "Zy34"
    readonly property string otherAddress: "4" + "MnPqRsTuVw".repeat(9) + "Xa98"

    SignalSpy {
        id: topSpy

        signalName: "requestedTop"
    }

    // The book open on a chapter of the wallet page, with the fakes set
    // first: the page reads them when it is made.
    function pageOn(chapter, state) {
        for (const key in state || {})
            fakes.set("nativeWallet", key, state[key])
        const book = createBook()
        openNow(book)
        book.turnTo(chapter)
        const page = pageItem(book)
        compare(typeOf(page), "NativePage")
        fakes.clearCalls()
        return { book: book, page: page }
    }

    function find(root, test) {
        if (test(root))
            return root
        for (let i = 0; i < root.children.length; ++i) {
            const found = find(root.children[i], test)
            if (found)
                return found
        }
        return null
    }

    function byName(page, name) {
        const found = find(page, item => item.objectName === name)
        verify(found, name + " exists")
        return found
    }

    function field(page, placeholder) {
        const found = find(page, item => item.placeholderText === placeholder)
        verify(found, "a field '" + placeholder + "'")
        return found
    }

    function shownButton(page, text) {
        return find(page, item => item.visible && typeOf(item) === "BookButton" && item.text === text)
    }

    function button(page, text) {
        const found = shownButton(page, text)
        verify(found, "a shown button '" + text + "'")
        return found
    }

    function shownText(page, text) {
        return find(page, item => item.visible && item.text === text && typeOf(item) !== "BookButton")
    }

    function booksPanel(page) {
        const found = find(page, item => typeOf(item) === "BooksPage")
        verify(found, "the books panel exists")
        return found
    }

    function click(item) {
        verify(item.visible, item.text + " is shown")
        verify(item.enabled, item.text + " is enabled")
        mouseClick(item)
    }

    // Every typed secret of the page, by where it lives.
    function secretFields(page) {
        return {
            password: byName(page, "unlockPassword"),
            repeated: field(page, "Zopakuj heslo"),
            phrase: field(page, "Obnovovací fráze v původním pořadí"),
            verify: field(page, "Pro zobrazení znovu zadej heslo")
        }
    }

    function fillSecrets(page) {
        const fields = secretFields(page)
        for (const key in fields)
            fields[key].text = "tajne-" + key
        return fields
    }

    function compareSecretsEmpty(page) {
        const fields = secretFields(page)
        for (const key in fields)
            compare(fields[key].text, "", key + " is empty")
    }

    function sendFields(page) {
        return ["sendRecipient", "sendAmount", "sendVariableSymbol", "sendPaymentMessage", "batchRecipients"]
            .map(name => byName(page, name))
    }

    function fillSendForm(page) {
        for (const item of sendFields(page))
            item.text = "napsáno do " + item.objectName
    }

    function compareSendForm(page, kept) {
        for (const item of sendFields(page))
            compare(item.text, kept ? "napsáno do " + item.objectName : "", item.objectName)
    }

    function test_lockedForm_data() {
        return [
            { tag: "no wallet", exists: false, restore: false,
              prompt: "Založ si peněženku nebo ji obnov ze svých Božích slov.", repeated: true, phrase: false,
              submit: "Vytvořit peněženku", mode: "Obnovit z Božích slov" },
            { tag: "restore mode", exists: false, restore: true,
              prompt: "Opiš Boží slova ve stejném pořadí a zvol heslo pro toto zařízení.", repeated: true,
              phrase: true, submit: "Obnovit peněženku", mode: "Založit novou peněženku" },
            { tag: "wallet exists", exists: true, restore: false, prompt: "Odemkni svou peněženku heslem.",
              repeated: false, phrase: false, submit: "Odemknout peněženku", mode: "" },
            { tag: "wallet exists, restore mode left on", exists: true, restore: true,
              prompt: "Odemkni svou peněženku heslem.", repeated: false, phrase: false,
              submit: "Odemknout peněženku", mode: "" }
        ]
    }

    function test_lockedForm(data) {
        const { page } = pageOn(0)
        page.restoring = data.restore
        fakes.set("nativeWallet", "exists", data.exists)
        verify(shownText(page, data.prompt), "the prompt")
        const fields = secretFields(page)
        verify(fields.password.visible)
        compare(fields.password.placeholderText, "Heslo peněženky")
        compare(fields.password.echoMode, TextInput.Password)
        compare(fields.repeated.visible, data.repeated)
        compare(fields.phrase.visible, data.phrase)
        verify(shownButton(page, data.submit).primary)
        for (const mode of ["Obnovit z Božích slov", "Založit novou peněženku"])
            compare(!!shownButton(page, mode), mode === data.mode, mode)

        // Nothing starts while the wallet core works.
        fakes.set("nativeWallet", "busy", true)
        verify(!shownButton(page, data.submit).enabled)
        if (data.mode !== "")
            verify(!shownButton(page, data.mode).enabled)

        // The form stands on every chapter of the page and goes once a
        // wallet is open.
        fakes.set("nativeWallet", "open", true)
        verify(!fields.password.visible)
    }

    function test_submit_data() {
        const phrase = "  vuse nupa\n puja\tjugu  "
        const mismatch = "Zadaná hesla se neshodují."
        return [
            { tag: "mismatched passwords", exists: false, restore: false, password: "heslo-jedna",
              repeated: "heslo-dve", phrase: "", refused: mismatch },
            { tag: "mismatched passwords, restoring", exists: false, restore: true, password: "heslo-jedna",
              repeated: "heslo-dve", phrase: phrase, refused: mismatch },
            { tag: "blank phrase", exists: false, restore: true, password: "heslo-jedna", repeated: "heslo-jedna",
              phrase: " \n\t ", refused: "Zadej obnovovací frázi." },
            { tag: "create", exists: false, restore: false, password: "heslo-jedna", repeated: "heslo-jedna",
              phrase: "", access: ["heslo-jedna", ""] },
            // The wallet core judges the password, also an empty one.
            { tag: "create with no password", exists: false, restore: false, password: "", repeated: "",
              phrase: "", access: ["", ""] },
            { tag: "restore, phrase as typed", exists: false, restore: true, password: "heslo-jedna",
              repeated: "heslo-jedna", phrase: phrase, access: ["heslo-jedna", phrase] },
            { tag: "unlock", exists: true, restore: false, password: "x", repeated: "", phrase: "",
              access: ["x", ""] },
            { tag: "unlock with restore mode left on", exists: true, restore: true, password: "x",
              repeated: "", phrase: "", access: ["x", ""] }
        ]
    }

    function test_submit(data) {
        const { page } = pageOn(0)
        page.restoring = data.restore
        fakes.set("nativeWallet", "exists", data.exists)
        const fields = secretFields(page)
        fields.password.text = data.password
        fields.repeated.text = data.repeated
        fields.phrase.text = data.phrase
        fakes.clearCalls()
        click(button(page, data.exists ? "Odemknout peněženku"
                                       : data.restore ? "Obnovit peněženku" : "Vytvořit peněženku"))
        if (data.refused) {
            compare(page.validation, data.refused)
            verify(shownText(page, data.refused), "the status line shows the page's check")
            verify(!fakes.calls().includes("nativeWallet.access"), "nothing goes to the wallet core")
            compare(fields.password.text, data.password, "the fields keep their text")
            compare(fields.repeated.text, data.repeated)
            compare(fields.phrase.text, data.phrase)
            return
        }
        compare(fakes.argumentsOf("nativeWallet.access"), data.access)
        compare(fakes.calls().filter(call => call === "nativeWallet.access").length, 1)
        compare(page.validation, "")
        if (!data.exists) {
            // A new wallet's fields wait for its outcome: a refusal is
            // mended without typing everything again.
            compare(fields.password.text, data.password, "the password waits for the outcome")
            compare(fields.repeated.text, data.repeated)
            compare(fields.phrase.text, data.restore ? data.phrase : "")
            fakes.set("nativeWallet", "status", "Slovo č. 3 není ze seznamu slov obnovovací fráze.")
            compare(fields.phrase.text, data.restore ? data.phrase : "", "a refusal keeps the words")
            fakes.set("nativeWallet", "open", true)
        }
        compareSecretsEmpty(page)
        compare(page.restoring, data.restore, "the form keeps its mode")
    }

    // Return and the keypad's Enter in a password field do what the form's
    // main button does, and nothing while that button is disabled.
    function test_enterSubmits_data() {
        const rows = []
        for (const key of [{ name: "Return", code: Qt.Key_Return }, { name: "Enter", code: Qt.Key_Enter }]) {
            rows.push({ tag: "unlock, " + key.name, key: key.code, chapter: 0, state: { exists: true },
                        field: "Heslo peněženky", call: "nativeWallet.access", arguments: ["heslo", ""] })
            rows.push({ tag: "reveal, " + key.name, key: key.code, chapter: 4, state: { exists: true, open: true },
                        field: "Pro zobrazení znovu zadej heslo", call: "nativeWallet.reveal",
                        arguments: ["heslo"] })
        }
        rows.push({ tag: "unlock on another chapter", key: Qt.Key_Return, chapter: 2, state: { exists: true },
                    field: "Heslo peněženky", call: "nativeWallet.access", arguments: ["heslo", ""] })
        rows.push({ tag: "own words", key: Qt.Key_Return, chapter: 4, state: { exists: true, open: true },
                    personal: true, field: "Pro zobrazení znovu zadej heslo", call: "nativeWallet.revealPersonal",
                    arguments: ["heslo"] })
        rows.push({ tag: "create, in the repeated field", key: Qt.Key_Return, chapter: 0, state: {},
                    before: "heslo", field: "Zopakuj heslo", call: "nativeWallet.access",
                    arguments: ["heslo", ""], waits: true })
        rows.push({ tag: "unlock while the wallet core works", key: Qt.Key_Return, chapter: 0,
                    state: { exists: true, busy: true }, field: "Heslo peněženky", call: "nativeWallet.access",
                    arguments: [], kept: true })
        return rows
    }

    function test_enterSubmits(data) {
        if (data.personal) {
            fakes.set("walletBooks", "entries", [{ id: "original", address: longAddress, personal: true }])
        }
        const { page } = pageOn(data.chapter, data.state)
        if (data.before !== undefined)
            byName(page, "unlockPassword").text = data.before
        const input = field(page, data.field)
        verify(input.visible)
        input.forceActiveFocus()
        for (const key of "heslo")
            keyClick(key)
        compare(input.text, "heslo")
        keyClick(data.key)
        compare(fakes.argumentsOf(data.call), data.arguments)
        compare(fakes.calls().filter(call => call === data.call).length, data.kept ? 0 : 1)
        // A new wallet's fields wait until it is open.
        compare(input.text, data.kept || data.waits ? "heslo" : "", "the field is emptied only when the form was sent")
    }

    // Creating a wallet asks for the password twice: Return in the first
    // field moves on to the second instead of refusing a mismatch.
    function test_enterMovesToTheRepeatedPassword() {
        const { page } = pageOn(0)
        const fields = secretFields(page)
        fields.password.forceActiveFocus()
        for (const key of "heslo")
            keyClick(key)
        keyClick(Qt.Key_Return)
        verify(fields.repeated.activeFocus, "the repeated password has the focus")
        compare(page.validation, "")
        verify(!fakes.calls().includes("nativeWallet.access"))
        for (const key of "heslo")
            keyClick(key)
        keyClick(Qt.Key_Enter)
        compare(fakes.argumentsOf("nativeWallet.access"), ["heslo", ""])
        fakes.set("nativeWallet", "open", true)
        compareSecretsEmpty(page)
    }

    function test_correctedSubmitClearsTheCheck() {
        const { page } = pageOn(0)
        const fields = secretFields(page)
        fields.password.text = "heslo-jedna"
        fields.repeated.text = "heslo-dve"
        fakes.set("nativeWallet", "status", "Starý stav jádra.")
        click(button(page, "Vytvořit peněženku"))
        verify(shownText(page, "Zadaná hesla se neshodují."), "the check hides an older status")
        verify(!shownText(page, "Starý stav jádra."))

        fields.repeated.text = "heslo-jedna"
        click(button(page, "Vytvořit peněženku"))
        compare(fakes.argumentsOf("nativeWallet.access"), ["heslo-jedna", ""])
        compare(page.validation, "")
        verify(shownText(page, "Starý stav jádra."))
        fakes.set("nativeWallet", "open", true)
        compareSecretsEmpty(page)
    }

    // An emptied phrase cannot be brought back with the text area's undo.
    function test_phraseLeavesNoUndo_data() {
        return [
            { tag: "wallet opened", act: () => fakes.set("nativeWallet", "open", true) },
            { tag: "mode switch", act: page => mouseClick(button(page, "Založit novou peněženku")) },
            { tag: "application inactive", act: () => Qt.application.stateChanged(Qt.ApplicationInactive) }
        ]
    }

    function test_phraseLeavesNoUndo(data) {
        const { page } = pageOn(0)
        page.restoring = true
        const phrase = field(page, "Obnovovací fráze v původním pořadí")
        phrase.forceActiveFocus()
        for (const key of [Qt.Key_V, Qt.Key_U, Qt.Key_S, Qt.Key_E])
            keyClick(key)
        compare(phrase.text, "vuse")
        data.act(page)
        compare(phrase.text, "")
        phrase.undo()
        compare(phrase.text, "")
    }

    function test_modeSwitch() {
        const { page } = pageOn(0)
        const fields = fillSecrets(page)
        page.validation = "Zadaná hesla se neshodují."
        click(button(page, "Obnovit z Božích slov"))
        verify(page.restoring)
        compare(page.validation, "")
        compareSecretsEmpty(page)
        verify(fakes.calls().includes("nativeWallet.hideWords"))
        verify(fields.phrase.visible)

        fields.phrase.text = "vuse nupa"
        click(button(page, "Založit novou peněženku"))
        verify(!page.restoring)
        compare(fields.phrase.text, "")
    }

    // Every occasion that must leave no typed secret behind.
    function test_secretsCleared_data() {
        return [
            { tag: "another chapter", chapter: 0, open: false, act: (book, page) => book.turnTo(4) },
            { tag: "another chapter, wallet open", chapter: 4, open: true, act: (book, page) => book.turnTo(3) },
            { tag: "application inactive", chapter: 0, open: false,
              act: () => Qt.application.stateChanged(Qt.ApplicationInactive) },
            { tag: "application hidden", chapter: 4, open: true,
              act: () => Qt.application.stateChanged(Qt.ApplicationHidden) },
            { tag: "wallet book switching", chapter: 0, open: true, act: () => walletBooks.switching() },
            { tag: "lock button", chapter: 0, open: true,
              act: (book, page) => mouseClick(button(page, "Zamknout peněženku")) }
        ]
    }

    function test_secretsCleared(data) {
        const { book, page } = pageOn(data.chapter, { open: data.open, words: data.open ? "alfa beta" : "" })
        fillSecrets(page)
        data.act(book, page)
        compareSecretsEmpty(page)
        verify(fakes.calls().includes("nativeWallet.hideWords"), "revealed words are hidden")
        compare(nativeWallet.words, "")
    }

    function test_lockButtonClearsBeforeLocking() {
        const { page } = pageOn(0, { open: true })
        click(button(page, "Zamknout peněženku"))
        const calls = fakes.calls()
        verify(calls.indexOf("nativeWallet.hideWords") >= 0)
        verify(calls.indexOf("nativeWallet.hideWords") < calls.indexOf("nativeWallet.lock"))
        verify(!shownButton(page, "Zamknout peněženku"), "a locked wallet has nothing to lock")
    }

    function test_activeAgainKeepsTyping() {
        const { page } = pageOn(0)
        const fields = fillSecrets(page)
        Qt.application.stateChanged(Qt.ApplicationActive)
        compare(fields.password.text, "tajne-password")
    }

    // From the send chapter to the history: typed secrets, panels and the
    // invoice go, the payment being written stays.
    function test_turningFromSendToHistory() {
        const { book, page } = pageOn(1, { open: true })
        fillSecrets(page)
        fillSendForm(page)
        byName(page, "receiveVariableSymbol").text = "123"
        page.restoring = true
        page.validation = "Zadej obnovovací frázi."
        page.showBooks = true
        page.showBookActions = true
        page.showContacts = true
        page.showPool = true
        page.showChallenge = true
        page.exportResult = 2
        const panel = booksPanel(page)
        panel.mode = "random"
        fakes.clearCalls()

        book.turnTo(3)
        compare(page.page, 3)
        compareSecretsEmpty(page)
        compareSendForm(page, true)
        compare(byName(page, "receiveVariableSymbol").text, "")
        verify(fakes.calls().includes("nativeWallet.clearInvoice"))
        verify(!fakes.calls().includes("wallet.clearVoice"), "the payment clip stays")
        compare(page.restoring, false)
        compare(page.validation, "")
        compare(page.showBooks, false)
        compare(page.showBookActions, false)
        compare(page.showContacts, false)
        compare(page.showPool, false)
        compare(page.showChallenge, false)
        compare(page.exportResult, 0)
        compare(panel.mode, "", "the books panel is back at its choices")
    }

    function test_genesisPanelOnTheReceiveChapter_data() {
        return [
            { tag: "proof, to receive", proof: "proof", to: 2, genesis: true },
            { tag: "no proof, to receive", proof: "", to: 2, genesis: false },
            { tag: "proof, elsewhere", proof: "proof", to: 3, genesis: false }
        ]
    }

    function test_genesisPanelOnTheReceiveChapter(data) {
        const { book, page } = pageOn(0, { open: true, genesisProof: data.proof })
        book.turnTo(data.to)
        compare(page.showGenesis, data.genesis)
    }

    function test_statusLine_data() {
        return [
            { tag: "wallet status", validation: "", status: "Peněženka je odemčená.", chapter: 0,
              genesis: false, shown: "Peněženka je odemčená." },
            { tag: "the page's check first", validation: "Zadej obnovovací frázi.", status: "Peněženka je odemčená.",
              chapter: 0, genesis: false, shown: "Zadej obnovovací frázi." },
            { tag: "proof panel has its own texts", validation: "", status: "Peněženka je odemčená.", chapter: 2,
              genesis: true, shown: "" }
        ]
    }

    function test_statusLine(data) {
        const { page } = pageOn(data.chapter, { open: true, status: data.status })
        page.validation = data.validation
        page.showGenesis = data.genesis
        if (data.shown !== "")
            verify(shownText(page, data.shown))
        for (const text of [data.status, data.validation])
            if (text !== "" && text !== data.shown)
                verify(!shownText(page, text), text + " is not shown")
    }

    // Scrolled to its end, the page shows the status line whole: its last
    // line, descenders and accents included, stays above the page's bottom
    // edge with room to spare.
    function test_statusLineInsideThePage_data() {
        return [
            { tag: "send, spread", chapter: 1, width: 1180 },
            { tag: "send, compact", chapter: 1, width: 400 },
            { tag: "history, compact", chapter: 3, width: 400 },
            { tag: "overview, compact", chapter: 0, width: 400 }
        ]
    }

    function test_statusLineInsideThePage(data) {
        fakes.set("nativeWallet", "open", true)
        const book = createBook(data.width)
        openNow(book)
        book.turnTo(data.chapter)
        const page = pageItem(book)
        const scroll = part(book, "pageScroll")
        waitForRendering(book.contentItem)
        // Scrolled to the end, where the line will be said: it begins just
        // above the page's edge, which cuts it, and comes into view by
        // itself, whole.
        scroll.contentY = Math.max(scroll.originY, scroll.originY + scroll.contentHeight - scroll.height)
        waitForRendering(book.contentItem)
        const line = byName(page, "walletStatusLine")
        fakes.set("nativeWallet", "status", "Platbu se nepodařilo odeslat. Zkontroluj připojení k uzlu a zkus to "
                  + "znovu; peněženka zůstává odemčená a koncept platby zůstává uložený. Částku napiš s "
                  + "desetinnou čárkou „,“.")
        tryVerify(() => line.visible && line.height > 0, 2000, "the status line is shown")
        tryVerify(() => line.mapToItem(scroll, 0, 0).y >= 0
                  && line.mapToItem(scroll, 0, line.height).y + 12 <= scroll.height, 2000,
                  "the status line is scrolled into view: " + line.mapToItem(scroll, 0, 0).y + " to "
                  + line.mapToItem(scroll, 0, line.height).y + " in a page of " + scroll.height)
        scroll.contentY = Math.max(scroll.originY, scroll.originY + scroll.contentHeight - scroll.height)
        waitForRendering(book.contentItem)
        tryVerify(() => line.mapToItem(scroll, 0, line.height).y + 12 <= scroll.height, 2000,
                  "the status line ends at " + line.mapToItem(scroll, 0, line.height).y + " in a page of "
                  + scroll.height)
        verify(line.mapToItem(scroll, 0, 0).y >= 0, "the status line begins inside the page")
    }

    function test_statusLineTranslatesTheCheck() {
        const { page } = pageOn(0)
        page.validation = "Zadaná hesla se neshodují."
        preferences.language = "en"
        verify(shownText(page, "The passwords do not match."))
    }

    function test_walletSwitcher_data() {
        const entries = [{ id: "original", address: longAddress }]
        return [
            { tag: "overview, wallet exists", chapter: 0, exists: true, entries: [], shown: true },
            { tag: "receive, wallet exists", chapter: 2, exists: true, entries: [], shown: true },
            { tag: "overview, books only", chapter: 0, exists: false, entries: entries, shown: true },
            { tag: "overview, nothing yet", chapter: 0, exists: false, entries: [], shown: false },
            { tag: "send", chapter: 1, exists: true, entries: entries, shown: false },
            { tag: "words", chapter: 4, exists: true, entries: entries, shown: false },
            { tag: "staking", chapter: 8, exists: true, entries: entries, shown: false }
        ]
    }

    function test_walletSwitcher(data) {
        fakes.set("walletBooks", "entries", data.entries)
        const { page } = pageOn(data.chapter, { exists: data.exists })
        compare(byName(page, "walletSwitcher").visible, data.shown)
    }

    function test_switcherOpensAndClosesTheList() {
        const { page } = pageOn(0, { exists: true, open: true, address: longAddress })
        const switcher = byName(page, "walletSwitcher")
        compare(switcher.text, "Moje peněženky")
        const panel = booksPanel(page)
        panel.mode = "seed"
        topSpy.target = page
        topSpy.clear()
        click(switcher)
        verify(page.showBooks)
        compare(panel.mode, "")
        compare(topSpy.count, 1)
        verify(shownButton(page, "Přidat nebo obnovit peněženku"))

        click(button(page, "Přidat nebo obnovit peněženku"))
        verify(page.showBookActions)
        click(switcher)
        verify(!page.showBooks)
        verify(!page.showBookActions, "closing the list closes the add choices")
    }

    function test_walletList_data() {
        const shortLong = "4AbCdEfGhJ\u2026GhJkZy34"
        const shortOther = "4MnPqRsTuV\u2026TuVwXa98"
        const books = [{ id: "original", address: longAddress },
                       { id: "book-abcdef", address: otherAddress, personal: true }]
        return [
            { tag: "no index, wallet open", entries: [], active: "original", open: true, booksBusy: false,
              busy: false,
              buttons: [{ text: "Vybraná peněženka · " + shortLong, address: longAddress, enabled: false }] },
            { tag: "no index, no wallet open", entries: [], active: "original", open: false, booksBusy: false,
              busy: false, buttons: [] },
            { tag: "index", entries: books, active: "book-abcdef", open: true, booksBusy: false, busy: false,
              buttons: [{ text: "Otevřít peněženku · " + shortLong, address: longAddress, enabled: true },
                        { text: "Vybraná peněženka · " + shortOther, address: otherAddress, enabled: false }] },
            { tag: "index, books job running", entries: books, active: "original", open: false, booksBusy: true,
              busy: false,
              buttons: [{ text: "Vybraná peněženka · " + shortLong, address: longAddress, enabled: false },
                        { text: "Otevřít peněženku · " + shortOther, address: otherAddress, enabled: false }] },
            { tag: "index, wallet core busy", entries: books, active: "original", open: true, booksBusy: false,
              busy: true,
              buttons: [{ text: "Vybraná peněženka · " + shortLong, address: longAddress, enabled: false },
                        { text: "Otevřít peněženku · " + shortOther, address: otherAddress, enabled: false }] }
        ]
    }

    function test_walletList(data) {
        fakes.set("walletBooks", "entries", data.entries)
        fakes.set("walletBooks", "activeId", data.active)
        fakes.set("walletBooks", "busy", data.booksBusy)
        const { page } = pageOn(0, { exists: true, open: data.open, busy: data.busy, address: longAddress })
        page.showBooks = true
        const list = find(page, item => typeOf(item) === "WalletList")
        const shown = []
        for (let i = 0; i < list.children.length; ++i) {
            const child = list.children[i]
            if (child.visible && typeOf(child) === "BookButton" && child.text !== "Přidat nebo obnovit peněženku")
                shown.push({ text: child.text, address: child.Accessible.description, enabled: child.enabled,
                             selected: child.selected })
        }
        compare(shown.length, data.buttons.length)
        for (let i = 0; i < shown.length; ++i) {
            compare(shown[i].text, data.buttons[i].text)
            compare(shown[i].address, data.buttons[i].address)
            compare(shown[i].enabled, data.buttons[i].enabled)
            compare(shown[i].selected, data.buttons[i].text.startsWith("Vybraná"))
        }
        compare(!!shownButton(page, "Přidat nebo obnovit peněženku"), data.open)
    }

    function test_choosingAnotherWallet() {
        fakes.set("walletBooks", "entries", [{ id: "original", address: longAddress },
                                             { id: "book-abcdef", address: otherAddress }])
        const { page } = pageOn(0, { exists: true, open: true, address: longAddress })
        page.showBooks = true
        fillSecrets(page)
        fakes.clearCalls()
        click(button(page, "Otevřít peněženku · 4MnPqRsTuV\u2026TuVwXa98"))
        compareSecretsEmpty(page)
        const calls = fakes.calls()
        verify(calls.indexOf("nativeWallet.hideWords") >= 0)
        compare(calls[calls.length - 1], "walletBooks.select")
        compare(fakes.argumentsOf("walletBooks.select"), ["book-abcdef"])
    }

    function test_walletBookStatus() {
        fakes.set("walletBooks", "status", "Výběr peněženky se nepodařilo uložit.")
        const { page } = pageOn(2, { exists: true })
        page.showBooks = true
        verify(shownText(page, "Výběr peněženky se nepodařilo uložit."))
        page.showBooks = false
        verify(!shownText(page, "Výběr peněženky se nepodařilo uložit."))
    }

    function test_booksPanelVisibility_data() {
        return [
            { tag: "no wallet, overview", chapter: 0, exists: false, open: false, list: false, actions: false, shown: true },
            { tag: "no wallet, words", chapter: 4, exists: false, open: false, list: false, actions: false, shown: true },
            { tag: "no wallet, receive", chapter: 2, exists: false, open: false, list: false, actions: false, shown: false },
            { tag: "locked wallet, overview", chapter: 0, exists: true, open: false, list: false, actions: false, shown: false },
            { tag: "locked wallet, list and choices", chapter: 0, exists: true, open: false, list: true, actions: true, shown: false },
            { tag: "open wallet, words", chapter: 4, exists: true, open: true, list: false, actions: false, shown: true },
            { tag: "open wallet, list and choices", chapter: 2, exists: true, open: true, list: true, actions: true, shown: true },
            { tag: "open wallet, list only", chapter: 0, exists: true, open: true, list: true, actions: false, shown: false },
            { tag: "open wallet, send", chapter: 1, exists: true, open: true, list: false, actions: false, shown: false }
        ]
    }

    function test_booksPanelVisibility(data) {
        const { page } = pageOn(data.chapter, { exists: data.exists, open: data.open })
        page.showBooks = data.list
        page.showBookActions = data.actions
        compare(booksPanel(page).visible, data.shown)
    }

    function test_booksPanelFinished() {
        const { page } = pageOn(0, { exists: true, open: true })
        page.showBooks = true
        page.showBookActions = true
        page.validation = "Zadaná hesla se neshodují."
        booksPanel(page).finished()
        compare(page.validation, "")
        verify(!page.showBookActions)
        verify(page.showBooks)
    }

    // A page made anew (after a feature chapter) knows the payment that
    // left before it existed, and leaves the next one's form alone.
    function test_newPageKeepsTheSendForm() {
        const { book } = pageOn(1, { open: true, transferId: "tx-sent" })
        book.turnTo(5)
        book.turnTo(1)
        const page = pageItem(book)
        compare(page.lastSeenTransfer, "tx-sent")
        fillSendForm(page)
        page.batchMode = true
        fakes.clearCalls()
        fakes.set("nativeWallet", "status", "Synchronizuji…")
        compareSendForm(page, true)
        verify(page.batchMode)
        verify(!fakes.calls().includes("wallet.clearVoice"), "the recorded clip stays")
    }

    function test_sendFormAfterAPayment_data() {
        return [
            { tag: "the same payment", pending: false, set: { transferId: "tx-1" }, kept: true, batch: true },
            { tag: "a payment has left", pending: false, set: { transferId: "tx-2" }, kept: false, batch: true },
            { tag: "a payment has left, another waits", pending: true, set: { transferId: "tx-2" }, kept: true,
              batch: true },
            { tag: "status only", pending: false, set: { status: "Synchronizuji…" }, kept: true, batch: true },
            { tag: "lock", pending: false, set: { open: false }, kept: false, batch: false }
        ]
    }

    function test_sendFormAfterAPayment(data) {
        const { page } = pageOn(1, { open: true, transferId: "tx-1",
                                     review: data.pending ? { id: "waiting", kind: "payment" } : {} })
        fillSendForm(page)
        page.batchMode = true
        for (const key in data.set)
            fakes.set("nativeWallet", key, data.set[key])
        compareSendForm(page, data.kept)
        compare(fakes.calls().includes("wallet.clearVoice"), !data.kept)
        compare(page.batchMode, data.batch)
        // The id of a payment under review is its own: it counts as sent
        // only once the review has gone.
        compare(page.lastSeenTransfer, data.pending ? "tx-1" : nativeWallet.transferId)

        // What is typed after that stays until the next payment.
        fillSendForm(page)
        fakes.set("nativeWallet", "review", {})
        compareSendForm(page, data.set.open !== false && !data.pending)
    }

    function test_scannedAddress_data() {
        return [
            { tag: "send chapter", chapter: 1, open: true, batch: false, pending: false, taken: true },
            { tag: "another chapter", chapter: 2, open: true, batch: false, pending: false, taken: false },
            { tag: "batch mode", chapter: 1, open: true, batch: true, pending: false, taken: false },
            { tag: "payment pending", chapter: 1, open: true, batch: false, pending: true, taken: false },
            { tag: "locked", chapter: 1, open: false, batch: false, pending: false, taken: false }
        ]
    }

    function test_scannedAddress(data) {
        const { page } = pageOn(data.chapter, { open: data.open, review: data.pending ? { id: "waiting" } : {} })
        page.batchMode = data.batch
        mobile.scanned(longAddress)
        compare(byName(page, "sendRecipient").text, data.taken ? longAddress : "")
    }

    // The device unlock exists only on a mobile build with an enrolled
    // device, for a wallet that exists.
    function test_biometricUnlock_data() {
        return [
            { tag: "desktop", android: false, enrolled: true, exists: true, shown: false },
            { tag: "nothing enrolled", android: true, enrolled: false, exists: true, shown: false },
            { tag: "no wallet yet", android: true, enrolled: true, exists: false, shown: false },
            { tag: "enrolled device", android: true, enrolled: true, exists: true, shown: true }
        ]
    }

    function test_biometricUnlock(data) {
        fakes.set("mobile", "android", data.android)
        fakes.set("mobile", "enrolled", data.enrolled)
        const { page } = pageOn(0, { exists: data.exists })
        const unlock = byName(page, "biometricUnlock")
        compare(unlock.visible, data.shown)
        if (!data.shown)
            return
        compare(unlock.text, "Odemknout biometrií")
        fakes.set("nativeWallet", "busy", true)
        verify(!unlock.enabled)
        fakes.set("nativeWallet", "busy", false)
        fakes.clearCalls()
        click(unlock)
        compare(fakes.calls(), ["mobile.unlock"])
    }

    function dialogTitled(page, title) {
        for (let i = 0; i < page.resources.length; ++i)
            if (page.resources[i].title === title)
                return page.resources[i]
        fail("a dialog '" + title + "'")
    }

    function test_showAddressQr_data() {
        return [
            { tag: "desktop", android: false, open: true, address: longAddress, dialog: true, device: false },
            { tag: "mobile build", android: true, open: true, address: longAddress, dialog: false, device: true },
            { tag: "empty address", android: false, open: true, address: "", dialog: false, device: false },
            { tag: "wallet locked", android: false, open: false, address: longAddress, dialog: false, device: false }
        ]
    }

    function test_showAddressQr(data) {
        fakes.set("mobile", "android", data.android)
        const { page } = pageOn(3, { open: data.open })
        const dialog = dialogTitled(page, "QR kód adresy")
        page.showAddressQr(data.address)
        compare(dialog.opened || dialog.visible, data.dialog)
        compare(fakes.calls().includes("mobile.showQr"), data.device)
        if (data.device)
            compare(fakes.argumentsOf("mobile.showQr"), [data.address])
        if (!data.dialog)
            return
        const image = find(dialog.contentItem, item => item.objectName === "addressQrDialogImage")
        verify(image, "the dialog's QR image")
        verify(String(image.source).startsWith("data:image/png;base64,"), String(image.source))
        tryCompare(image, "status", Image.Ready)
        verify(!image.smooth && !image.cache)
        verify(shownText(dialog.contentItem, longAddress), "the address under the code")
        dialog.close()
        tryCompare(dialog, "visible", false)
        compare(dialog.address, "")
        compare(String(image.source), "")
    }

    function messageDialog(page) {
        for (let i = 0; i < page.resources.length; ++i)
            if (page.resources[i].objectName === "paymentMessageDialog")
                return page.resources[i]
        fail("the payment message dialog")
    }

    // The received message is headed by its payment (amount, date and
    // sender or contact), never by the bare transaction id, and closes with
    // the book's own button.
    function test_receivedMessageDialog_data() {
        const payment = { id: "ab12cd", incoming: true, amount: "1,5", timestamp: 1765000000,
                          sourceAddress: longAddress }
        return [
            { tag: "contact", history: [payment], contacts: [{ name: "Marta", address: longAddress }],
              parts: ["+1,5 ZARN", "Marta"] },
            { tag: "known address", history: [payment], contacts: [],
              parts: ["+1,5 ZARN", longAddress.slice(0, 10) + "…" + longAddress.slice(-8)] },
            { tag: "hidden sender", history: [Object.assign({}, payment, { sourceAddress: "" })], contacts: [],
              parts: ["+1,5 ZARN", "Odesílatel skrytý"] },
            { tag: "payment not listed", history: [], contacts: [], parts: ["Zpráva k přijaté platbě"] }
        ]
    }

    function test_receivedMessageDialog(data) {
        const { page } = pageOn(3, { open: true, history: data.history, contacts: data.contacts })
        const dialog = messageDialog(page)
        nativeWallet.paymentMessageReceived("ab12cd", "Ahoj, tady je zpráva.")
        tryVerify(() => dialog.opened)
        const heading = find(dialog.contentItem, item => item.objectName === "paymentMessageHeading")
        verify(heading)
        compare(heading.textFormat, Text.PlainText)
        for (const part of data.parts)
            verify(heading.text.includes(part), heading.text + " has " + part)
        verify(!heading.text.includes("ab12cd"), heading.text)
        const body = find(dialog.contentItem, item => item.objectName === "paymentMessageBody")
        compare(body.text, "Ahoj, tady je zpráva.")
        const close = find(dialog.contentItem, item => item.objectName === "paymentMessageClose")
        compare(typeOf(close), "BookButton")
        close.clicked()
        tryVerify(() => !dialog.visible)
        compare(page.messageTxId, "")
        compare(page.receivedMessage, "")
    }

    // An opened attachment's status line belongs to the chapter it was
    // opened on: a turn to another chapter (the altar's too) takes it away.
    function test_chapterTurnEndsAttachmentStatus_data() {
        return [
            { tag: "to the altar", to: 10, cleared: true },
            { tag: "to the send chapter", to: 1, cleared: true },
            { tag: "same chapter", to: 3, cleared: false }
        ]
    }

    function test_chapterTurnEndsAttachmentStatus(data) {
        const { book } = pageOn(3, { open: true })
        book.turnTo(data.to)
        compare(fakes.calls().includes("nativeWallet.clearAttachmentStatus"), data.cleared)
    }

    // The refusal of a wrong password, or any finished action's line, stays
    // with the chapter where it was said; the overview turned to afterwards
    // does not carry it.
    function test_chapterTurnEndsFinishedLines_data() {
        return [
            { tag: "a refused password", state: { status: "Heslo nesouhlasí. Boží slova zůstávají skrytá." },
              from: 4, shown: false },
            { tag: "a payment checked", state: { status: "Platba je potvrzená v bloku." }, from: 1,
              shown: false },
            { tag: "an action running", state: { status: "Synchronizuji peněženku…", busy: true }, from: 4,
              shown: true }
        ]
    }

    function test_chapterTurnEndsFinishedLines(data) {
        const { book, page } = pageOn(data.from, { open: true })
        for (const key in data.state)
            fakes.set("nativeWallet", key, data.state[key])
        const line = byName(page, "walletStatusLine")
        verify(line.visible)
        book.turnTo(0)
        compare(line.visible, data.shown)
    }

    function test_lockClosesWhatShowsTheWallet() {
        const { page } = pageOn(3, { open: true })
        nativeWallet.paymentMessageReceived("ab12", "Ahoj, tady je zpráva.")
        compare(page.messageTxId, "ab12")
        compare(page.receivedMessage, "Ahoj, tady je zpráva.")
        byName(page, "historySearch").text = "4Ab"
        page.historyLimit = 90
        page.contactIndex = 3
        page.editContact = true
        page.showContacts = true

        nativeWallet.closed()
        compare(page.messageTxId, "")
        compare(page.receivedMessage, "")
        compare(byName(page, "historySearch").text, "")
        compare(page.historyLimit, 30)
        compare(page.contactIndex, -1)
        verify(!page.editContact)
        verify(!page.showContacts)
    }

    function test_switchingBooksEmptiesThePayment() {
        const { page } = pageOn(1, { open: true })
        fillSendForm(page)
        byName(page, "receiveVariableSymbol").text = "77"
        page.batchMode = true
        page.showBooks = true
        walletBooks.switching()
        compareSendForm(page, false)
        compare(byName(page, "receiveVariableSymbol").text, "")
        verify(!page.batchMode)
        verify(!page.showBooks)
        verify(fakes.calls().includes("wallet.clearVoice"))
        verify(fakes.calls().includes("nativeWallet.clearInvoice"))
    }

    function test_contactsLoadWhenTheWalletIsFree() {
        const { page } = pageOn(1, { open: true, busy: true })
        page.showContacts = true
        verify(!fakes.calls().includes("nativeWallet.loadContacts"), "not while the wallet core works")
        fakes.set("nativeWallet", "busy", false)
        tryVerify(() => fakes.calls().includes("nativeWallet.loadContacts"))
        verify(!page.contactsNeedLoad)
        fakes.set("nativeWallet", "status", "x")
        wait(0)
        compare(fakes.calls().filter(call => call === "nativeWallet.loadContacts").length, 1, "loaded once")
    }

    // The history names the contacts that payments went to: turning to it
    // reads the address book once the wallet core is free.
    function test_contactsLoadForTheHistory() {
        const { book, page } = pageOn(0, { open: true, busy: true })
        book.turnTo(3)
        verify(!fakes.calls().includes("nativeWallet.loadContacts"), "not while the wallet core works")
        fakes.set("nativeWallet", "busy", false)
        tryVerify(() => fakes.calls().includes("nativeWallet.loadContacts"))
        verify(!page.contactsNeedLoad)
        fakes.set("nativeWallet", "status", "x")
        wait(0)
        compare(fakes.calls().filter(call => call === "nativeWallet.loadContacts").length, 1, "loaded once")
        book.turnTo(2)
        compare(fakes.calls().filter(call => call === "nativeWallet.loadContacts").length, 1, "not for receiving")
    }

    function test_reveal_data() {
        return [
            { tag: "recovery words", personal: false, button: "Zobrazit Boží slova", call: "nativeWallet.reveal",
              explanation: "Boží slova jsou obnovovací fráze tvé peněženky. Kdo je zná, může utratit její mince. Opiš si je v uvedeném pořadí." },
            { tag: "own words", personal: true, button: "Zobrazit Boží slova", call: "nativeWallet.revealPersonal",
              explanation: "Tato peněženka používá tvá vlastní slova a šifrovaný soubor .zarnkeys. Pro obnovu potřebuješ obojí." },
            { tag: "native words of an own-words book", personal: true, button: "Zobrazit nativních 25 slov",
              call: "nativeWallet.reveal",
              explanation: "Tato peněženka používá tvá vlastní slova a šifrovaný soubor .zarnkeys. Pro obnovu potřebuješ obojí." }
        ]
    }

    function test_reveal(data) {
        fakes.set("walletBooks", "entries", [{ id: "original", address: longAddress },
                                             { id: "book-abcdef", address: otherAddress, personal: data.personal }])
        fakes.set("walletBooks", "activeId", "book-abcdef")
        const { page } = pageOn(4, { exists: true, open: true })
        compare(page.personalBook, data.personal)
        verify(shownText(page, data.explanation))
        verify(shownText(page, "Ani farář je po tobě chtít nebude."))
        compare(!!shownButton(page, "Zobrazit nativních 25 slov"), data.personal)
        compare(byName(page, "revealHolyWords").text, "Zobrazit Boží slova")
        const password = field(page, "Pro zobrazení znovu zadej heslo")
        password.text = "moje heslo"
        fakes.clearCalls()
        click(button(page, data.button))
        compare(fakes.calls().filter(call => call.startsWith("nativeWallet.reveal")), [data.call])
        compare(fakes.argumentsOf(data.call), ["moje heslo"])
        compare(password.text, "", "the field is empty after every attempt")
    }

    function test_personalNeedsExactlyTrue() {
        fakes.set("walletBooks", "entries", [{ id: "original", address: longAddress, personal: "true" }])
        const { page } = pageOn(4, { exists: true, open: true })
        verify(!page.personalBook)
    }

    function test_wordsShownAndHidden() {
        const { book, page } = pageOn(4, { exists: true, open: true })
        fakes.set("nativeWallet", "words", "alfa beta gama")
        const words = byName(page, "holyWordsText")
        verify(words.visible)
        // A no-break space ties each number to its word.
        compare(words.text, "1.\u00a0alfa     2.\u00a0beta     3.\u00a0gama")
        verify(!byName(page, "revealHolyWords").visible)
        verify(!field(page, "Pro zobrazení znovu zadej heslo").visible)
        verify(shownText(page, "Slova se sama skryjí za 30 s."))

        click(button(page, "Skrýt Boží slova"))
        verify(fakes.calls().includes("nativeWallet.hideWords"))
        verify(!words.visible)
        compare(words.text, "", "no copy of the words stays on the page")
        verify(byName(page, "revealHolyWords").visible)

        // 25 words, one paragraph; turning away and back shows them hidden.
        const many = Array.from({ length: 25 }, (_, i) => "slovo" + (i + 1))
        fakes.set("nativeWallet", "words", many.join(" "))
        compare(words.text.split("     ").length, 25)
        verify(words.text.endsWith("25.\u00a0slovo25"))
        book.turnTo(3)
        book.turnTo(4)
        verify(!words.visible)
        verify(byName(page, "revealHolyWords").visible)
    }

    // The seconds left before the wallet core hides the words; each reveal
    // starts from the full time again.
    function test_wordsCountDown() {
        const { page } = pageOn(4, { exists: true, open: true })
        fakes.set("nativeWallet", "words", "alfa beta gama")
        const countdown = byName(page, "holyWordsCountdown")
        compare(countdown.text, "Slova se sama skryjí za 30 s.")
        tryCompare(countdown, "text", "Slova se sama skryjí za 29 s.", 5000)
        tryCompare(countdown, "text", "Slova se sama skryjí za 28 s.", 5000)
        fakes.set("nativeWallet", "words", "")
        fakes.set("nativeWallet", "words", "alfa beta gama")
        compare(countdown.text, "Slova se sama skryjí za 30 s.")
    }

    // A wrong password's line goes with the words the right one shows; the
    // words stand first in their chapter, the books panel below them and
    // away while they show.
    function test_wordsComeFirstInTheirChapter() {
        const { book, page } = pageOn(4, { exists: true, open: true })
        const panel = booksPanel(page)
        const reveal = inView(book, byName(page, "revealHolyWords"))
        verify(panel.visible)
        tryVerify(() => reveal.mapToItem(page, 0, 0).y < panel.mapToItem(page, 0, 0).y, 2000,
                  "the words chapter before the panel")
        fakes.set("nativeWallet", "words", "alfa beta gama")
        verify(!panel.visible, "no other wallet's buttons beside the words")
        verify(!shownButton(page, "Vygenerovat nová Boží slova"))
    }

    // Right after a wallet is made, its chapter says what its words are and
    // shows them without the password again.
    function test_newWalletLeadsToItsWords() {
        const { book, page } = pageOn(4, { exists: true, open: true, newWallet: true })
        const notice = byName(page, "newWalletWordsNotice")
        verify(notice.visible)
        verify(notice.text.indexOf("jediná cesta zpět k tvým penězům") >= 0, notice.text)
        verify(!field(page, "Pro zobrazení znovu zadej heslo").visible, "no password asked again")
        verify(!byName(page, "revealHolyWords").visible)
        verify(!booksPanel(page).visible, "no way to another wallet before the words")
        const reveal = byName(page, "revealNewWords")
        verify(reveal.visible && reveal.enabled)
        reveal.clicked()
        compare(fakes.calls().filter(call => call.startsWith("nativeWallet.reveal")), ["nativeWallet.revealNew"])
        verify(!notice.visible)
        fakes.set("nativeWallet", "words", "alfa beta gama")
        verify(byName(page, "holyWordsText").visible)
        verify(shownText(page, "Slova se sama skryjí za 30 s."))
    }

    // The window turns to the words of a new wallet, and the post-quantum
    // notice waits until they were shown and hidden again.
    function test_newWalletWordsBeforeTheProtectionNotice() {
        fakes.set("pqSetup", "backupState", 0)
        fakes.set("preferences", "showProtectionReminder", true)
        const book = createBook()
        openNow(book)
        const parts = find(book.contentItem, item => item.protection !== undefined && item.setupWizard !== undefined)
        verify(parts, "the later parts exist")
        fakes.set("nativeWallet", "newWallet", true)
        fakes.set("nativeWallet", "exists", true)
        fakes.set("nativeWallet", "open", true)
        tryCompare(book, "page", 4, 1000, "the window turned to the words")
        verify(!parts.protection.eligible)
        settle()
        verify(!parts.protection.visible)
        byName(pageItem(book), "revealNewWords").clicked()
        fakes.set("nativeWallet", "words", "alfa beta gama")
        verify(!parts.protection.eligible, "not while the words show")
        fakes.set("nativeWallet", "words", "")
        verify(parts.protection.eligible)
        tryVerify(() => parts.protection.visible, 2000, "then the notice comes")
    }

    function test_wordsOnlyForAnOpenWallet() {
        const { page } = pageOn(4, { exists: true, open: false })
        const reveal = byName(page, "revealHolyWords")
        verify(!reveal.visible, "the control exists but stays hidden while locked")
        verify(byName(page, "unlockPassword").visible)
    }

    function test_pageGoingHidesTheWords() {
        const { book } = pageOn(4, { open: true, words: "alfa beta" })
        book.turnTo(6)
        verify(fakes.calls().includes("nativeWallet.hideWords"))
        compare(nativeWallet.words, "")
    }
}
