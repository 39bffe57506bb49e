import QtQuick
import QtTest

// The overview chapter: the balance and whether it is verified, the sync
// line, heights and progress, mana and parish standing, and the actions on
// the whole wallet. Runs in the book window against the fakes.
BookTestCase {
    name: "Overview"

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

    function overviewOf(state, width) {
        for (const key in state)
            fakes.set("nativeWallet", key, state[key])
        const book = createBook(width)
        openNow(book)
        book.turnTo(0)
        const page = pageItem(book)
        fakes.clearCalls()
        return { book: book, page: page }
    }

    function named(page, name) {
        const found = find(page, item => item.objectName === name)
        verify(found, name + " exists")
        return found
    }

    function shownText(page, text) {
        return find(page, item => item.visible && item.text === text && typeOf(item) !== "BookButton")
    }

    function shownButton(page, text) {
        return find(page, item => item.visible && typeOf(item) === "BookButton" && item.text === text)
    }

    function test_figures_data() {
        return [
            { tag: "freshly unlocked, heights unknown",
              state: { open: true, balance: "" },
              heading: "Neověřený zůstatek", balance: "— ZARN", spendable: "—",
              sync: "Zjišťuji stav synchronizace…", heights: "" },
            { tag: "stored balance while verifying",
              state: { open: true, balance: "12,5", unlocked: "2", scannedBlocks: 500, networkBlocks: 1000 },
              heading: "Neověřený zůstatek", balance: "12,5 ZARN", spendable: "—",
              sync: "Ověřuji zůstatek peněženky…", heights: "Bloky peněženky / sítě: 500 / 1000",
              progress: 0.5, indeterminate: false },
            { tag: "caught up, not yet verified",
              state: { open: true, balance: "1", scannedBlocks: 1000, networkBlocks: 1000 },
              heading: "Neověřený zůstatek", balance: "1 ZARN", spendable: "—",
              sync: "Ověřuji zůstatek peněženky…", heights: "Bloky peněženky / sítě: 1000 / 1000",
              progress: 1, indeterminate: true },
            { tag: "ready and current",
              state: { open: true, balance: "1 190", unlocked: "600", syncReady: true,
                       scannedBlocks: 1000, networkBlocks: 1000 },
              heading: "Zůstatek", balance: "1 190 ZARN", spendable: "K odeslání · 600 ZARN",
              sync: "Synchronizace · 100,00 % · Zbývá bloků 0", heights: "Bloky peněženky / sítě: 1000 / 1000",
              progress: 1, indeterminate: false },
            { tag: "ready, blocks left: percentage truncated",
              state: { open: true, balance: "1", unlocked: "", syncReady: true,
                       scannedBlocks: 2, networkBlocks: 3 },
              heading: "Zůstatek", balance: "1 ZARN", spendable: "K odeslání · — ZARN",
              sync: "Synchronizace · 66,66 % · Zbývá bloků 1", heights: "Bloky peněženky / sítě: 2 / 3",
              progress: 2 / 3, indeterminate: false },
            { tag: "the core's own text wins",
              state: { open: true, syncReady: true, syncStatus: "Synchronizuji peněženku…",
                       scannedBlocks: 10, networkBlocks: 20 },
              heading: "Zůstatek", balance: "— ZARN", spendable: "K odeslání · — ZARN",
              sync: "Synchronizuji peněženku…", heights: "Bloky peněženky / sítě: 10 / 20",
              progress: 0.5, indeterminate: false },
        ]
    }

    function test_figures(data) {
        const { page } = overviewOf(data.state)
        verify(shownText(page, data.heading), "heading " + data.heading)
        compare(named(page, "overviewBalance").text, data.balance)
        compare(named(page, "overviewSpendable").text, data.spendable)
        compare(named(page, "syncProgress").text, data.sync)
        const heights = named(page, "overviewHeights")
        const progress = named(page, "overviewProgress")
        compare(heights.visible, data.heights !== "")
        compare(progress.visible, data.heights !== "")
        if (data.heights !== "") {
            compare(heights.text, data.heights)
            fuzzyCompare(progress.value, data.progress, 0.0001)
            compare(progress.indeterminate, data.indeterminate)
        }
    }

    // The sync line follows the wallet core as it changes.
    function test_syncLineFollows() {
        const { page } = overviewOf({ open: true, scannedBlocks: 5, networkBlocks: 10, syncReady: true })
        const line = named(page, "syncProgress")
        compare(line.text, "Synchronizace · 50,00 % · Zbývá bloků 5")
        fakes.set("nativeWallet", "syncStatus", "Synchronizace pokračuje…")
        compare(line.text, "Synchronizace pokračuje…")
        fakes.set("nativeWallet", "syncStatus", "")
        fakes.set("nativeWallet", "scannedBlocks", 10)
        compare(line.text, "Synchronizace · 100,00 % · Zbývá bloků 0")
    }

    function test_englishPercentage() {
        preferences.language = "en"
        const { page } = overviewOf({ open: true, scannedBlocks: 10, networkBlocks: 10, syncReady: true })
        verify(named(page, "syncProgress").text.indexOf("100.00") >= 0, named(page, "syncProgress").text)
    }

    function test_manaAndParish() {
        const { page } = overviewOf({ open: true })
        verify(!shownText(page, "Mana · dostupná ·  ZARN"))
        verify(!named(page, "parishStanding").visible)
        fakes.set("nativeWallet", "manaConfirmed", "590")
        fakes.set("nativeWallet", "manaAvailable", "600")
        verify(shownText(page, "Mana · potvrzená, čeká na dozrání · 590 ZARN"))
        verify(shownText(page, "Mana · dostupná · 600 ZARN"))
        fakes.set("nativeWallet", "parishStatus",
                  { observed: "2026-12-01 10:00", waiting: 2, karma: "varování", aura: 5, guardians: 3 })
        const parish = named(page, "parishStanding")
        verify(parish.visible)
        compare(parish.text, "Farnost · 2026-12-01 10:00\nČeká na potvrzení · 2 dokladů\nKarma · varování   Aura · 5/7\n"
                + "Strážce brány · 3\nDostupný příděl · — ZARN")
    }

    function test_actions() {
        const { page } = overviewOf({ open: true, syncReady: true })
        mouseClick(shownButton(page, "Synchronizovat peněženku"))
        compare(fakes.calls(), ["nativeWallet.refresh"])

        fakes.set("nativeWallet", "busy", true)
        for (const text of ["Načíst záznam farnosti", "Synchronizovat peněženku", "Opravit historii peněženky"])
            verify(!shownButton(page, text).enabled, text + " waits while the core is busy")
        fakes.set("nativeWallet", "busy", false)
    }

    function test_repairDialog() {
        const { page } = overviewOf({ open: true, syncReady: true })
        const dialog = named(page, "overviewChapter").repairDialog
        mouseClick(shownButton(page, "Opravit historii peněženky"))
        tryCompare(dialog, "opened", true)
        dialog.reject()
        tryCompare(dialog, "visible", false)
        compare(fakes.calls(), [])

        mouseClick(shownButton(page, "Opravit historii peněženky"))
        tryCompare(dialog, "opened", true)
        dialog.accept()
        tryCompare(dialog, "visible", false)
        compare(fakes.calls(), ["nativeWallet.repairHistory"])

        // A lock closes it unanswered.
        mouseClick(shownButton(page, "Opravit historii peněženky"))
        tryCompare(dialog, "opened", true)
        fakes.clearCalls()
        nativeWallet.lock()
        tryCompare(dialog, "visible", false)
        verify(!fakes.calls().includes("nativeWallet.repairHistory"))
    }

    // Locked: the badge stays, the overview column and the lock button go.
    function test_locked() {
        const { page } = overviewOf({ open: false, exists: true })
        verify(named(page, "pqProtectionBadge").visible)
        verify(!named(page, "syncProgress").visible)
        verify(!shownButton(page, "Zamknout peněženku"))
        verify(!shownButton(page, "Synchronizovat peněženku"))
    }
}
