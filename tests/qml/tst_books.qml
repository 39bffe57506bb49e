import QtQuick
import QtTest

// The wallet books panel inside the wallet page, against the fakes: the
// choices with and without an open wallet, the form of each way of adding a
// book, when it may be sent, the repeat checks, what goes to the books
// controller, the status line, the end of an add and the application going
// to the background.
BookTestCase {
    name: "Books"

    readonly property string address: "4" + "AbCdEfGhJk".repeat(9) + "Zy34"
    readonly property var choiceTexts: ["Vygenerovat nová Boží slova", "Použít vlastní slova",
                                        "Obnovit z vlastních slov a souboru", "Použít jinou 25slovnou frázi"]

    SignalSpy {
        id: finishedSpy

        signalName: "finished"
    }

    // The book open on a chapter that shows the panel: chapter 4 with the
    // wallet open, else chapter 0 while no wallet exists.
    function panelOn(state, books) {
        const merged = Object.assign({ exists: true, open: true, address: address }, state || {})
        for (const key in merged)
            fakes.set("nativeWallet", key, merged[key])
        for (const key in books || {})
            fakes.set("walletBooks", key, books[key])
        const book = createBook()
        openNow(book)
        book.turnTo(merged.open ? 4 : 0)
        const page = pageItem(book)
        compare(typeOf(page), "NativePage")
        const panel = find(page, item => typeOf(item) === "BooksPage")
        verify(panel, "the books panel exists")
        verify(panel.visible, "the books panel is shown")
        finishedSpy.target = panel
        finishedSpy.clear()
        fakes.clearCalls()
        return { book: book, page: page, panel: panel }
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

    function shown(item, root) {
        for (let at = item; at && at !== root.parent; at = at.parent)
            if (!at.visible)
                return false
        return true
    }

    function shownButtons(panel) {
        const found = []
        const walk = item => {
            if (typeOf(item) === "BookButton" && shown(item, panel))
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(panel)
        return found
    }

    function button(panel, text) {
        const found = shownButtons(panel).find(item => item.text === text)
        verify(found, "a shown button '" + text + "'")
        return found
    }

    function primaryButton(panel) {
        const found = shownButtons(panel).find(item => item.primary)
        verify(found, "the primary button is shown")
        return found
    }

    function shownText(panel, text) {
        return find(panel, item => typeOf(item) !== "BookButton" && item.text === text && shown(item, panel))
    }

    // The four secret fields by their ids' roles, whether shown or not.
    function secrets(panel) {
        const fields = []
        const walk = item => {
            if (item.echoMode === TextInput.Password)
                fields.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(panel)
        compare(fields.length, 4)
        return { custom: fields[0], customAgain: fields[1], password: fields[2], passwordAgain: fields[3] }
    }

    // The multi-line field of the 25 recovery words: the text area inside.
    function seedField(panel) {
        const outer = find(panel, item => item.objectName === "bookSeedWords")
        verify(outer, "the recovery words field exists")
        return outer.input
    }

    function filePicker(panel) {
        const holders = []
        const walk = item => {
            if (item.resources !== undefined)
                holders.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(panel)
        for (const holder of holders)
            for (let i = 0; i < holder.resources.length; ++i)
                if (holder.resources[i].nameFilters !== undefined)
                    return holder.resources[i]
        fail("the file picker")
    }

    function press(item) {
        verify(item.visible && item.enabled, item.text + " can be pressed")
        item.clicked()
    }

    function choose(panel, file) {
        const picker = filePicker(panel)
        picker.selectedFile = file
        picker.accepted()
    }

    function test_choices_data() {
        return [
            { tag: "wallet open", state: {}, books: {}, shown: choiceTexts, enabled: true },
            { tag: "no wallet yet", state: { exists: false, open: false }, books: {},
              shown: ["Použít vlastní slova", "Obnovit z vlastních slov a souboru"], enabled: true },
            { tag: "books job running", state: {}, books: { busy: true }, shown: choiceTexts, enabled: false },
            { tag: "wallet core busy", state: { busy: true }, books: {}, shown: choiceTexts, enabled: false },
            { tag: "no wallet, books job running", state: { exists: false, open: false }, books: { busy: true },
              shown: ["Použít vlastní slova", "Obnovit z vlastních slov a souboru"], enabled: false }
        ]
    }

    function test_choices(data) {
        const { panel } = panelOn(data.state, data.books)
        const buttons = shownButtons(panel)
        compare(buttons.map(item => item.text), data.shown)
        for (const item of buttons)
            compare(item.enabled, data.enabled, item.text)
        compare(panel.mode, "")
    }

    function test_choiceOpensItsForm_data() {
        return choiceTexts.map((text, index) => ({ tag: text, text: text,
                                                    mode: ["random", "personal", "backup", "seed"][index] }))
    }

    function test_choiceOpensItsForm(data) {
        const { panel } = panelOn()
        panel.inputError = "Zadané údaje se při opakování neshodují."
        press(button(panel, data.text))
        compare(panel.mode, data.mode)
        compare(panel.inputError, "")
        for (const text of choiceTexts)
            verify(!shownButtons(panel).some(item => item.text === text), text + " is hidden in the form")
    }

    function test_form_data() {
        const rows = []
        const modes = [
            { mode: "random", explain: "Vznikne nová adresa s náhodnými 25 slovy. Předchozí adresu a její mince najdeš v Přehledu.",
              file: "", words: "", again: false, primary: "Vytvořit a vybrat novou peněženku", fileMode: -1 },
            { mode: "personal", explain: "Zvol vlastní slova v libovolném jazyce. Vznikne nová adresa. Pro obnovu si uschovej svá slova a šifrovaný soubor .zarnkeys.",
              file: "Zvolit místo pro šifrovanou zálohu", words: "Moje vlastní slova", again: true,
              primary: "Vytvořit a vybrat novou peněženku", fileMode: 2 },
            { mode: "backup", explain: "Vyber šifrovaný soubor .zarnkeys a zadej vlastní slova, která jsi při jeho uložení použil.",
              file: "Vybrat šifrovanou zálohu", words: "Moje vlastní slova", again: false,
              primary: "Obnovit a vybrat peněženku", fileMode: 0 },
            { mode: "seed", explain: "Zadej původních 25 slov ve stejném pořadí. Obnovená adresa se přidá do Přehledu.",
              file: "", words: "", seed: true, again: false, primary: "Obnovit a vybrat peněženku", fileMode: -1 }
        ]
        for (const m of modes)
            for (const exists of [true, false])
                rows.push(Object.assign({ tag: m.mode + (exists ? ", wallet exists" : ", no wallet"), exists: exists }, m))
        return rows
    }

    function test_form(data) {
        const { panel } = panelOn(data.exists ? {} : { exists: false, open: false })
        panel.begin(data.mode)
        verify(shownText(panel, data.explain), "the explanation")
        const fields = secrets(panel)
        compare(shown(fields.custom, panel), data.words !== "")
        if (data.words !== "")
            compare(fields.custom.placeholderText, data.words)
        // The 25 words show as typed, on as many lines as they take.
        const seed = seedField(panel)
        compare(shown(seed, panel), data.seed === true)
        compare(seed.placeholderText, "Původních 25 slov")
        compare(seed.echoMode, undefined)
        compare(seed.wrapMode, TextEdit.Wrap)
        verify(seed.inputMethodHints & Qt.ImhSensitiveData)
        verify(seed.inputMethodHints & Qt.ImhNoPredictiveText)
        compare(shown(fields.customAgain, panel), data.again)
        compare(fields.customAgain.placeholderText, "Zopakuj vlastní slova")
        verify(shown(fields.password, panel))
        compare(fields.password.placeholderText, data.exists ? "Potvrď heslo peněženky" : "Nové heslo peněženky")
        compare(shown(fields.passwordAgain, panel), !data.exists)
        compare(fields.passwordAgain.placeholderText, "Zopakuj nové heslo")
        for (const field of [fields.custom, fields.customAgain])
            compare(field.maximumLength, 2048)
        for (const field of [fields.password, fields.passwordAgain])
            compare(field.maximumLength, 256)
        for (const field of [fields.custom, fields.customAgain, fields.password, fields.passwordAgain]) {
            compare(field.selectByMouse, false)
            verify(field.inputMethodHints & Qt.ImhSensitiveData)
            verify(field.inputMethodHints & Qt.ImhNoPredictiveText)
            compare(field.Accessible.name, field.placeholderText)
        }

        const expected = ["Zpět", data.primary]
        if (data.file !== "")
            expected.push(data.file)
        compare(shownButtons(panel).map(item => item.text).sort(), expected.sort())
        compare(primaryButton(panel).text, data.primary)
        const picker = filePicker(panel)
        compare(picker.nameFilters, ["Záloha peněženky (*.zarnkeys)"])
        compare(picker.defaultSuffix, "zarnkeys")
        if (data.fileMode >= 0)
            compare(picker.fileMode, data.fileMode)
    }

    // What the primary button needs, mode by mode: a password, the words
    // outside "random", a chosen file for own words, and an idle books
    // controller and wallet core.
    function test_primaryEnabled_data() {
        return [
            { tag: "random, password", mode: "random", password: "heslo", words: "", file: false, enabled: true },
            { tag: "random, no password", mode: "random", password: "", words: "", file: false, enabled: false },
            { tag: "seed, password and words", mode: "seed", password: "heslo", words: "slova", file: false,
              enabled: true },
            { tag: "seed, no words", mode: "seed", password: "heslo", words: "", file: false, enabled: false },
            { tag: "personal, no file", mode: "personal", password: "heslo", words: "slova", file: false,
              enabled: false },
            { tag: "personal, file", mode: "personal", password: "heslo", words: "slova", file: true,
              enabled: true },
            { tag: "backup, no file", mode: "backup", password: "heslo", words: "slova", file: false,
              enabled: false },
            { tag: "backup, file, no words", mode: "backup", password: "heslo", words: "", file: true,
              enabled: false },
            { tag: "backup, file", mode: "backup", password: "heslo", words: "slova", file: true, enabled: true },
            { tag: "books job running", mode: "random", password: "heslo", words: "", file: false,
              booksBusy: true, enabled: false },
            { tag: "wallet core busy", mode: "random", password: "heslo", words: "", file: false,
              walletBusy: true, enabled: false }
        ]
    }

    function test_primaryEnabled(data) {
        const { panel } = panelOn()
        panel.begin(data.mode)
        const fields = secrets(panel)
        fields.password.text = data.password
        if (data.mode === "seed")
            seedField(panel).text = data.words
        else
            fields.custom.text = data.words
        verify(!shownText(panel, "Záložní soubor je vybraný."))
        if (data.file) {
            choose(panel, Qt.resolvedUrl("tst_books.qml"))
            verify(shownText(panel, "Záložní soubor je vybraný."))
        }
        fakes.set("walletBooks", "busy", data.booksBusy === true)
        fakes.set("nativeWallet", "busy", data.walletBusy === true)
        compare(primaryButton(panel).enabled, data.enabled)
        compare(button(panel, "Zpět").enabled, data.booksBusy !== true)
    }

    function test_submit_data() {
        const file = Qt.resolvedUrl("tst_books.qml")
        return [
            { tag: "random, wallet exists, no repeat check", exists: true, mode: "random",
              typed: { password: "heslo", passwordAgain: "" },
              add: ["random", "heslo", "", ""] },
            { tag: "seed", exists: true, mode: "seed", typed: { password: "heslo" }, seed: "a b\nc",
              add: ["seed", "heslo", "a b\nc", ""] },
            { tag: "personal, words repeated", exists: true, mode: "personal", file: file,
              typed: { password: "heslo", custom: "má slova", customAgain: "má slova" },
              add: ["personal", "heslo", "má slova", String(file)] },
            { tag: "personal, words differ", exists: true, mode: "personal", file: file,
              typed: { password: "heslo", custom: "má slova", customAgain: "má slovo" }, add: null },
            { tag: "backup, no repeat of the words", exists: true, mode: "backup", file: file,
              typed: { password: "heslo", custom: "má slova" },
              add: ["backup", "heslo", "má slova", String(file)] },
            { tag: "no wallet, passwords repeated", exists: false, mode: "personal", file: file,
              typed: { password: "nové heslo", passwordAgain: "nové heslo", custom: "x", customAgain: "x" },
              add: ["personal", "nové heslo", "x", String(file)] },
            { tag: "no wallet, passwords differ", exists: false, mode: "backup", file: file,
              typed: { password: "nové heslo", passwordAgain: "nové hesla", custom: "x" }, add: null }
        ]
    }

    function test_submit(data) {
        const { panel } = panelOn(data.exists ? {} : { exists: false, open: false })
        panel.begin(data.mode)
        if (data.file)
            choose(panel, data.file)
        const fields = secrets(panel)
        for (const key in data.typed)
            fields[key].text = data.typed[key]
        if (data.seed)
            seedField(panel).text = data.seed
        fakes.set("walletBooks", "status", "Předchozí stav knih.")
        press(primaryButton(panel))
        if (data.add === null) {
            verify(!fakes.calls().includes("walletBooks.add"))
            verify(shownText(panel, "Zadané údaje se při opakování neshodují."), "the check shows")
            verify(!shownText(panel, "Předchozí stav knih."), "in place of the controller's status")
            for (const key in data.typed)
                compare(fields[key].text, data.typed[key], key + " keeps its text")
            return
        }
        compare(fakes.calls(), ["walletBooks.add"])
        const args = fakes.argumentsOf("walletBooks.add")
        compare([args[0], args[1], args[2], String(args[3])], data.add)
        // The controller may refuse: what was typed stays until a book is
        // added.
        for (const key in data.typed)
            compare(fields[key].text, data.typed[key], key + " keeps its text")
        if (data.seed)
            compare(seedField(panel).text, data.seed)
        compare(panel.mode, data.mode, "the mode stays")
        compare(String(panel.chosenFile), data.file ? String(data.file) : "", "the file stays")
        compare(panel.inputError, "")
        verify(shownText(panel, "Předchozí stav knih."))
    }

    function test_correctedRepeatGoesThrough() {
        const { panel } = panelOn({ exists: false, open: false })
        panel.begin("personal")
        choose(panel, Qt.resolvedUrl("tst_books.qml"))
        const fields = secrets(panel)
        fields.password.text = "heslo-123"
        fields.passwordAgain.text = "heslo-123"
        fields.custom.text = "slova"
        fields.customAgain.text = "slovo"
        press(primaryButton(panel))
        compare(panel.inputError, "Zadané údaje se při opakování neshodují.")
        fields.customAgain.text = "slova"
        press(primaryButton(panel))
        compare(panel.inputError, "")
        compare(fakes.calls(), ["walletBooks.add"])
        verify(!shownText(panel, "Zadané údaje se při opakování neshodují."))
    }

    function test_controllerStatus() {
        const { panel } = panelOn()
        verify(!shownText(panel, ""), "no empty status line")
        fakes.set("walletBooks", "status", "Připravuji peněženku…")
        verify(shownText(panel, "Připravuji peněženku…"))
        fakes.set("walletBooks", "status", "")
        verify(!shownText(panel, "Připravuji peněženku…"))
    }

    function test_backRestoresTheChoices() {
        const { panel } = panelOn()
        panel.begin("backup")
        choose(panel, Qt.resolvedUrl("tst_books.qml"))
        secrets(panel).custom.text = "slova"
        secrets(panel).password.text = "heslo"
        press(button(panel, "Zpět"))
        compare(panel.mode, "")
        compare(String(panel.chosenFile), "")
        for (const field of Object.values(secrets(panel)))
            compare(field.text, "")
        compare(shownButtons(panel).map(item => item.text), choiceTexts)
    }

    function test_addedEndsThePanel() {
        const { page, panel } = panelOn()
        page.showBooks = true
        page.showBookActions = true
        page.validation = "Zadaná hesla se neshodují."
        panel.begin("seed")
        seedField(panel).text = "slova"
        secrets(panel).password.text = "heslo"
        walletBooks.added()
        compare(finishedSpy.count, 1)
        compare(panel.mode, "")
        compare(seedField(panel).text, "")
        compare(secrets(panel).password.text, "")
        compare(page.showBookActions, false)
        compare(page.validation, "")
    }

    // Sending the application to the background erases the typed secrets
    // and keeps the mode and the chosen file.
    function test_backgroundErasesSecrets() {
        const { panel } = panelOn()
        panel.begin("personal")
        const file = Qt.resolvedUrl("tst_books.qml")
        choose(panel, file)
        const fields = secrets(panel)
        for (const key in fields)
            fields[key].text = "tajne-" + key
        let handler = null
        for (let i = 0; i < panel.data.length; ++i)
            if (panel.data[i].target === Qt.application)
                handler = panel.data[i]
        verify(handler, "the panel watches the application's state")
        handler.onStateChanged(Qt.ApplicationActive)
        compare(fields.password.text, "tajne-password", "nothing happens while active")
        handler.onStateChanged(Qt.ApplicationInactive)
        for (const key in fields)
            compare(fields[key].text, "", key + " is erased")
        compare(panel.mode, "personal")
        compare(String(panel.chosenFile), String(file))
    }

    // The way in from the wallet list: the panel opens at its choices.
    function test_addButtonOpensThePanel() {
        const { page, panel } = panelOn()
        page.page = 0
        verify(!shown(panel, page))
        page.showBooks = true
        const list = find(page, item => typeOf(item) === "WalletList")
        const add = find(list, item => typeOf(item) === "BookButton" && item.text === "Přidat nebo obnovit peněženku")
        panel.mode = "seed"
        press(add)
        verify(shown(panel, page))
        compare(panel.mode, "")
        compare(shownButtons(panel).map(item => item.text), choiceTexts)
        press(button(panel, "Použít jinou 25slovnou frázi"))
        compare(panel.mode, "seed")
    }

    // The wallet page empties the panel's secrets with its own.
    function test_pageClearsTheSecrets_data() {
        return [
            { tag: "change of chapter", act: book => book.turnTo(0), mode: "" },
            { tag: "change of wallet book", act: () => walletBooks.switching(), mode: "personal" }
        ]
    }

    // A refusal of the words keeps them and both passwords, and the status
    // shows once, in the panel; a long paste scrolls inside its field,
    // which keeps the password fields in reach.
    function test_refusedWordsStay() {
        const { page, panel } = panelOn()
        page.page = 0
        page.showBooks = true
        page.showBookActions = true
        panel.begin("seed")
        const seed = seedField(panel)
        const fields = secrets(panel)
        seed.text = "slovo ".repeat(2000)
        fields.password.text = "heslo"
        press(primaryButton(panel))
        const refusal = "Vložený text je na obnovovací frázi příliš dlouhý (nejvýš 1000 znaků). Nech v poli jen 25 slov."
        fakes.set("walletBooks", "status", refusal)
        compare(seed.text, "slovo ".repeat(2000))
        compare(fields.password.text, "heslo")
        const statuses = []
        const walk = item => {
            if (item.visible && item.text === refusal)
                statuses.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(page)
        compare(statuses.length, 1, "the status shows once")
        const outer = find(panel, item => item.objectName === "bookSeedWords")
        // Laid out at the next polish.
        tryVerify(() => outer.height < 200, 2000, "the field stays a few lines high")
        verify(outer.height > 40, "and shows more than one line: " + outer.height)
        verify(fields.password.mapToItem(outer, 0, 0).y - outer.height < 100, "the password follows the field")
    }

    function test_pageClearsTheSecrets(data) {
        const { book, panel } = panelOn()
        panel.begin("personal")
        const fields = secrets(panel)
        for (const key in fields)
            fields[key].text = "tajne-" + key
        data.act(book)
        for (const key in fields)
            compare(fields[key].text, "", key + " is empty")
        compare(panel.mode, data.mode)
    }
}
