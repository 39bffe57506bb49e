import QtQuick
import QtTest

// The history chapter against the fakes: the buttons, search and filter
// over a generated history of 65 rows, paging by thirty, the counts, every
// kind of row and its details.
BookTestCase {
    name: "History"

    readonly property string own: "4" + "AbCdEfGhJk".repeat(9) + "Zy34"
    readonly property string payee: "4" + "MnPqRsTuVw".repeat(9) + "Xa98"
    readonly property string third: "8" + "QrStUvWxYz".repeat(9) + "Bc12"
    // An address made for one payment to a contact saved under `third`.
    readonly property string madeForPayment: "4" + "HgFeDcBaKj".repeat(10) + "Qp321"

    // The shown rows the wallet core tells to read their row anew.
    SignalSpy {
        id: rowChanges

        signalName: "dataChanged"
    }

    function txid(n) {
        const hex = n.toString(16)
        return "0".repeat(64 - hex.length) + hex
    }

    // Newest first. Every third row (0, 3, ... 63) is incoming, the rest
    // outgoing; rows 7, 17, ... 57 failed (27 and 57 incoming); rows 5, 13,
    // ... 61 wait in the pool (21 and 45 incoming, 37 also failed); row 64
    // is the genesis row. So: 22 incoming, 42 outgoing, 13 pending or
    // failed, 65 in all.
    function generated() {
        const rows = []
        for (let i = 0; i < 64; ++i) {
            const incoming = i % 3 === 0
            const failed = i % 10 === 7
            const pending = i % 8 === 5
            rows.push({
                id: txid(1000 + i),
                kind: failed ? "Platba selhala" : pending ? "Čeká na potvrzení" : incoming ? "Příjem" : "Odesláno",
                category: incoming ? "in" : "out",
                amount: (i + 1) + ",5",
                timestamp: 1700000000 - i * 3600,
                height: pending ? -1 : 5000 - i,
                confirmations: pending ? 0 : 10 + i,
                incoming: incoming,
                failed: failed,
                mining: false,
                sourceAddress: incoming ? "" : own,
                accountAddress: own,
                destinations: incoming ? [{ address: own, amount: (i + 1) + ",5" }]
                            : i === 20 ? [{ address: madeForPayment, amount: "21,5", contactName: "Jana Nováková",
                                            contactAddress: third }]
                                       : [{ address: payee, amount: (i + 1) + ",5" }],
                fee: incoming ? "" : "0,0001",
                note: i === 40 ? "Nájem za Říjen" : "",
                variableSymbol: i === 12 ? "20240917" : ""
            })
        }
        rows.push({ id: txid(1), kind: "Genesis", category: "genesis", amount: "1 000", timestamp: 1600000000,
                    height: 0, confirmations: 9000, incoming: false, failed: false })
        return rows
    }

    function historyPage(state) {
        const merged = Object.assign({ open: true, syncReady: true, history: generated() }, state || {})
        for (const key in merged)
            fakes.set("nativeWallet", key, merged[key])
        const book = createBook()
        openNow(book)
        book.turnTo(3)
        const page = pageItem(book)
        compare(typeOf(page), "NativePage")
        // The rows take their places as the page is drawn, as they have by
        // the time anything can change the history.
        waitForRendering(book.contentItem)
        fakes.clearCalls()
        return { book: book, page: page }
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

    function rows(page) {
        return all(page, item => typeOf(item) === "HistoryRow" && shown(item, page))
    }

    // A row as the user reads it: scrolled into view. Rows far from what
    // the page shows keep what they showed until they come near.
    function seen(book, item) {
        inView(book, item)
        return item
    }

    function shownButton(root, page, text) {
        return find(root, item => typeOf(item) === "BookButton" && item.text === text && shown(item, page))
    }

    function button(root, page, text) {
        const found = shownButton(root, page, text)
        verify(found, "a shown button '" + text + "'")
        return found
    }

    function shownTexts(root, page) {
        return all(root, item => typeOf(item) !== "BookButton" && item.text !== undefined && shown(item, page)
                   && typeof item.text === "string").map(item => item.text)
    }

    function press(item) {
        verify(item.visible && item.enabled, item.text + " can be pressed")
        item.clicked()
    }

    function count(page) {
        return byName(page, "historyCount").text
    }

    function test_paging() {
        const { page } = historyPage()
        compare(page.historyLimit, 30)
        compare(rows(page).length, 30)
        compare(count(page), "Záznamů: 65 z 65")
        compare(rows(page)[0].row.id, txid(1000), "newest first")
        const more = byName(page, "historyMore")
        compare(more.text, "Zobrazit dalších 30 plateb")
        press(more)
        compare(rows(page).length, 60)
        press(more)
        compare(rows(page).length, 65)
        verify(!more.visible)
        compare(count(page), "Záznamů: 65 z 65")

        // A search or a filter starts again at thirty.
        page.historyLimit = 90
        byName(page, "historySearch").text = "0"
        compare(page.historyLimit, 30)
        page.historyLimit = 90
        byName(page, "historyFilter").currentIndex = 2
        compare(page.historyLimit, 30)
        compare(rows(page).length, 30)
        compare(count(page), "Záznamů: 42 z 65")
    }

    function test_filter_data() {
        return [
            { tag: "all", index: 0, text: "Všechny platby", matches: 65, shown: 30, more: true },
            { tag: "incoming", index: 1, text: "Příchozí", matches: 22, shown: 22, more: false },
            { tag: "outgoing, no genesis", index: 2, text: "Odchozí", matches: 42, shown: 30, more: true },
            { tag: "pending and failed", index: 3, text: "Čekající a neúspěšné", matches: 13, shown: 13, more: false }
        ]
    }

    function test_filter(data) {
        const { book, page } = historyPage()
        const filter = byName(page, "historyFilter")
        compare(filter.count, 4)
        filter.currentIndex = data.index
        compare(filter.displayText, data.text)
        compare(page.filteredHistory.matches, data.matches)
        compare(count(page), "Záznamů: " + data.matches + " z 65")
        compare(rows(page).length, data.shown)
        compare(byName(page, "historyMore").visible, data.more)
        for (const row of rows(page).map(item => seen(book, item).row)) {
            if (data.index === 1)
                verify(row.incoming, row.id)
            if (data.index === 2)
                verify(!row.incoming && row.category !== "genesis", row.id)
            if (data.index === 3)
                verify(row.height < 0 || row.failed, row.id)
        }
    }

    function test_search_data() {
        return [
            { tag: "an id fragment", text: txid(1033).slice(-6), filter: 0, ids: [txid(1033)] },
            { tag: "an amount", text: "34,5", filter: 0, ids: [txid(1033)] },
            { tag: "a note, any case, blanks around", text: "  říjEN ", filter: 0, ids: [txid(1040)] },
            { tag: "a variable symbol", text: "20240917", filter: 0, ids: [txid(1012)] },
            { tag: "a recipient's address, with the filter", text: payee.slice(20, 40), filter: 1, ids: [] },
            { tag: "the account address", text: own.slice(-12), filter: 3,
              ids: [5, 7, 13, 17, 21, 27, 29, 37, 45, 47, 53, 57, 61].map(i => txid(1000 + i)) },
            { tag: "a contact's name", text: "nováková", filter: 2, ids: [txid(1020)] },
            { tag: "a contact's saved address", text: third.slice(30, 50), filter: 0, ids: [txid(1020)] },
            { tag: "the address made for the payment", text: madeForPayment.slice(-15), filter: 0,
              ids: [txid(1020)] },
            { tag: "nothing matches", text: "zzzz", filter: 0, ids: [] }
        ]
    }

    function test_search(data) {
        const { book, page } = historyPage()
        byName(page, "historyFilter").currentIndex = data.filter
        const search = byName(page, "historySearch")
        compare(search.placeholderText, "Hledat adresu, TXID, částku nebo poznámku")
        compare(search.Accessible.name, search.placeholderText)
        search.text = data.text
        compare(rows(page).map(item => seen(book, item).row.id), data.ids)
        compare(count(page), "Záznamů: " + data.ids.length + " z 65")
        const none = find(page, item => item.text === "Žádná odpovídající platba.")
        compare(shown(none, page), data.ids.length === 0)
    }

    function test_emptyHistory() {
        const { page } = historyPage({ history: [] })
        const empty = find(page, item => item.text === "Kniha zatím neobsahuje žádnou platbu.")
        verify(shown(empty, page))
        verify(!shown(find(page, item => item.text === "Žádná odpovídající platba."), page))
        compare(count(page), "Záznamů: 0 z 0")
        fakes.set("nativeWallet", "busy", true)
        verify(!shown(empty, page), "not while the wallet core works")
    }

    function test_buttonsAndWarning() {
        const { page } = historyPage()
        const warning = byName(page, "historyReceiptWarning")
        verify(!shown(warning, page))
        fakes.set("nativeWallet", "historyReceiptWarning", "Potvrzení příjemce se nepodařilo uložit.")
        verify(shown(warning, page))
        verify(Qt.colorEqual(warning.color, "#993429"))

        const retry = button(page, page, "Zopakovat doručení zpráv a zvuku")
        const refresh = button(page, page, "Aktualizovat historii")
        fakes.set("nativeWallet", "busy", true)
        verify(!retry.enabled && !refresh.enabled)
        fakes.set("nativeWallet", "busy", false)
        fakes.clearCalls()
        press(retry)
        press(refresh)
        compare(fakes.calls(), ["nativeWallet.retryVoice", "nativeWallet.refresh"])
    }

    function twoDigits(n) {
        return (n < 10 ? "0" : "") + n
    }

    function localDate(seconds) {
        const d = new Date(seconds * 1000)
        return twoDigits(d.getDate()) + "." + twoDigits(d.getMonth() + 1) + "." + d.getFullYear() + " "
            + twoDigits(d.getHours()) + ":" + twoDigits(d.getMinutes()) + ":" + twoDigits(d.getSeconds())
    }

    function test_rowLines_data() {
        const base = { id: txid(7), amount: "2,5", timestamp: 1700000000, height: 120, confirmations: 4,
                       incoming: false, failed: false, mining: false }
        const row = extra => Object.assign({}, base, extra)
        return [
            { tag: "incoming from the own account",
              row: row({ kind: "Příjem", incoming: true, sourceAddress: own, destinations: [{ address: own, amount: "2,5" }] }),
              heading: "Příjem · +2,5 ZARN", colour: "#35633b", state: "Blok 120", confirmations: "Potvrzení: 4",
              route: "Z vlastního účtu  →  4AbCdEfGhJ…GhJkZy34" },
            { tag: "mining reward",
              row: row({ kind: "Těžební odměna", incoming: true, mining: true, destinations: [] }),
              heading: "Těžební odměna · +2,5 ZARN", colour: "#35633b", state: "Blok 120",
              confirmations: "Potvrzení: 4", route: "Těžební odměna  →  Příjemce neznámý" },
            { tag: "incoming, sender hidden",
              row: row({ kind: "Příjem", incoming: true, confirmations: -1 }),
              heading: "Příjem · +2,5 ZARN", colour: "#35633b", state: "Blok 120",
              confirmations: "Potvrzení: neověřeno", route: "Odesílatel skrytý  →  Příjemce neznámý" },
            { tag: "outgoing to one",
              row: row({ kind: "Odesláno", sourceAddress: own, destinations: [{ address: payee, amount: "2,5" }] }),
              heading: "Odesláno · −2,5 ZARN", colour: "#49392f", state: "Blok 120", confirmations: "Potvrzení: 4",
              route: "4AbCdEfGhJ…GhJkZy34  →  4MnPqRsTuV…TuVwXa98" },
            { tag: "outgoing to a contact",
              row: row({ kind: "Odesláno", sourceAddress: own,
                         destinations: [{ address: madeForPayment, amount: "2,5", contactName: "Jana",
                                          contactAddress: payee }] }),
              heading: "Odesláno · −2,5 ZARN", colour: "#49392f", state: "Blok 120", confirmations: "Potvrzení: 4",
              route: "4AbCdEfGhJ…GhJkZy34  →  Jana (4MnPqRsTuV…TuVwXa98)" },
            { tag: "outgoing to three, source lost",
              row: row({ kind: "Odesláno", destinations: [{ address: payee, amount: "1" }, { address: third, amount: "1" },
                                                          { address: own, amount: "0,5" }] }),
              heading: "Odesláno · −2,5 ZARN", colour: "#49392f", state: "Blok 120", confirmations: "Potvrzení: 4",
              route: "Zdroj neznámý  →  3 příjemců" },
            { tag: "failed",
              row: row({ kind: "Platba selhala", failed: true, height: -1, sourceAddress: own }),
              heading: "Platba selhala · 2,5 ZARN", colour: "#993429", state: "Platba selhala",
              confirmations: "Potvrzení: 4", route: "4AbCdEfGhJ…GhJkZy34  →  Příjemce neznámý" },
            { tag: "committed, listed failed by the wallet engine",
              row: row({ kind: "Čeká na předání", committed: true, height: -1, sourceAddress: own }),
              heading: "Čeká na předání · −2,5 ZARN", colour: "#49392f",
              state: "Peněženka platbu ověřuje a předá ji znovu automaticky.",
              confirmations: "Potvrzení: 4", route: "4AbCdEfGhJ…GhJkZy34  →  Příjemce neznámý" },
            { tag: "pending, no date",
              row: row({ kind: "Čeká na potvrzení", height: -1, timestamp: 0, confirmations: 0 }),
              heading: "Čeká na potvrzení · −2,5 ZARN", colour: "#49392f", state: "Čeká v síti", date: "Datum: neověřeno",
              confirmations: "Potvrzení: 0", route: "Zdroj neznámý  →  Příjemce neznámý" },
            { tag: "genesis, not in step",
              row: row({ kind: "Genesis", category: "genesis", height: 0 }), sync: false,
              heading: "Genesis · 2,5 ZARN", colour: "#49392f", state: "Blok 0",
              confirmations: "Potvrzení: neověřeno (poslední načtený stav: 4)", route: "" }
        ]
    }

    function test_rowLines(data) {
        const { page } = historyPage({ history: [data.row], syncReady: data.sync !== false })
        const row = rows(page)[0]
        verify(row, "the row")
        const heading = byName(row, "transactionHeading")
        compare(heading.text, data.heading)
        verify(Qt.colorEqual(heading.color, data.colour), String(heading.color))
        const texts = shownTexts(row, page)
        verify(texts.includes(data.date || localDate(1700000000)), texts.join(" | "))
        verify(texts.includes(data.state), texts.join(" | "))
        compare(byName(row, "transactionConfirmations").text, data.confirmations)
        const route = byName(row, "transactionRoute")
        compare(shown(route, page), data.route !== "")
        if (data.route !== "")
            compare(route.text, data.route)
        compare(byName(row, "transactionDetails").text, "Detail platby")
    }

    function test_details() {
        const row = { id: txid(77), kind: "Odesláno", amount: "3", timestamp: 1700000000, height: 10, confirmations: 2,
                      incoming: false, failed: false, sourceAddress: own, destinationSource: "local",
                      destinations: [{ address: payee, amount: "2" }, { address: third, amount: "1" }],
                      fee: "0,0002", additionalLock: true, doubleSpendSeen: true, variableSymbol: "42",
                      note: "<b>nájem</b>", maturityRemaining: 5 }
        const { page } = historyPage({ history: [row], voiceIds: [txid(77)] })
        const item = rows(page)[0]
        const toggle = byName(item, "transactionDetails")
        verify(!shownButton(item, page, "Zkopírovat TXID"), "details start closed")
        compare(all(item, it => it.objectName === "transactionDestination").length, 0, "no blocks while closed")
        press(toggle)
        compare(toggle.text, "Skrýt detail platby")
        const texts = shownTexts(item, page)
        for (const text of ["Z účtu (adresa účtu)", own, "Příjemci", "Příjemce z dříve uloženého místního záznamu.",
                            "2 ZARN", payee, "1 ZARN", third, "Síťový poplatek · 0,0002 ZARN",
                            "Platba má další omezení odemčení.",
                            "Uzel hlásí možný dvojí výdaj. Platba není bezpečně potvrzena.",
                            "Variabilní symbol · 42", "Místní poznámka: <b>nájem</b>", "TXID", txid(77)])
            verify(texts.includes(text), text)
        verify(!texts.includes("Do běžného odemčení zbývá 5 bloků"), "maturity is for incoming rows")
        verify(!texts.includes("Adresa příjemce není v místní historii dostupná. Nelze ji odvodit z blockchainu."))
        const note = find(item, it => it.text === "Místní poznámka: <b>nájem</b>")
        compare(note.textFormat, Text.PlainText)

        fakes.clearCalls()
        press(button(item, page, "Zkopírovat zdrojovou adresu"))
        const blocks = all(item, it => it.objectName === "transactionDestination")
        compare(blocks.length, 2)
        press(button(blocks[1], page, "Zkopírovat adresu"))
        press(button(item, page, "Zkopírovat TXID"))
        compare(fakes.calls(), ["nativeWallet.copyHistoryAddress", "nativeWallet.copyHistoryAddress",
                                "nativeWallet.copyTransactionId"])
        compare(fakes.argumentsOf("nativeWallet.copyTransactionId"), [txid(77)])
        press(button(blocks[0], page, "QR kód adresy"))
        let dialog = null
        for (let i = 0; i < page.resources.length; ++i)
            if (page.resources[i].title === "QR kód adresy")
                dialog = page.resources[i]
        tryCompare(dialog, "visible", true)
        compare(dialog.address, payee)
        dialog.close()

        // The message or clip of the payment.
        const play = byName(item, "playTransactionVoice")
        verify(shown(play, page))
        compare(play.text, "Otevřít zprávu / zvuk")
        for (const [controller, member] of [["nativeWallet", "busy"], ["wallet", "recording"], ["wallet", "playing"]]) {
            fakes.set(controller, member, true)
            verify(!play.enabled, member)
            fakes.set(controller, member, false)
        }
        fakes.clearCalls()
        press(play)
        compare(fakes.calls(), ["nativeWallet.receiveVoice"])
        compare(fakes.argumentsOf("nativeWallet.receiveVoice"), [txid(77)])
        fakes.set("nativeWallet", "voiceIds", [])
        verify(!shown(play, page))

        // A new payment on top comes in as a row of its own; the open one
        // stays open.
        const kept = rows(page)[0]
        const newer = Object.assign({}, row, { id: txid(78) })
        fakes.set("nativeWallet", "history", [newer, row])
        tryVerify(() => rows(page).length === 2, 1000, "the old row goes")
        const again = rows(page)[1]
        compare(again, kept)
        compare(again.row.id, txid(77))
        compare(byName(again, "transactionDetails").text, "Skrýt detail platby")
        compare(byName(rows(page)[0], "transactionDetails").text, "Detail platby")
    }

    // A new payment with the rows at their limit: the row pushed past the
    // limit comes back on top showing the new payment, above the rows that
    // keep theirs.
    function test_newPaymentAtTheLimit() {
        const { book, page } = historyPage()
        const before = rows(page)
        compare(before.length, 30)
        const newer = Object.assign({}, generated()[0], { id: txid(2000), amount: "77,5" })
        fakes.set("nativeWallet", "history", [newer].concat(generated()))
        waitForRendering(book.contentItem)
        const after = rows(page)
        compare(after.length, 30)
        compare(after.slice(1), before.slice(0, 29))
        verify(after[0].y < after[1].y, "the new payment on top")
        verify(byName(seen(book, after[0]), "transactionHeading").text.includes("77,5"))
        compare(after[1].row.id, generated()[0].id)
    }

    // A recipient from the address book shows under its name with the
    // address the user saved; that address is the one copied and shown as a
    // QR code.
    function test_contactDetails() {
        const row = { id: txid(79), kind: "Odesláno", amount: "2", timestamp: 1700000000, height: 10,
                      confirmations: 2, incoming: false, failed: false, sourceAddress: own,
                      destinations: [{ address: madeForPayment, amount: "2", contactName: "<i>Jana</i>",
                                       contactAddress: payee }] }
        const { page } = historyPage({ history: [row] })
        const item = rows(page)[0]
        press(byName(item, "transactionDetails"))
        const texts = shownTexts(item, page)
        verify(texts.includes("<i>Jana</i>"), texts.join(" | "))
        verify(texts.includes(payee), texts.join(" | "))
        verify(!texts.includes(madeForPayment), "the address made for the payment is not shown")
        compare(byName(item, "transactionContact").textFormat, Text.PlainText)
        fakes.clearCalls()
        const block = all(item, it => it.objectName === "transactionDestination")[0]
        press(button(block, page, "Zkopírovat adresu"))
        compare(fakes.argumentsOf("nativeWallet.copyHistoryAddress"), [payee])
    }

    function test_incomingDetails_data() {
        return [
            { tag: "hidden sender, maturing", row: { incoming: true, maturityRemaining: 8 },
              texts: ["Odesílatel", "Veřejná adresa odesílatele není ve stealth transakci dostupná.",
                      "Na vlastní přijímací adresu",
                      "Adresa příjemce není v místní historii dostupná. Nelze ji odvodit z blockchainu.",
                      "Do běžného odemčení zbývá 8 bloků"], copySource: false },
            { tag: "mining reward", row: { incoming: true, mining: true },
              texts: ["Odměna protokolu, bez odesílající peněženky."], copySource: false },
            { tag: "failed incoming: no maturity", row: { incoming: true, failed: true, maturityRemaining: 8 },
              texts: [], absent: ["Do běžného odemčení zbývá 8 bloků"], copySource: false },
            { tag: "outgoing, source lost", row: { incoming: false },
              texts: ["Zdrojová adresa se v místním záznamu nezachovala."], copySource: false },
            { tag: "genesis", row: { category: "genesis", incoming: false },
              texts: ["TXID"], absent: ["Odesílatel", "Z účtu (adresa účtu)", "Příjemci",
                                        "Zdrojová adresa se v místním záznamu nezachovala.",
                                        "Adresa příjemce není v místní historii dostupná. Nelze ji odvodit z blockchainu."],
              copySource: false }
        ]
    }

    function test_incomingDetails(data) {
        const row = Object.assign({ id: txid(9), kind: "Příjem", amount: "1", timestamp: 1, height: 3,
                                    confirmations: 1 }, data.row)
        const { page } = historyPage({ history: [row] })
        const item = rows(page)[0]
        press(byName(item, "transactionDetails"))
        const texts = shownTexts(item, page)
        for (const text of data.texts)
            verify(texts.includes(text), text)
        for (const text of data.absent || [])
            verify(!texts.includes(text), text + " is not shown")
        compare(!!shownButton(item, page, "Zkopírovat zdrojovou adresu"), data.copySource)
        verify(!shownButton(item, page, "Otevřít zprávu / zvuk"), "no attachment listed")
    }

    // The chosen filter outlives a change of the interface language, as the
    // staking chapter's term does.
    function test_filterKeptOnALanguageSwitch() {
        const { page } = historyPage()
        const filter = byName(page, "historyFilter")
        filter.currentIndex = 2
        preferences.language = "en"
        compare(filter.currentIndex, 2)
        compare(page.filteredHistory.matches, 42)
        preferences.language = "cs"
        compare(filter.currentIndex, 2)
        compare(filter.displayText, "Odchozí")
    }

    // Every sync pass publishes the history anew (a new block changes the
    // confirmations); open details stay open, closed ones closed.
    function test_detailsStayOpenThroughANewBlock() {
        const { book, page } = historyPage()
        press(byName(rows(page)[1], "transactionDetails"))
        compare(byName(rows(page)[1], "transactionDetails").text, "Skrýt detail platby")
        const next = generated().map(row => Object.assign({}, row, { confirmations: row.confirmations + 1 }))
        const before = rows(page)
        fakes.set("nativeWallet", "history", next)
        compare(byName(rows(page)[1], "transactionDetails").text, "Skrýt detail platby")
        // Only the confirmations changed: the same rows show them.
        compare(rows(page), before)
        for (let i = 0; i < 30; ++i)
            compare(byName(seen(book, rows(page)[i]), "transactionConfirmations").text,
                    "Potvrzení: " + next[i].confirmations)
        compare(byName(rows(page)[0], "transactionDetails").text, "Detail platby")
        press(byName(rows(page)[1], "transactionDetails"))
        compare(byName(rows(page)[1], "transactionDetails").text, "Detail platby")
    }

    // A sync pass turns every confirmation line to "unverified" and back.
    // Rows far below what the page shows, and all rows while another
    // chapter is open, keep their lines through it; a row shows the wallet
    // core's present state once it is in view.
    function test_rowsOutOfSightCatchUp() {
        const { book, page } = historyPage()
        const near = rows(page)[0]
        const far = rows(page)[28]
        const line = item => byName(item, "transactionConfirmations").text
        compare(line(far), "Potvrzení: 38")
        fakes.set("nativeWallet", "syncReady", false)
        compare(line(near), "Potvrzení: neověřeno (poslední načtený stav: 10)")
        compare(line(far), "Potvrzení: 38")
        fakes.set("nativeWallet", "history",
                  generated().map(row => Object.assign({}, row, { confirmations: row.confirmations + 1 })))
        fakes.set("nativeWallet", "syncReady", true)
        compare(line(near), "Potvrzení: 11")
        compare(line(far), "Potvrzení: 38")
        compare(line(seen(book, far)), "Potvrzení: 39")

        book.turnTo(0)
        fakes.set("nativeWallet", "syncReady", false)
        compare(line(far), "Potvrzení: 39")
        fakes.set("nativeWallet", "history",
                  generated().map(row => Object.assign({}, row, { confirmations: row.confirmations + 2 })))
        book.turnTo(3)
        compare(line(seen(book, far)), "Potvrzení: neověřeno (poslední načtený stav: 40)")
        compare(line(seen(book, near)), "Potvrzení: neověřeno (poslední načtený stav: 12)")
    }

    // The wallet core's other lines (status, balance, sync, contacts) leave
    // the shown rows as they are, and the page never reads the whole list
    // of ten thousand rows: only a new history tells the shown rows that
    // they changed.
    function test_listsReadOncePerChange_data() {
        return [
            { tag: "balance (changed)", member: "balance", value: "12,5", read: false },
            { tag: "busy (changed)", member: "busy", value: true, read: false },
            { tag: "sync line (syncChanged)", member: "syncStatus", value: "Synchronizuji peněženku…", read: false },
            { tag: "contacts (contactsChanged)", member: "contactsStatus", value: "Adresář načten.", read: false },
            { tag: "a new history (historyChanged)", member: "history", value: null, read: true },
        ]
    }

    function test_listsReadOncePerChange(data) {
        const { page } = historyPage()
        compare(rows(page).length, 30)
        const history = fakes.reads("nativeWallet", "history")
        rowChanges.target = page.filteredHistory
        rowChanges.clear()
        fakes.set("nativeWallet", data.member, data.value === null ? generated().slice(1) : data.value)
        compare(rowChanges.count > 0, data.read)
        compare(fakes.reads("nativeWallet", "history"), history)
        compare(rows(page).length, 30)
        compare(count(page), data.read ? "Záznamů: 64 z 64" : "Záznamů: 65 z 65")
        if (data.read)
            compare(rows(page)[0].row.id, txid(1001))
    }
}
