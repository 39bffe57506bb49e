import QtQuick
import QtTest

// The receive chapter against the fakes: the address with its QR code, the
// invoice address for a variable symbol, the pool login, and the genesis
// proof panel with its signing form, export and way back.
BookTestCase {
    name: "Receive"

    readonly property string address: "4" + "AbCdEfGhJk".repeat(9) + "Zy34"
    readonly property string invoice: "4" + "MnPqRsTuVw".repeat(10) + "Xa987"
    readonly property string proof: "{\"message\":\"ZARN-GENESIS-ADDRESS-CONTROL/1|ab|" + address
                                    + "\",\"address\":\"" + address + "\",\"signature\":\"SigV2\"}"

    SignalSpy {
        id: topSpy

        signalName: "requestedTop"
    }

    // The book open on the receive chapter, the fakes set before the page
    // is made.
    function receivePage(state) {
        const merged = Object.assign({ open: true, address: address }, state || {})
        for (const key in merged)
            fakes.set("nativeWallet", key, merged[key])
        const book = createBook()
        openNow(book)
        book.turnTo(2)
        // A status of the state is this chapter's own: it came after the
        // turn, which ends the lines of what was done elsewhere.
        if (merged.status !== undefined)
            fakes.set("nativeWallet", "status", merged.status)
        const page = pageItem(book)
        compare(typeOf(page), "NativePage")
        topSpy.target = page
        topSpy.clear()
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

    // Shown means the item and every ancestor up to the page are visible.
    function shown(item, page) {
        for (let at = item; at && at !== page.parent; at = at.parent)
            if (!at.visible)
                return false
        return true
    }

    function byName(page, name) {
        const found = find(page, item => item.objectName === name)
        verify(found, name + " exists")
        return found
    }

    function shownButton(page, text) {
        return find(page, item => typeOf(item) === "BookButton" && item.text === text && shown(item, page))
    }

    function button(page, text) {
        const found = shownButton(page, text)
        verify(found, "a shown button '" + text + "'")
        return found
    }

    function shownText(page, text) {
        return find(page, item => typeOf(item) !== "BookButton" && item.text === text && shown(item, page))
    }

    // The page scrolls inside the book, so a control may lie below the
    // window's edge; a press goes through the button's own signal.
    function press(item) {
        verify(shown(item, item.parent) && item.visible, item.text + " is shown")
        verify(item.enabled, item.text + " is enabled")
        item.clicked()
    }

    function dialogTitled(root, title) {
        const holders = [root]
        find(root, item => { if (item.resources !== undefined) holders.push(item); return false })
        for (const holder of holders)
            for (let i = 0; i < holder.resources.length; ++i)
                if (holder.resources[i].title === title)
                    return holder.resources[i]
        fail("a dialog '" + title + "'")
    }

    function typeInto(field, keys) {
        field.forceActiveFocus()
        for (const key of keys)
            keyClick(key)
    }

    function test_addressAndItsCode() {
        const { page } = receivePage()
        verify(shownText(page, "Tuto adresu můžeš dát plátci nebo zadat mineru pro výplatu z poolu."))
        const shownAddress = byName(page, "receiveAddress")
        verify(shown(shownAddress, page))
        compare(shownAddress.text, address)
        compare(shownAddress.textFormat, Text.PlainText)
        compare(shownAddress.wrapMode, Text.WrapAnywhere)

        const qr = byName(page, "receiveAddressQr")
        verify(shown(qr, page))
        verify(String(qr.source).startsWith("data:image/png;base64,"))
        tryCompare(qr, "status", Image.Ready)
        verify(qr.width <= 232 && qr.width > 0, "at most 232 pixels: " + qr.width)
        compare(qr.width, qr.height)
        compare(qr.Accessible.name, "QR kód adresy")
        compare(qr.Accessible.description, address)

        // A tap enlarges it in the page's dialog.
        const dialog = dialogTitled(page, "QR kód adresy")
        qr.tapped()
        tryCompare(dialog, "visible", true)
        compare(dialog.address, address)
        dialog.close()

        press(button(page, "Zkopírovat příjmovou adresu"))
        compare(fakes.calls(), ["nativeWallet.copyAddress"])
    }

    // Without an address there is no image to ask for.
    function test_noAddressNoCode() {
        const { page } = receivePage({ address: "" })
        const qr = byName(page, "receiveAddressQr")
        verify(!qr.visible)
        compare(String(qr.source), "")
    }

    function test_registerPaymentVoice() {
        const { page } = receivePage()
        const register = byName(page, "registerPaymentVoice")
        compare(register.text, "Ověřit příjem zpráv a zvuku k platbám")
        fakes.set("nativeWallet", "busy", true)
        verify(!register.enabled)
        fakes.set("nativeWallet", "busy", false)
        fakes.clearCalls()
        press(register)
        compare(fakes.calls(), ["nativeWallet.registerVoice"])
    }

    function test_symbolFieldTakesTenDigits_data() {
        return [
            { tag: "an eleventh digit", keys: "12345678901", text: "1234567890" },
            { tag: "letters and signs", keys: "1a-2 b3", text: "123" },
            { tag: "no digits at all", keys: "x.,", text: "" }
        ]
    }

    function test_symbolFieldTakesTenDigits(data) {
        const { page } = receivePage()
        const symbol = byName(page, "receiveVariableSymbol")
        compare(symbol.placeholderText, "Variabilní symbol (nepovinný)")
        compare(symbol.Accessible.name, "Variabilní symbol (nepovinný)")
        verify(symbol.inputMethodHints & Qt.ImhDigitsOnly)
        typeInto(symbol, data.keys.split(""))
        compare(symbol.text, data.text)
    }

    function test_invoiceAddress() {
        const { page } = receivePage()
        const symbol = byName(page, "receiveVariableSymbol")
        const invoiceText = byName(page, "invoiceAddress")
        const invoiceQr = byName(page, "invoiceAddressQr")
        verify(!shownButton(page, "Vytvořit adresu s VS"), "no symbol, no button")

        // One digit shows the button; deleting it hides the button again.
        typeInto(symbol, ["7"])
        verify(shownButton(page, "Vytvořit adresu s VS"))
        keyClick(Qt.Key_Backspace)
        compare(symbol.text, "")
        verify(!shownButton(page, "Vytvořit adresu s VS"))

        typeInto(symbol, ["4", "2"])
        fakes.set("nativeWallet", "busy", true)
        verify(!button(page, "Vytvořit adresu s VS").enabled)
        fakes.set("nativeWallet", "busy", false)
        fakes.clearCalls()
        press(button(page, "Vytvořit adresu s VS"))
        compare(fakes.calls(), ["nativeWallet.makeInvoice"])
        compare(fakes.argumentsOf("nativeWallet.makeInvoice"), ["42"])

        // The wallet core's answer: the address, its code and its copy
        // button stand in place of the create button.
        fakes.set("nativeWallet", "invoiceAddress", invoice)
        verify(shown(invoiceText, page))
        compare(invoiceText.text, invoice)
        compare(invoiceText.textFormat, Text.PlainText)
        verify(shown(invoiceQr, page))
        tryCompare(invoiceQr, "status", Image.Ready)
        compare(invoiceQr.Accessible.description, invoice)
        verify(!shownButton(page, "Vytvořit adresu s VS"))
        fakes.clearCalls()
        press(button(page, "Kopírovat adresu s VS"))
        compare(fakes.calls(), ["nativeWallet.copyInvoice"])

        // Changing one digit drops the address made for the old symbol.
        fakes.clearCalls()
        keyClick(Qt.Key_Backspace)
        keyClick("3")
        compare(symbol.text, "43")
        verify(fakes.calls().includes("nativeWallet.clearInvoice"))
        verify(!shown(invoiceText, page))
        verify(!shown(invoiceQr, page))
        verify(!shownButton(page, "Kopírovat adresu s VS"))
        verify(shownButton(page, "Vytvořit adresu s VS"))
    }

    // Leaving the chapter drops the symbol and the address made for it.
    function test_leavingDropsTheInvoice() {
        const { book, page } = receivePage()
        byName(page, "receiveVariableSymbol").text = "42"
        fakes.set("nativeWallet", "invoiceAddress", invoice)
        book.turnTo(3)
        book.turnTo(2)
        compare(byName(page, "receiveVariableSymbol").text, "")
        compare(nativeWallet.invoiceAddress, "")
        verify(!shown(byName(page, "invoiceAddress"), page))
    }

    function test_poolLogin_data() {
        return [
            { tag: "empty", typed: "", enabled: false },
            { tag: "blanks only: sent empty, for the core to refuse", typed: "   ", enabled: true, sent: "" },
            { tag: "trimmed", typed: "  ZARN-MANA-POOL-LOGIN/1|g|a|n \t", enabled: true,
              sent: "ZARN-MANA-POOL-LOGIN/1|g|a|n" }
        ]
    }

    function test_poolLogin(data) {
        const { page } = receivePage()
        const challenge = byName(page, "manaChallenge")
        const sign = byName(page, "signPoolLogin")
        verify(!shown(challenge, page), "the block starts closed")
        press(button(page, "Přihlášení těžaře k poolu"))
        verify(page.showPool)
        verify(shown(challenge, page))
        compare(challenge.placeholderText, "Podpisová výzva farnosti RandomX")
        compare(challenge.maximumLength, 300)
        compare(sign.text, "Podepsat přihlášení těžaře")

        challenge.text = data.typed
        compare(sign.enabled, data.enabled)
        if (!data.enabled)
            return
        fakes.set("nativeWallet", "busy", true)
        verify(!sign.enabled)
        fakes.set("nativeWallet", "busy", false)
        fakes.clearCalls()
        press(sign)
        compare(fakes.calls(), ["nativeWallet.signManaLogin"])
        compare(fakes.argumentsOf("nativeWallet.signManaLogin"), [data.sent])
    }

    function test_poolLoginSignature() {
        const { book, page } = receivePage()
        page.showPool = true
        const signature = byName(page, "poolLoginSignature")
        verify(!shown(signature, page))
        fakes.set("nativeWallet", "manaSignature", "<b>SigV2abc</b>")
        verify(shown(signature, page))
        compare(signature.text, "<b>SigV2abc</b>")
        compare(signature.textFormat, TextEdit.PlainText)
        verify(signature.readOnly)
        compare(signature.Accessible.name, "Podpis přihlášení")

        // The challenge stays with the page; the block closes on a turn.
        byName(page, "manaChallenge").text = "výzva"
        book.turnTo(0)
        book.turnTo(2)
        verify(!page.showPool)
        compare(byName(page, "manaChallenge").text, "výzva")
        press(button(page, "Přihlášení těžaře k poolu"))
        press(button(page, "Přihlášení těžaře k poolu"))
        verify(!shown(byName(page, "manaChallenge"), page))
    }

    function test_openingTheProofPanel() {
        const { page } = receivePage({ status: "Adresa s variabilním symbolem je připravená." })
        verify(shownText(page, "Adresa s variabilním symbolem je připravená."), "the status line on the body")
        page.showPool = true
        page.showChallenge = true
        page.exportResult = -2
        byName(page, "genesisPassword").text = "zbytek"
        const entry = button(page, "Potvrdit vlastnictví adresy pro genesis")
        verify(entry.primary)
        press(entry)
        verify(page.showGenesis)
        verify(!page.showPool)
        verify(!page.showChallenge)
        compare(page.exportResult, 0)
        compare(byName(page, "genesisPassword").text, "")
        compare(topSpy.count, 1)
        verify(!shown(byName(page, "receiveBody"), page))
        verify(shown(byName(page, "genesisSigningForm"), page))
        verify(!shown(byName(page, "genesisProofBlock"), page))
        verify(shownText(page, "Doklad o vlastnictví adresy"))
        verify(!shownText(page, "Adresa s variabilním symbolem je připravená."), "no status line on the panel")

        // Back to the body.
        byName(page, "genesisPassword").text = "zbytek"
        press(button(page, "Zpět na příjem"))
        verify(!page.showGenesis)
        compare(byName(page, "genesisPassword").text, "")
        compare(topSpy.count, 2)
        verify(shown(byName(page, "receiveBody"), page))
    }

    function test_signingForm_data() {
        return [
            { tag: "founder, nothing typed", state: { genesisFounder: true }, typed: "",
              lead: "Podepisuješ zakladatelskou adresu tohoto kandidáta genesis.",
              sign: "Podepsat vlastnictví adresy", enabled: true,
              hint: "Zadej heslo k otevřené peněžence.", hintColour: "#564538" },
            { tag: "another address, typed", state: { genesisFounder: false }, typed: "heslo",
              lead: "Podepisuješ svou aktuální adresu. Zakladatelský výstup tohoto kandidáta patří jiné adrese.",
              sign: "Podepsat vlastnictví adresy", enabled: true, hint: "" },
            { tag: "signing", state: { genesisSigning: true }, typed: "",
              lead: "Podepisuješ svou aktuální adresu. Zakladatelský výstup tohoto kandidáta patří jiné adrese.",
              sign: "Podepisuji a ověřuji…", enabled: false, hint: "" },
            { tag: "wrong password", state: { genesisError: "Heslo nesouhlasí." }, typed: "",
              lead: "Podepisuješ svou aktuální adresu. Zakladatelský výstup tohoto kandidáta patří jiné adrese.",
              sign: "Podepsat vlastnictví adresy", enabled: true,
              hint: "Heslo nesouhlasí.", hintColour: "#882719" },
            { tag: "failure while typing", state: { genesisError: "Podpis se nepodařilo vytvořit a ověřit. Zkus to znovu." },
              typed: "heslo",
              lead: "Podepisuješ svou aktuální adresu. Zakladatelský výstup tohoto kandidáta patří jiné adrese.",
              sign: "Podepsat vlastnictví adresy", enabled: true,
              hint: "Podpis se nepodařilo vytvořit a ověřit. Zkus to znovu.", hintColour: "#882719" }
        ]
    }

    function test_signingForm(data) {
        const { page } = receivePage(data.state)
        page.openGenesis()
        const password = byName(page, "genesisPassword")
        password.text = data.typed
        verify(shownText(page, data.lead), "the lead")
        verify(shownText(page, address), "the address signed for")
        compare(password.placeholderText, "Heslo peněženky")
        compare(password.echoMode, TextInput.Password)
        compare(password.enabled, data.enabled)
        const sign = byName(page, "signGenesisProof")
        compare(sign.text, data.sign)
        compare(sign.enabled, data.enabled)
        verify(sign.primary)
        const hint = byName(page, "genesisHint")
        compare(shown(hint, page), data.hint !== "")
        if (data.hint !== "") {
            compare(hint.text, data.hint)
            verify(Qt.colorEqual(hint.color, data.hintColour), String(hint.color))
        }
    }

    function test_signedChallenge() {
        const message = "ZARN-GENESIS-ADDRESS-CONTROL/1|abc|" + address
        const { page } = receivePage({ genesisMessage: message })
        page.openGenesis()
        const challenge = byName(page, "genesisChallenge")
        verify(!shown(challenge, page))
        press(button(page, "Zobrazit podepisovanou výzvu"))
        verify(shown(challenge, page))
        compare(challenge.text, message)
        press(button(page, "Skrýt podepisovanou výzvu"))
        verify(!shown(challenge, page))
    }

    function test_signing_data() {
        return [
            { tag: "button, empty password: only the focus", typed: "", how: "button", signed: false },
            { tag: "Enter, empty password: nothing", typed: "", how: "enter", signed: false },
            { tag: "button", typed: "tajne heslo", how: "button", signed: true },
            { tag: "Enter", typed: "tajne heslo", how: "enter", signed: true }
        ]
    }

    function test_signing(data) {
        const { page } = receivePage()
        page.openGenesis()
        const password = byName(page, "genesisPassword")
        password.text = data.typed
        fakes.clearCalls()
        if (data.how === "button") {
            press(byName(page, "signGenesisProof"))
        } else {
            password.forceActiveFocus()
            keyClick(Qt.Key_Return)
        }
        compare(fakes.calls().includes("nativeWallet.signGenesisAddress"), data.signed)
        if (data.signed) {
            compare(fakes.argumentsOf("nativeWallet.signGenesisAddress"), [data.typed])
            compare(password.text, "", "the password goes once handed over")
        } else {
            verify(password.activeFocus, "the field has the focus")
        }
    }

    // A proof that arrives while the panel is open brings the proof block
    // and the page's top.
    function test_proofArrives() {
        const { page } = receivePage()
        page.openGenesis()
        topSpy.clear()
        fakes.set("nativeWallet", "genesisProof", proof)
        verify(shown(byName(page, "genesisProofBlock"), page))
        verify(!shown(byName(page, "genesisSigningForm"), page))
        tryCompare(topSpy, "count", 1)
    }

    function test_proofPresent() {
        const { page } = receivePage({ genesisProof: proof })
        verify(page.showGenesis, "the chapter opens on the proof")
        const heading = shownText(page, "Podepsáno a ověřeno v peněžence")
        verify(heading, "the green heading")
        verify(Qt.colorEqual(heading.color, "#31523a"))
        verify(shownText(page, "Tento veřejný JSON můžeš předat k ověření."))
        const json = byName(page, "publicGenesisJson")
        verify(shown(json, page))
        compare(json.text, proof)
        compare(json.textFormat, TextEdit.PlainText)
        verify(json.readOnly)
        compare(json.Accessible.name, "Veřejný JSON\n" + proof)

        press(button(page, "Zpět na příjem"))
        verify(shownButton(page, "Zobrazit veřejný doklad"), "the entry button names the proof")
        verify(!shownButton(page, "Potvrdit vlastnictví adresy pro genesis"))
    }

    function test_export_data() {
        return [
            { tag: "copy confirmed", how: "copy", ok: true, result: 1,
              line: "Veřejný JSON je ve schránce.", colour: "#31523a" },
            { tag: "copy not confirmed", how: "copy", ok: false, result: -1,
              line: "Kopírování se nepodařilo ověřit. Doklad můžeš uložit do souboru.", colour: "#882719" },
            { tag: "saved", how: "save", ok: true, result: 2,
              line: "Soubor s veřejným JSON je uložený.", colour: "#31523a" },
            { tag: "save failed", how: "save", ok: false, result: -2,
              line: "Soubor se nepodařilo uložit. Vyber jiné umístění.", colour: "#882719" }
        ]
    }

    function test_export(data) {
        const { page } = receivePage({ genesisProof: proof, copyConfirmed: data.ok, saveSucceeds: data.ok })
        const line = byName(page, "genesisExportResult")
        verify(!shown(line, page))
        if (data.how === "copy") {
            press(button(page, "Zkopírovat JSON"))
            compare(fakes.calls(), ["nativeWallet.copyGenesisProof"])
        } else {
            const dialog = dialogTitled(page, "Uložit JSON do souboru")
            press(button(page, "Uložit JSON do souboru"))
            tryCompare(dialog, "visible", true)
            compare(dialog.nameFilters, ["JSON (*.json)"])
            compare(dialog.defaultSuffix, "json")
            compare(String(dialog.selectedFile), "file:///ZARN-genesis-" + address.slice(-8) + ".json")
            const chosen = "file:///tmp/doklad.json"
            dialog.selectedFile = chosen
            dialog.accepted()
            dialog.close()
            compare(fakes.argumentsOf("nativeWallet.saveGenesisProof").map(String), [chosen])
        }
        compare(page.exportResult, data.result)
        verify(shown(line, page))
        compare(line.text, data.line)
        verify(Qt.colorEqual(line.color, data.colour), String(line.color))
    }
}
