import QtQuick
import QtTest

// The send chapter against the fakes: the payment form and what it passes
// on, batch mode, the recipient check, the address book, the attachment and
// the review with its confirmation.
BookTestCase {
    name: "SendChapter"

    readonly property string address: "4" + "AbCdEfGhJk".repeat(9) + "Zy34"
    readonly property string otherAddress: "4" + "MnPqRsTuVw".repeat(9) + "Xa98"
    readonly property var openWallet: ({ open: true, syncReady: true, unlocked: "12,5" })

    // The book open on the send chapter, the fakes set before the page is made.
    function sendPage(state) {
        const merged = Object.assign({}, openWallet, state || {})
        for (const key in merged)
            fakes.set("nativeWallet", key, merged[key])
        const book = createBook()
        openNow(book)
        book.turnTo(1)
        const page = pageItem(book)
        compare(typeOf(page), "NativePage")
        fakes.clearCalls()
        return page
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

    function all(root, test, into) {
        const found = into || []
        if (test(root))
            found.push(root)
        for (let i = 0; i < root.children.length; ++i)
            all(root.children[i], test, found)
        return found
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
        verify(item.visible, item.text + " is shown")
        verify(item.enabled, item.text + " is enabled")
        item.clicked()
    }

    function callsOf(name) {
        return fakes.calls().filter(call => call === name).length
    }

    function test_balanceLine_data() {
        return [
            { tag: "synchronised", syncReady: true, unlocked: "12,5", text: "K odeslání · 12,5 ZARN" },
            { tag: "not synchronised", syncReady: false, unlocked: "12,5", text: "K odeslání · — ZARN" },
            { tag: "no balance yet", syncReady: true, unlocked: "", text: "K odeslání · — ZARN" }
        ]
    }

    // Spendable and total side by side: the overview's figure is the total.
    function test_totalBesideTheSpendable_data() {
        return [
            { tag: "part locked", balance: "700", unlocked: "180", total: "Zůstatek celkem · 700 ZARN; zbytek čeká na odemčení v dalších blocích." },
            { tag: "all spendable", balance: "180", unlocked: "180", total: "" },
            { tag: "no balance yet", balance: "", unlocked: "", total: "" }
        ]
    }

    function test_totalBesideTheSpendable(data) {
        const page = sendPage({ balance: data.balance, unlocked: data.unlocked })
        const total = byName(page, "sendTotal")
        compare(shown(total, page), data.total !== "")
        if (data.total !== "")
            compare(total.text, data.total)
    }

    function test_balanceLine(data) {
        const page = sendPage({ syncReady: data.syncReady, unlocked: data.unlocked })
        compare(byName(page, "sendBalance").text, data.text)
        fakes.set("nativeWallet", "review", { id: "ab".repeat(32) })
        verify(shown(byName(page, "sendBalance"), page), "the balance stays during a review")
    }

    function test_recipientCheck_data() {
        return [
            { tag: "valid", state: "valid", text: "Adresa ZARN je platná. Ověř, že patří správnému příjemci.",
              qr: true },
            { tag: "checking", state: "checking", text: "Ověřuji adresu…", qr: false },
            { tag: "unavailable", state: "unavailable", text: "Adresu se nepodařilo ověřit.", qr: false },
            { tag: "invalid", state: "invalid", text: "Neplatná adresa nebo nesprávná síť.", qr: false },
            { tag: "unknown state", state: "odd", text: "Neplatná adresa nebo nesprávná síť.", qr: false }
        ]
    }

    function test_recipientCheck(data) {
        const page = sendPage()
        const recipient = byName(page, "sendRecipient")
        recipient.text = "  " + address + " "
        press(button(page, "Ověřit adresu (checksum)"))
        compare(fakes.argumentsOf("nativeWallet.checkRecipient"), ["  " + address + " "])

        fakes.set("nativeWallet", "recipientValidation", { address: address, state: data.state })
        const result = byName(page, "recipientCheck")
        verify(shown(result, page))
        compare(result.text, data.text)
        compare(!!shownButton(page, "QR kód příjemce"), data.qr)

        // One character more and the result belongs to another address.
        recipient.text = address + "x"
        verify(!shown(result, page))
        verify(!shownButton(page, "QR kód příjemce"))
        recipient.text = address
        verify(shown(result, page), "the exact text shows the result again without a new check")
        compare(callsOf("nativeWallet.checkRecipient"), 1)
    }

    function test_recipientQrShowsTheTrimmedAddress() {
        const page = sendPage({ recipientValidation: { address: address, state: "valid" } })
        byName(page, "sendRecipient").text = " " + address
        press(button(page, "QR kód příjemce"))
        let dialog = null
        for (let i = 0; i < page.resources.length; ++i)
            if (page.resources[i].title === "QR kód adresy")
                dialog = page.resources[i]
        verify(dialog, "the page's address dialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.address, address)
    }

    function test_enabling_data() {
        return [
            { tag: "blank recipient", button: "Ověřit adresu (checksum)", recipient: "  \t ", enabled: false },
            { tag: "recipient typed", button: "Ověřit adresu (checksum)", recipient: "4x", enabled: true },
            { tag: "recipient, wallet busy", button: "Ověřit adresu (checksum)", recipient: "4x", busy: true,
              enabled: false },
            { tag: "prepare", button: "Zkontrolovat platbu", enabled: true },
            { tag: "prepare, not synchronised", button: "Zkontrolovat platbu", syncReady: false, enabled: false },
            { tag: "prepare, recording", button: "Zkontrolovat platbu", recording: true, enabled: false },
            { tag: "prepare, busy", button: "Zkontrolovat platbu", busy: true, enabled: false },
            { tag: "mp3, recording", button: "Přiložit MP3", recording: true, enabled: false },
            { tag: "batch, blank lines", button: "Zkontrolovat hromadnou platbu", batch: " \n\n  \n", enabled: false },
            { tag: "batch, typed", button: "Zkontrolovat hromadnou platbu", batch: "a;1\nb;2", enabled: true },
            { tag: "batch, not synchronised", button: "Zkontrolovat hromadnou platbu", batch: "a;1\nb;2",
              syncReady: false, enabled: false }
        ]
    }

    function test_enabling(data) {
        const page = sendPage({ busy: !!data.busy, syncReady: data.syncReady !== false })
        fakes.set("wallet", "recording", !!data.recording)
        byName(page, "sendRecipient").text = data.recipient || ""
        if (data.batch !== undefined) {
            page.batchMode = true
            byName(page, "batchRecipients").text = data.batch
        }
        compare(button(page, data.button).enabled, data.enabled)
    }

    function test_variableSymbolTakesTenDigits() {
        const page = sendPage()
        const symbol = byName(page, "sendVariableSymbol")
        symbol.forceActiveFocus()
        for (const key of "12a3-45678 9012")
            keyClick(key)
        compare(symbol.text, "1234567890", "no letter, sign, blank or eleventh digit")
        symbol.clear()
        verify(symbol.acceptableInput, "an empty symbol is valid")
    }

    function test_prepare_data() {
        return [
            { tag: "no clip", clip: false, message: "Díky!", call: "nativeWallet.prepare",
              args: ["  ADDR ", " 1,5 ", "42", "Díky!"] },
            { tag: "no clip, no message", clip: false, message: "", call: "nativeWallet.prepare",
              args: ["  ADDR ", " 1,5 ", "42", ""] },
            { tag: "clip, empty message", clip: true, message: "", call: "nativeWallet.prepareWithVoice",
              args: ["  ADDR ", " 1,5 ", "42", "OggS-clip", "ogg", ""] },
            { tag: "clip and message", clip: true, message: "Ahoj", call: "nativeWallet.prepareWithVoice",
              args: ["  ADDR ", " 1,5 ", "42", "OggS-clip", "ogg", "Ahoj"] }
        ]
    }

    function test_prepare(data) {
        const page = sendPage()
        fakes.set("wallet", "audioReady", data.clip)
        fakes.set("wallet", "voiceData", "OggS-clip")
        fakes.set("wallet", "voiceFormat", "ogg")
        byName(page, "sendRecipient").text = "  ADDR "
        byName(page, "sendAmount").text = " 1,5 "
        byName(page, "sendVariableSymbol").text = "42"
        byName(page, "sendPaymentMessage").text = data.message
        press(button(page, "Zkontrolovat platbu"))
        compare(fakes.calls(), [data.call])
        const args = fakes.argumentsOf(data.call)
        if (data.clip)
            args[3] = String.fromCharCode(...new Uint8Array(args[3]))
        compare(args, data.args)
    }

    // Right after an unlock, while the balance still shows "—", the typed
    // recipient and amount stay in the form: the post-quantum reminder that
    // comes meanwhile waits for the next turn of a chapter instead of taking
    // the keys.
    function test_typingRightAfterTheUnlockIsKept() {
        fakes.set("pqSetup", "backupState", -1)
        const page = sendPage({ syncReady: false, unlocked: "" })
        compare(byName(page, "sendBalance").text, "K odeslání · — ZARN")
        const recipient = byName(page, "sendRecipient")
        const amount = byName(page, "sendAmount")
        mouseClick(recipient)
        keyClick("4")
        // The wallet's backup state is known a moment after the unlock.
        fakes.set("pqSetup", "backupState", 0)
        wait(50)
        keyClick("A")
        mouseClick(amount)
        keyClick("1")
        compare(recipient.text, "4A")
        compare(amount.text, "1")
        verify(amount.activeFocus, "no notice took the focus")
    }

    // Enter in the amount or the variable symbol checks the payment as its
    // button does, and only when the button could.
    function test_enterChecksThePayment_data() {
        return [
            { tag: "in the amount", field: "sendAmount", checked: true },
            { tag: "in the variable symbol", field: "sendVariableSymbol", checked: true },
            { tag: "keypad enter", field: "sendAmount", key: Qt.Key_Enter, checked: true },
            { tag: "balance not verified", field: "sendAmount", syncReady: false, checked: false },
            { tag: "wallet busy", field: "sendAmount", busy: true, checked: false }
        ]
    }

    function test_enterChecksThePayment(data) {
        const page = sendPage({ syncReady: data.syncReady !== false, busy: !!data.busy })
        byName(page, "sendRecipient").text = address
        byName(page, "sendAmount").text = "1,5"
        byName(page, "sendVariableSymbol").text = "42"
        byName(page, data.field).forceActiveFocus()
        keyClick(data.key || Qt.Key_Return)
        compare(fakes.calls(), data.checked ? ["nativeWallet.prepare"] : [])
        if (data.checked)
            compare(fakes.argumentsOf("nativeWallet.prepare"), [address, "1,5", "42", ""])
    }

    // The last payment's result ends as the next one is typed, but its
    // room stays until the payment is checked: on a page that fits the
    // window nothing below it moves, so the first click on the button right
    // after typing lands on the button.
    function test_nothingMovesWhileTheNextPaymentIsTyped() {
        const page = sendPage({ review: { id: "ab".repeat(32), recipient: otherAddress, amount: "1", fee: "0,1" } })
        let scroll = page
        while (scroll && scroll.objectName !== "pageScroll")
            scroll = scroll.parent
        scroll.Window.window.height = 1500
        tryVerify(() => scroll.height > scroll.contentHeight + 100, 2000, "the page fits the window")
        fakes.set("nativeWallet", "status", "Transakce předána uzlu.")
        fakes.set("nativeWallet", "transferId", "new-tx")
        fakes.set("nativeWallet", "review", {})
        const outcome = byName(page, "sendOutcome")
        verify(shown(outcome, page))
        const prepare = byName(page, "preparePayment")
        waitForRendering(scroll)
        const before = prepare.mapToItem(scroll, 0, 0).y
        byName(page, "sendAmount").forceActiveFocus()
        keyClick("2")
        compare(outcome.opacity, 0, "the result has ended")
        verify(outcome.Accessible.ignored)
        waitForRendering(scroll)
        compare(prepare.mapToItem(scroll, 0, 0).y, before, "the button stays")
        fakes.clearCalls()
        mouseClick(prepare)
        compare(fakes.calls(), ["nativeWallet.prepare"])
        fakes.set("nativeWallet", "review", { id: "cd".repeat(32), recipient: otherAddress })
        fakes.set("nativeWallet", "review", {})
        verify(!shown(outcome, page), "the room goes with the check")
    }

    function test_batchSwitchDropsTheClipAndKeepsTheTexts() {
        const page = sendPage()
        fakes.set("wallet", "audioReady", true)
        const texts = { sendRecipient: address, sendAmount: "2", sendVariableSymbol: "7",
                        batchRecipients: address + ";1\n" + otherAddress + ";2" }
        for (const name in texts)
            byName(page, name).text = texts[name]

        press(button(page, "Hromadná platba"))
        verify(page.batchMode)
        compare(fakes.calls(), ["wallet.clearVoice"])
        verify(!wallet.audioReady)
        verify(shown(byName(page, "batchRecipients"), page))
        verify(!shown(byName(page, "sendRecipient"), page))
        verify(!shown(byName(page, "sendPaymentMessage"), page))
        verify(!shownButton(page, "Zkontrolovat platbu"))

        fakes.set("wallet", "audioReady", true)
        press(button(page, "Jedna platba"))
        verify(!page.batchMode)
        compare(fakes.calls(), ["wallet.clearVoice", "wallet.clearVoice"])
        verify(!wallet.audioReady)
        for (const name in texts)
            compare(byName(page, name).text, texts[name], name)
    }

    function test_batchPrepareTakesTheTextAsTyped() {
        const page = sendPage()
        page.batchMode = true
        const typed = "\n" + address + ";1,5\n" + otherAddress + ",2.75 \n"
        byName(page, "batchRecipients").text = typed
        press(button(page, "Zkontrolovat hromadnou platbu"))
        compare(fakes.argumentsOf("nativeWallet.prepareBatch"), [typed])
    }

    function test_attachment() {
        const page = sendPage()
        verify(!shownButton(page, "Přehrát nahrávku"), "no clip, no player")
        press(button(page, "Nahrát zvuk k platbě"))
        compare(fakes.calls(), ["wallet.startVoice"])

        fakes.set("wallet", "recording", true)
        press(button(page, "Ukončit nahrávání"))
        compare(fakes.calls(), ["wallet.startVoice", "wallet.stopVoice"])

        fakes.set("wallet", "audioReady", true)
        press(button(page, "Přehrát nahrávku"))
        press(button(page, "Odebrat"))
        compare(fakes.calls(), ["wallet.startVoice", "wallet.stopVoice", "wallet.playVoice", "wallet.clearVoice"])
        verify(!shownButton(page, "Přehrát nahrávku"))

        const error = byName(page, "audioError")
        verify(!shown(error, page))
        fakes.set("wallet", "audioError", "Systém nenašel dostupný mikrofon.")
        verify(shown(error, page))
        compare(error.text, "Systém nenašel dostupný mikrofon.")
    }

    // A running recording shows its time and the microphone's level, a
    // ready clip where it came from and how long it is, and a recording
    // stopped at its limit says so.
    function test_recordingMeterAndClip() {
        const page = sendPage()
        const time = byName(page, "recordingTime")
        const meter = byName(page, "recordingLevel")
        const bar = byName(page, "recordingLevelBar")
        const summary = byName(page, "clipSummary")
        verify(!shown(time, page) && !shown(meter, page) && !shown(summary, page))

        fakes.set("wallet", "recording", true)
        fakes.set("wallet", "recordedMs", 12400)
        fakes.set("wallet", "level", 0.5)
        verify(shown(time, page) && shown(meter, page))
        verify(/^Nahrávám: 12[,.]4 s z 30 s$/.test(time.text), time.text)
        tryVerify(() => meter.width > 4, 10000, "the meter is laid out")
        compare(bar.width, (meter.width - 4) * 0.5)
        fakes.set("wallet", "level", 3)
        compare(bar.width, meter.width - 4)

        fakes.set("wallet", "recording", false)
        fakes.set("wallet", "audioReady", true)
        fakes.set("wallet", "clipDurationMs", 29600)
        fakes.set("wallet", "audioStatus", "Nahrávání se zastavilo: nahrávka dosáhla nejvyšší délky 30 sekund.")
        verify(!shown(time, page))
        verify(shown(summary, page))
        verify(/^Nahrávka z mikrofonu \(29[,.]6 s\)$/.test(summary.text), summary.text)
        verify(shownText(page, "Nahrávání se zastavilo: nahrávka dosáhla nejvyšší délky 30 sekund."))

        fakes.set("wallet", "audioStatus", "")
        fakes.set("wallet", "clipName", "<b>píseň</b>.mp3")
        fakes.set("wallet", "clipDurationMs", 7200)
        compare(summary.textFormat, Text.PlainText)
        verify(/^Přiložené MP3: <b>píseň<\/b>\.mp3 \(7[,.]2 s\)$/.test(summary.text), summary.text)
        verify(!shown(byName(page, "audioStatus"), page))
    }

    // Under the recipient stands only what the reader said about the form's
    // own image; the device services' status also carries the payment
    // notices' sound failures, which are no scan result.
    function test_scanStatus_data() {
        const unreadable = "Obrázek neobsahuje jediný čitelný QR kód adresy ZARN."
        const noSound = "Vybraný zvuk oznámení se nepodařilo přehrát."
        return [
            { tag: "a notice's sound failure", steps: [{ status: noSound }], shows: "" },
            { tag: "an unreadable image", steps: [{ scan: unreadable }], shows: unreadable },
            { tag: "a notice after an unreadable image",
              steps: [{ scan: unreadable }, { status: noSound }], shows: unreadable },
            { tag: "a good image after an unreadable one",
              steps: [{ scan: unreadable }, { scan: "" }], shows: "" },
            { tag: "a good image, then a notice", steps: [{ scan: "" }, { status: noSound }], shows: "" },
            { tag: "the wallet locks after an unreadable image",
              steps: [{ scan: unreadable }, { lock: true }], shows: "" },
        ]
    }

    function test_scanStatus(data) {
        const page = sendPage()
        const status = byName(page, "scanStatus")
        const dialog = fileDialog(page, "Načíst adresu z obrázku QR kódu")
        dialog.selectedFile = Qt.resolvedUrl("BookTestCase.qml")
        for (const step of data.steps) {
            if (step.scan !== undefined) {
                fakes.set("mobile", "scanResult", step.scan)
                dialog.accepted()
            } else if (step.status !== undefined) {
                fakes.set("mobile", "status", step.status)
            } else {
                fakes.set("nativeWallet", "open", false)
                nativeWallet.closed()
                fakes.set("nativeWallet", "open", true)
            }
        }
        compare(shown(status, page), data.shows !== "")
        if (data.shows !== "")
            compare(status.text, data.shows)
        verify(shownButton(page, "Načíst adresu z obrázku QR kódu").enabled)
    }

    // The file dialogs of the chapter, by title; both live in the page's
    // resources of the form's parts.
    function fileDialog(page, title) {
        const holders = all(page, item => item.resources !== undefined)
        for (const holder of holders)
            for (let i = 0; i < holder.resources.length; ++i)
                if (holder.resources[i].title === title && holder.resources[i].nameFilters !== undefined)
                    return holder.resources[i]
        fail("a file dialog '" + title + "'")
    }

    function test_qrImageCountsOnlyWhereItCanGo_data() {
        return [
            { tag: "send chapter", chapter: 1, lock: false, scanned: true },
            { tag: "turned to receive", chapter: 2, lock: false, scanned: false },
            { tag: "wallet locked", chapter: 1, lock: true, scanned: false }
        ]
    }

    function test_qrImageCountsOnlyWhereItCanGo(data) {
        const page = sendPage()
        const dialog = fileDialog(page, "Načíst adresu z obrázku QR kódu")
        compare(dialog.nameFilters, ["Obrázky (*.png *.jpg *.jpeg *.bmp *.webp)"])
        // The dialog takes only a file that exists; what it holds is the
        // reader's business.
        const image = Qt.resolvedUrl("BookTestCase.qml")
        dialog.selectedFile = image
        if (data.chapter !== 1)
            page.page = data.chapter
        if (data.lock)
            fakes.set("nativeWallet", "open", false)
        fakes.clearCalls()
        dialog.accepted()
        compare(fakes.calls().includes("mobile.scanFile"), data.scanned)
        if (data.scanned)
            compare(String(fakes.argumentsOf("mobile.scanFile")[0]), String(image))
    }

    function test_mp3GoesToTheRecorder() {
        const page = sendPage()
        const dialog = fileDialog(page, "Vyber MP3 k platbě")
        compare(dialog.nameFilters, ["MP3 (*.mp3 *.MP3)"])
        const clip = Qt.resolvedUrl("tst_sendchapter.qml")
        dialog.selectedFile = clip
        dialog.accepted()
        compare(fakes.calls(), ["wallet.importMp3"])
        compare(String(fakes.argumentsOf("wallet.importMp3")[0]), String(clip))
    }

    function test_reviewFields_data() {
        const id = "ab".repeat(32)
        return [
            { tag: "single", review: { id: id, recipient: address, amount: "1,5", fee: "0,0001" },
              shows: ["Příjemce\n" + address + "\n\nČástka · 1,5 ZARN\nSíťový poplatek · 0,0001 ZARN",
                      "ID rozpracované transakce\n" + id],
              buttons: ["QR kód příjemce", "Zkopírovat ID transakce", "Potvrdit a odeslat", "Upravit platbu"],
              hides: ["Ověřit stav platby"] },
            { tag: "symbol and attachments", review: { id: id, recipient: address, amount: "1", fee: "0,1",
                                                       variableSymbol: "2024", hasVoice: true, hasMessage: true },
              shows: ["Variabilní symbol · 2024", "Součástí platby je šifrovaná zvuková příloha.",
                      "Součástí platby je šifrovaná zpráva pro příjemce."] },
            { tag: "attachment flags not exactly true",
              review: { id: id, recipient: address, hasVoice: 1, hasMessage: "true" },
              hidesText: ["Součástí platby je šifrovaná zvuková příloha.",
                          "Součástí platby je šifrovaná zpráva pro příjemce."] },
            { tag: "batch", review: { id: id, kind: "batch", amount: "3", fee: "0,2",
                                      recipients: [{ amount: "1", address: address },
                                                   { amount: "2", address: otherAddress }] },
              shows: ["2 příjemců · 1 transakce\nCelkem · 3 ZARN\nSíťový poplatek · 0,2 ZARN",
                      "1 ZARN\n" + address, "2 ZARN\n" + otherAddress],
              hides: ["QR kód příjemce"], singleSummary: false },
            { tag: "batch without fee", review: { id: id, kind: "batch", amount: "3" },
              shows: ["0 příjemců · 1 transakce\nCelkem · 3 ZARN\nSíťový poplatek ·  ZARN"],
              singleSummary: false },
            { tag: "one part", review: { id: id, recipient: address, partCount: 1 }, parts: "" },
            { tag: "three parts", review: { id: id, recipient: address, partCount: 3 },
              parts: "Platba se odešle jako 3 transakcí. Částka i poplatek výše jsou součtem všech částí." },
            { tag: "three parts, second relayed",
              review: { id: id, recipient: address, partCount: 3, partNumber: 2, committed: true },
              parts: "Odesílám část 2 z 3.", buttons: ["Zopakovat předání této platby", "Ověřit stav platby"],
              hides: ["Upravit platbu", "Potvrdit a odeslat"] },
            { tag: "committed without part number",
              review: { id: id, recipient: address, partCount: 2, committed: true }, parts: "Odesílám část 1 z 2." },
            { tag: "genesis", review: { id: id, kind: "genesis-migration", recipient: address },
              shows: ["Genesis: převod na vlastní adresu, nikoliv příjemci původní platby. Po potvrzení a odemčení nových výstupů znovu připrav původní platbu."],
              buttons: ["Potvrdit převod Genesis na vlastní adresu", "Upravit platbu"] },
            { tag: "genesis committed", review: { id: id, kind: "genesis-migration", recipient: address, committed: true },
              buttons: ["Ověřit převod Genesis v síti"], hides: ["Zopakovat předání této platby", "Upravit platbu"] }
        ]
    }

    function test_reviewFields(data) {
        const page = sendPage({ review: data.review, transferId: "old-tx", altarReceipt: "svíce",
                                genesisFounder: true })
        for (const text of data.shows || [])
            verify(shownText(page, text), "shows " + JSON.stringify(text))
        for (const text of data.hidesText || [])
            verify(!shownText(page, text), "hides " + JSON.stringify(text))
        for (const text of data.buttons || [])
            verify(shownButton(page, text), "button " + text)
        for (const text of data.hides || [])
            verify(!shownButton(page, text), "no button " + text)
        compare(shown(byName(page, "reviewSummary"), page), data.singleSummary !== false)
        compare(shown(byName(page, "reviewBatchSummary"), page), data.review.kind === "batch")
        if (data.parts !== undefined) {
            const parts = byName(page, "reviewParts")
            compare(shown(parts, page), data.parts !== "")
            if (data.parts !== "")
                compare(parts.text, data.parts)
        }

        // Of the form only the balance is left; the lines of the last
        // payment wait until the review ends.
        for (const name of ["sendRecipient", "sendAmount", "sendVariableSymbol", "sendPaymentMessage",
                            "batchRecipients", "sendModeSwitch", "openRecipientContacts", "recordPaymentVoice",
                            "lastTransfer"])
            verify(!shown(byName(page, name), page), name + " hidden")
        for (const text of ["Zpět k Oltáři", "Připravit převod Genesis", "Zkontrolovat platbu"])
            verify(!shownButton(page, text), text + " hidden")
    }

    function test_confirmSendsOnce() {
        const page = sendPage({ review: { id: "ab".repeat(32), recipient: address, amount: "1,5", fee: "0,1" } })
        const confirm = button(page, "Potvrdit a odeslat")
        mouseClick(confirm)
        compare(fakes.calls(), ["nativeWallet.send"])

        // The core is busy relaying: a second press does nothing.
        fakes.set("nativeWallet", "busy", true)
        verify(!confirm.enabled)
        mouseClick(confirm)
        compare(callsOf("nativeWallet.send"), 1)
        verify(!button(page, "Upravit platbu").enabled)
    }

    function test_cancelAndCopy() {
        const id = "cd".repeat(32)
        const page = sendPage({ review: { id: id, recipient: address } })
        byName(page, "sendRecipient").text = address
        press(button(page, "Zkopírovat ID transakce"))
        compare(fakes.argumentsOf("nativeWallet.copyTransactionId"), [id])
        press(button(page, "Upravit platbu"))
        compare(fakes.calls(), ["nativeWallet.copyTransactionId", "nativeWallet.cancelReview"])

        // The core drops the review: the filled form shows again.
        fakes.set("nativeWallet", "review", {})
        verify(shown(byName(page, "sendRecipient"), page))
        compare(byName(page, "sendRecipient").text, address)
    }

    function test_committedPaymentCheck() {
        const page = sendPage({ review: { id: "ab".repeat(32), recipient: address, committed: true } })
        press(button(page, "Ověřit stav platby"))
        press(button(page, "Zopakovat předání této platby"))
        compare(fakes.calls(), ["nativeWallet.checkPendingPayment", "nativeWallet.send"])
    }

    function test_afterTheReview_data() {
        return [
            { tag: "altar payment", set: { altarReceipt: "svíce", transferId: "new-tx" }, altar: true },
            { tag: "plain payment", set: { transferId: "new-tx" }, altar: false }
        ]
    }

    function test_afterTheReview(data) {
        const page = sendPage({ review: { id: "ab".repeat(32), recipient: address } })
        const altarSpy = createTemporaryObject(signalSpy, this, { target: page, signalName: "returnToAltar" })
        for (const key in data.set)
            fakes.set("nativeWallet", key, data.set[key])
        verify(!shownButton(page, "Zpět k Oltáři"))
        fakes.set("nativeWallet", "review", {})
        const last = byName(page, "lastTransfer")
        verify(shown(last, page))
        compare(last.text, "ID poslední odeslané transakce\nnew-tx")
        compare(!!shownButton(page, "Zpět k Oltáři"), data.altar)
        if (data.altar) {
            press(button(page, "Zpět k Oltáři"))
            compare(altarSpy.count, 1)
        }
    }

    function test_genesisButton_data() {
        return [
            { tag: "single mode", batch: false, review: {}, shown: true },
            { tag: "batch mode", batch: true, review: {}, shown: true },
            { tag: "payment prepared", batch: false, review: { id: "ab".repeat(32) }, shown: false }
        ]
    }

    function test_genesisButton(data) {
        const page = sendPage({ genesisFounder: true, review: data.review })
        page.batchMode = data.batch
        const genesis = shownButton(page, "Připravit převod Genesis")
        compare(!!genesis, data.shown)
        if (genesis) {
            press(genesis)
            compare(fakes.calls(), ["nativeWallet.prepareGenesisMigration"])
        }
    }

    Component {
        id: signalSpy

        SignalSpy {}
    }

    readonly property var contactBook: [
        { index: 0, name: "babička", address: address },
        { index: 3, name: "Kovář Novák", address: otherAddress }
    ]

    function openContacts(page) {
        press(byName(page, "openRecipientContacts"))
        verify(page.showContacts)
        return byName(page, "recipientContactsList")
    }

    function test_contactSearch_data() {
        return [
            { tag: "blank search", contacts: contactBook, search: "  ", rows: ["babička", "Kovář Novák"], none: false },
            { tag: "capitals find small letters", contacts: contactBook, search: "BABIČ", rows: ["babička"], none: false },
            { tag: "inside the address", contacts: contactBook, search: "RsTuVw", rows: ["Kovář Novák"], none: false },
            { tag: "nothing matches", contacts: contactBook, search: "zzz", rows: [], none: true },
            { tag: "empty book", contacts: [], search: "", rows: [], none: false }
        ]
    }

    function test_contactSearch(data) {
        const page = sendPage({ contacts: data.contacts })
        const list = openContacts(page)
        compare(fakes.calls(), ["nativeWallet.loadContacts"])
        byName(page, "recipientContactsSearch").text = data.search
        compare(list.count, data.rows.length)
        compare(list.model.map(contact => contact.name), data.rows)
        compare(!!shownText(page, "Žádný odpovídající kontakt."), data.none)
        if (data.rows.length === 0)
            tryCompare(list, "height", 0)
        else
            tryVerify(() => list.height >= 72 && list.height <= 276, 1000, "height " + list.height)
    }

    function test_choosingAContactFillsTheRecipient() {
        const page = sendPage({ contacts: contactBook })
        const list = openContacts(page)
        byName(page, "recipientContactsSearch").text = "novák"
        const row = find(list, item => item.objectName === "chooseRecipientContact" && shown(item, page))
        press(row)
        compare(byName(page, "sendRecipient").text, otherAddress)
        verify(!page.showContacts, "the address book closes")
    }

    // A contact chosen from the address book is named beside its address,
    // in the form and in the review; an address typed by hand, or changed
    // after the choice, has no name.
    function test_chosenContactIsNamed() {
        const page = sendPage({ contacts: contactBook })
        const named = byName(page, "recipientContact")
        const list = openContacts(page)
        byName(page, "recipientContactsSearch").text = "novák"
        press(find(list, item => item.objectName === "chooseRecipientContact" && shown(item, page)))
        verify(shown(named, page))
        compare(named.text, "Kontakt z adresáře: Kovář Novák")
        compare(named.textFormat, Text.PlainText)

        byName(page, "sendRecipient").text = otherAddress + "x"
        verify(!shown(named, page), "another address")
        byName(page, "sendRecipient").text = " " + otherAddress
        verify(shown(named, page), "the address as the payment takes it")

        fakes.set("nativeWallet", "review", { id: "ab".repeat(32), recipient: otherAddress, amount: "1",
                                              fee: "0,1" })
        compare(byName(page, "reviewSummary").text,
                "Příjemce · Kovář Novák\n" + otherAddress + "\n\nČástka · 1 ZARN\nSíťový poplatek · 0,1 ZARN")
        fakes.set("nativeWallet", "contacts", [])
        compare(byName(page, "reviewSummary").text,
                "Příjemce\n" + otherAddress + "\n\nČástka · 1 ZARN\nSíťový poplatek · 0,1 ZARN")
    }

    function contactMenu(page, name) {
        const test = item => item.objectName === "recipientContactOptions"
                   && item.Accessible.name === "Možnosti kontaktu " + name
        // The list makes its rows when it lays itself out.
        tryVerify(() => find(page, test), 1000, "the options of " + name)
        const options = find(page, test)
        for (let i = 0; i < options.resources.length; ++i)
            if (options.resources[i].itemAt !== undefined)
                return { button: options, menu: options.resources[i] }
        fail("the options have a menu")
    }

    function test_editAndSaveAContact() {
        const page = sendPage({ contacts: contactBook })
        openContacts(page)
        const { menu } = contactMenu(page, "Kovář Novák")
        compare(menu.itemAt(0).text, "Upravit")
        menu.itemAt(0).triggered()
        verify(page.editContact)
        compare(page.contactIndex, 3)
        compare(byName(page, "recipientContactName").text, "Kovář Novák")
        compare(byName(page, "recipientContactAddress").text, otherAddress)

        byName(page, "recipientContactName").text = "Kovář Josef Novák"
        press(button(page, "Uložit kontakt"))
        compare(fakes.argumentsOf("nativeWallet.saveContact"), ["Kovář Josef Novák", otherAddress, 3])

        press(button(page, "Zavřít úpravu kontaktu"))
        verify(!page.editContact)
        compare(byName(page, "recipientContactName").text, "Kovář Josef Novák", "closing keeps the typed text")
    }

    function test_addKnownAddress_data() {
        return [
            { tag: "empty recipient", recipient: "" },
            { tag: "typed recipient, blanks kept", recipient: "  " + address + " " }
        ]
    }

    function test_addKnownAddress(data) {
        const page = sendPage()
        page.contactIndex = 3
        byName(page, "sendRecipient").text = data.recipient
        openContacts(page)
        byName(page, "recipientContactName").text = "zbylé"
        press(button(page, "Přidat známou adresu"))
        verify(page.editContact)
        compare(page.contactIndex, -1)
        compare(byName(page, "recipientContactName").text, "")
        compare(byName(page, "recipientContactAddress").text, data.recipient)
        press(button(page, "Uložit kontakt"))
        compare(fakes.argumentsOf("nativeWallet.saveContact"), ["", data.recipient, -1])
    }

    function test_deleteAContact() {
        const page = sendPage({ contacts: contactBook })
        openContacts(page)
        contactMenu(page, "babička").menu.itemAt(1).triggered()
        const dialog = page.removeContact
        tryCompare(dialog, "opened", true)
        compare(dialog.index, 0)
        compare(dialog.address, address)
        dialog.accept()
        compare(fakes.argumentsOf("nativeWallet.deleteContact"), [0, address])
    }

    function test_unstoredChangeLocksTheBook() {
        const page = sendPage({ contacts: contactBook, contactsSavePending: true,
                                contactsStatus: "Adresář se nepodařilo uložit." })
        openContacts(page)
        page.editContact = true
        verify(shownText(page, "Adresář se nepodařilo uložit."))
        verify(!button(page, "Přidat známou adresu").enabled)
        verify(!button(page, "Uložit kontakt").enabled)
        verify(!byName(page, "recipientContactName").enabled)
        verify(!byName(page, "recipientContactAddress").enabled)
        verify(!contactMenu(page, "babička").button.enabled)
        press(button(page, "Zopakovat uložení adresáře"))
        compare(fakes.calls(), ["nativeWallet.loadContacts", "nativeWallet.retryContactsStore"])

        fakes.set("nativeWallet", "contactsSavePending", false)
        verify(!shownButton(page, "Zopakovat uložení adresáře"))
        verify(button(page, "Přidat známou adresu").enabled)
        verify(contactMenu(page, "babička").button.enabled)
    }

    // After "Potvrdit a odeslat" the review goes and the emptied form comes
    // back: the outcome stands at the chapter's top, scrolled into view,
    // once, until the user types the next payment.
    function test_outcomeShownWhereTheUserLooks() {
        const page = sendPage({ review: { id: "ab".repeat(32), recipient: address, amount: "1,5", fee: "0,01" } })
        let scroll = page
        while (scroll && scroll.objectName !== "pageScroll")
            scroll = scroll.parent
        verify(scroll, "the page scrolls in the paper")
        const outcome = byName(page, "sendOutcome")
        verify(!shown(outcome, page))
        scroll.contentY = Math.max(0, scroll.contentHeight - scroll.height)
        const status = "Transakce předána uzlu. Čeká na potvrzení v bloku."
        fakes.set("nativeWallet", "status", status)
        fakes.set("nativeWallet", "transferId", "new-tx")
        fakes.set("nativeWallet", "review", {})
        verify(shown(outcome, page))
        compare(outcome.text, status)
        compare(scroll.contentY, scroll.originY)
        const top = outcome.mapToItem(scroll, 0, 0).y
        verify(top >= 0 && top + outcome.height <= scroll.height, "the outcome is in view: " + top)
        compare(all(page, item => item.text === status && shown(item, page)).length, 1, "shown once")
        verify(shown(byName(page, "lastTransfer"), page))

        fakes.clearCalls()
        byName(page, "sendAmount").text = "2"
        verify(outcome.opacity === 0 && outcome.Accessible.ignored, "typing the next payment ends it")
        verify(!shown(byName(page, "walletStatusLine"), page), "nor does the status line keep it")
        compare(fakes.calls(), ["nativeWallet.dismissStatus"])
        byName(page, "sendRecipient").text = address
        compare(fakes.calls(), ["nativeWallet.dismissStatus"], "once")
    }

    // A look at the settings (a chapter outside the wallet page, which the
    // window destroys) keeps the half-typed payment; a wallet locked or
    // another wallet open meanwhile does not get it.
    function test_formOutlivesAnotherChapter_data() {
        return [
            { tag: "settings", between: {}, kept: true },
            { tag: "locked meanwhile", between: { open: false }, kept: false },
            { tag: "another wallet", between: { address: otherAddress }, kept: false }
        ]
    }

    function test_formOutlivesAnotherChapter(data) {
        for (const key in openWallet)
            fakes.set("nativeWallet", key, openWallet[key])
        fakes.set("nativeWallet", "address", address)
        const book = createBook()
        openNow(book)
        book.turnTo(1)
        let page = pageItem(book)
        byName(page, "sendRecipient").text = otherAddress
        byName(page, "sendAmount").text = "1,5"
        byName(page, "sendVariableSymbol").text = "42"
        book.turnTo(7)
        compare(typeOf(pageItem(book)), "SettingsPage")
        for (const key in data.between)
            fakes.set("nativeWallet", key, data.between[key])
        book.turnTo(1)
        page = pageItem(book)
        compare(byName(page, "sendRecipient").text, data.kept ? otherAddress : "")
        compare(byName(page, "sendAmount").text, data.kept ? "1,5" : "")
        compare(byName(page, "sendVariableSymbol").text, data.kept ? "42" : "")
        fakes.set("nativeWallet", "address", "")
    }
}
