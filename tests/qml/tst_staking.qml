import QtQuick
import QtTest

// The staking chapter against the fakes: how far activation is, loading
// the deposits, the deposit form with its terms, the stakes and their
// withdrawals, the review of a staking payment, a payment of another kind
// in the way, and the pointer in the send chapter.
BookTestCase {
    name: "Staking"

    readonly property string deposit: "ab".repeat(32)
    readonly property string other: "cd".repeat(32)
    // The wallet at the tip of a network past the activation height.
    readonly property var ready: ({ open: true, networkBlocks: 10001, scannedBlocks: 10001, syncReady: true,
                                    stakingReady: true })

    function stakingPage(state, chapter) {
        for (const key in state || {})
            fakes.set("nativeWallet", key, state[key])
        const book = createBook()
        openNow(book)
        book.turnTo(chapter === undefined ? 8 : chapter)
        const page = pageItem(book)
        compare(typeOf(page), "NativePage")
        const chapterItem = find(page, item => typeOf(item) === "StakingPage")
        verify(chapterItem, "the staking chapter exists")
        fakes.clearCalls()
        return { book: book, page: page, staking: chapterItem }
    }

    function all(root, test, into) {
        const found = into || []
        if (test(root))
            found.push(root)
        for (let i = 0; i < root.children.length; ++i)
            all(root.children[i], test, found)
        return found
    }

    function find(root, test) {
        return all(root, test)[0] || null
    }

    function shown(item, root) {
        for (let at = item; at && at !== root.parent; at = at.parent)
            if (!at.visible)
                return false
        return true
    }

    function byName(root, name) {
        const found = find(root, item => item.objectName === name)
        verify(found, name + " exists")
        return found
    }

    function shownButtons(root) {
        return all(root, item => typeOf(item) === "BookButton" && shown(item, root))
    }

    function button(root, text) {
        const found = shownButtons(root).find(item => item.text === text)
        verify(found, "a shown button '" + text + "'")
        return found
    }

    // The chapter's own lines: not the labels inside its buttons, fields
    // and list.
    function shownTexts(root) {
        const inControl = item => {
            for (let at = item; at && at !== root; at = at.parent)
                if (at.background !== undefined)
                    return true
            return false
        }
        return all(root, item => typeof item.text === "string" && item.text !== "" && !inControl(item)
                   && shown(item, root))
            .map(item => item.text)
    }

    function press(item) {
        verify(item.visible && item.enabled, item.text + " can be pressed")
        item.clicked()
    }

    function test_state_data() {
        return [
            { tag: "no wallet open", state: {}, text: "Výška hlavní sítě zatím není dostupná.", load: false,
              deposits: false },
            { tag: "network far below", state: { open: true, networkBlocks: 5000, scannedBlocks: 5000 },
              text: "Do aktivace zbývá bloků 5001.", load: false, deposits: false },
            { tag: "top block 9999", state: { open: true, networkBlocks: 10000, scannedBlocks: 10000 },
              text: "Do aktivace zbývá bloků 1.", load: false, deposits: false },
            { tag: "wallet behind", state: { open: true, networkBlocks: 10001, scannedBlocks: 10000 },
              text: "Počkej na dosynchronizování peněženky.", load: false, deposits: false },
            { tag: "at the tip, not loaded", state: { open: true, networkBlocks: 10001, scannedBlocks: 10001 },
              text: "Načti vklady a ověř dostupnost stakingu.", load: true, deposits: false },
            { tag: "at the tip, busy", state: { open: true, networkBlocks: 10001, scannedBlocks: 10001, busy: true },
              text: "Načti vklady a ověř dostupnost stakingu.", load: false, deposits: false },
            { tag: "active", state: ready, text: "Staking je aktivní.", load: true, deposits: true },
            { tag: "active, then behind", state: Object.assign({}, ready, { networkBlocks: 10002 }),
              text: "Počkej na dosynchronizování peněženky.", load: false, deposits: true }
        ]
    }

    function test_state(data) {
        const { staking } = stakingPage(data.state)
        verify(shown(staking, staking))
        const activation = byName(staking, "stakingActivation")
        compare(activation.text, "Aktivace stakingu od bloku 10000")
        compare(byName(staking, "stakingState").text, data.text)
        const load = button(staking, "Načíst moje vklady")
        compare(load.enabled, data.load)
        compare(shown(byName(staking, "stakingDeposits"), staking), data.deposits)
        compare(shown(byName(staking, "stakingReview"), staking), false)
        if (!data.deposits)
            compare(shownTexts(staking), ["Aktivace stakingu od bloku 10000", data.text])
        if (data.load) {
            press(load)
            compare(fakes.calls(), ["nativeWallet.loadStakes"])
        }
    }

    function test_terms() {
        const { staking } = stakingPage(ready)
        const term = byName(staking, "stakeTerm")
        compare(term.model, [10, 30, 90, 180, 365])
        compare(term.currentIndex, 1)
        compare(term.displayText, "Doba vkladu · 30 dní")
        compare(term.Accessible.name, "Doba vkladu")
        term.currentIndex = 4
        compare(term.displayText, "Doba vkladu · 365 dní")
    }

    function test_prepareStake_data() {
        return [
            { tag: "30 days", index: 1, amount: "12,5", days: 30 },
            { tag: "10 days, as typed", index: 0, amount: " 1 000.5 ", days: 10 },
            { tag: "365 days", index: 4, amount: "0", days: 365 }
        ]
    }

    function test_prepareStake(data) {
        const { staking } = stakingPage(ready)
        const amount = byName(staking, "stakeAmount")
        compare(amount.placeholderText, "Částka v ZARN")
        compare(amount.Accessible.name, "Částka v ZARN")
        verify(amount.inputMethodHints & Qt.ImhFormattedNumbersOnly)
        amount.text = data.amount
        byName(staking, "stakeTerm").currentIndex = data.index
        press(button(staking, "Zkontrolovat vklad"))
        compare(fakes.calls(), ["nativeWallet.prepareStake"])
        compare(fakes.argumentsOf("nativeWallet.prepareStake"), [data.amount, data.days])
    }

    function test_canPrepare_data() {
        return [
            { tag: "ready", state: {}, enabled: true },
            { tag: "busy", state: { busy: true }, enabled: false },
            { tag: "wallet behind", state: { scannedBlocks: 10000 }, enabled: false }
        ]
    }

    function test_canPrepare(data) {
        fakes.set("nativeWallet", "stakes", [{ id: deposit, output: 0, amount: "1,5", days: 30, withdrawal: "" }])
        const { staking } = stakingPage(Object.assign({}, ready, data.state))
        compare(button(staking, "Zkontrolovat vklad").enabled, data.enabled)
        compare(button(staking, "Zkontrolovat výběr").enabled, data.enabled)
    }

    function test_stakes() {
        const { staking } = stakingPage(ready)
        const deposits = byName(staking, "stakingDeposits")
        verify(shownTexts(deposits).includes("Zatím nemáš žádný vklad."))
        fakes.set("nativeWallet", "stakes", [
            { id: deposit, output: 1, amount: "150", days: 90, withdrawal: "" },
            { id: other, output: 0, amount: "2,25", days: 10, withdrawal: "ef".repeat(32) }
        ])
        compare(shownTexts(deposits), ["Nový vklad", "Moje vklady",
                                       "150 ZARN · 90 dní", deposit, "2,25 ZARN · 10 dní", other, "Vybráno"])
        const ids = all(deposits, item => item.text === deposit || item.text === other)
        for (const id of ids) {
            compare(id.wrapMode, Text.WrapAnywhere)
            compare(id.font.pixelSize, 12)
            compare(id.textFormat, Text.PlainText)
        }
        const withdrawals = shownButtons(deposits).filter(item => item.text === "Zkontrolovat výběr")
        compare(withdrawals.length, 1, "no withdrawal of a withdrawn stake")
        press(withdrawals[0])
        compare(fakes.calls(), ["nativeWallet.prepareWithdrawal"])
        compare(fakes.argumentsOf("nativeWallet.prepareWithdrawal"), [deposit, 1])
    }

    function test_review_data() {
        const stake = { id: "tx", kind: "stake", amount: "12,5", days: 90, fee: "0,0002" }
        const unstake = { id: "tx", kind: "unstake", amount: "150", fee: "0,0001" }
        return [
            { tag: "deposit", review: stake, state: {},
              texts: ["Vklad · 12,5 ZARN na 90 dní", "Síťový poplatek · 0,0002 ZARN"],
              confirm: "Potvrdit a odeslat", confirmEnabled: true, cancelEnabled: true },
            { tag: "withdrawal", review: unstake, state: {},
              texts: ["Výběr vkladu · jistina 150 ZARN", "Síťový poplatek · 0,0001 ZARN",
                      "Při výběru před koncem sjednané doby se odměna nevyplatí."],
              confirm: "Potvrdit a odeslat", confirmEnabled: true, cancelEnabled: true },
            { tag: "deposit, fields missing", review: { id: "tx", kind: "stake" }, state: {},
              texts: ["Vklad ·  ZARN na 0 dní", "Síťový poplatek ·  ZARN"],
              confirm: "Potvrdit a odeslat", confirmEnabled: true, cancelEnabled: true },
            { tag: "wallet behind", review: stake, state: { scannedBlocks: 10000 },
              texts: ["Vklad · 12,5 ZARN na 90 dní", "Síťový poplatek · 0,0002 ZARN"],
              confirm: "Potvrdit a odeslat", confirmEnabled: false, cancelEnabled: true },
            { tag: "committed, wallet behind", review: Object.assign({ committed: true }, stake),
              state: { scannedBlocks: 10000 },
              texts: ["Vklad · 12,5 ZARN na 90 dní", "Síťový poplatek · 0,0002 ZARN"],
              confirm: "Zopakovat předání transakce", confirmEnabled: true, cancelEnabled: false },
            { tag: "busy", review: stake, state: { busy: true },
              texts: ["Vklad · 12,5 ZARN na 90 dní", "Síťový poplatek · 0,0002 ZARN"],
              confirm: "Potvrdit a odeslat", confirmEnabled: false, cancelEnabled: false }
        ]
    }

    function test_review(data) {
        const { staking } = stakingPage(Object.assign({}, ready, data.state, { review: data.review }))
        verify(!shown(byName(staking, "stakingDeposits"), staking), "no deposit form over a pending payment")
        verify(!shownTexts(staking).includes("Nejprve dokonči rozpracovanou platbu v kapitole Odeslat."))
        const review = byName(staking, "stakingReview")
        verify(shown(review, staking))
        compare(shownTexts(review), data.texts)
        compare(shownButtons(review).map(item => item.text), [data.confirm, "Zrušit"])
        const confirm = button(review, data.confirm)
        const cancel = button(review, "Zrušit")
        compare(confirm.enabled, data.confirmEnabled)
        compare(cancel.enabled, data.cancelEnabled)
        if (confirm.enabled) {
            press(confirm)
            compare(fakes.calls(), ["nativeWallet.send"])
        }
        fakes.clearCalls()
        if (cancel.enabled) {
            press(cancel)
            compare(fakes.calls(), ["nativeWallet.cancelReview"])
        }
    }

    // Only a staking payment pending shows the review here; another kind
    // shows only the note, and the send chapter points here for a staking
    // one.
    function test_pendingPayment_data() {
        return [
            { tag: "ordinary payment", kind: "", note: true, review: false, pointer: false },
            { tag: "batch", kind: "batch", note: true, review: false, pointer: false },
            { tag: "deposit", kind: "stake", note: false, review: true, pointer: true },
            { tag: "withdrawal", kind: "unstake", note: false, review: true, pointer: true }
        ]
    }

    function test_pendingPayment(data) {
        const review = { id: "tx", kind: data.kind, amount: "1", fee: "0,1", recipient: "4" + "a".repeat(94) }
        const { book, page, staking } = stakingPage(Object.assign({}, ready, { review: review }))
        compare(shownTexts(staking).includes("Nejprve dokonči rozpracovanou platbu v kapitole Odeslat."), data.note)
        compare(shown(byName(staking, "stakingReview"), staking), data.review)
        verify(!shown(byName(staking, "stakingDeposits"), staking))
        compare(button(staking, "Načíst moje vklady").enabled, true)

        book.turnTo(1)
        const pointer = byName(page, "stakingPointer")
        compare(shown(pointer, page), data.pointer)
        compare(pointer.text, "Rozpracovanou stakingovou transakci najdeš v kapitole Staking.")
        const send = find(page, item => typeOf(item) === "SendChapter")
        compare(shown(send, page), !data.pointer)
    }

    function test_lockedWalletShowsNoPointer() {
        const { page } = stakingPage({ open: false, review: { id: "tx", kind: "stake" } }, 1)
        verify(!shown(byName(page, "stakingPointer"), page))
    }

    // The typed amount and the chosen term outlive a change of chapter.
    function test_formSurvivesAChapterChange() {
        const { book, staking } = stakingPage(ready)
        byName(staking, "stakeAmount").text = "7"
        byName(staking, "stakeTerm").currentIndex = 3
        book.turnTo(2)
        book.turnTo(8)
        compare(byName(staking, "stakeAmount").text, "7")
        compare(byName(staking, "stakeTerm").currentIndex, 3)
    }

    // The term list keeps its choice when the language changes.
    function test_termsFollowTheLanguage() {
        const { staking } = stakingPage(ready)
        const term = byName(staking, "stakeTerm")
        term.currentIndex = 2
        preferences.language = "en"
        compare(term.currentIndex, 2)
        compare(term.currentValue, 90)
        preferences.language = "cs"
        compare(term.displayText, "Doba vkladu · 90 dní")
    }

    // A deposit that has left is confirmed beside the form, and its amount
    // is gone so that a second click does not send it again.
    function test_depositSentIsConfirmed() {
        const { staking } = stakingPage(ready)
        const amount = byName(staking, "stakeAmount")
        amount.text = "50"
        fakes.set("nativeWallet", "review", { id: deposit, kind: "stake", amount: "50", days: 30, fee: "0,01" })
        fakes.set("nativeWallet", "transferId", deposit)
        fakes.set("nativeWallet", "review", {})
        compare(amount.text, "")
        const sent = byName(staking, "stakeSent")
        verify(shown(sent, staking))
        verify(sent.text.indexOf(deposit) >= 0, sent.text)
        amount.text = "5"
        verify(!shown(sent, staking), "typing the next deposit ends the notice")
    }

    // A payment of another kind leaving does not touch the deposit form.
    function test_otherPaymentKeepsTheDepositForm() {
        const { staking } = stakingPage(ready)
        const amount = byName(staking, "stakeAmount")
        amount.text = "50"
        fakes.set("nativeWallet", "review", { id: other, recipient: "4abc", amount: "1" })
        fakes.set("nativeWallet", "review", {})
        fakes.set("nativeWallet", "transferId", other)
        compare(amount.text, "50")
        verify(!shown(byName(staking, "stakeSent"), staking))
    }
}
