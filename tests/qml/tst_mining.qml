import QtQuick
import QtTest

// The mining chapter against the fake controller: what shows with and
// without a wallet and a session, the action button, the event list, the
// preparation progress and the hash rate in the interface's number format.
BookTestCase {
    name: "Mining"

    readonly property string address: "Z9UqnbAtSz71qe7jyTwSdgcPv4RHrz28MD6R5UeggZN68Q1uZodnZhDH33S2posM4zdeQnxKvzPo6XMEwFQy87yGUDdfuRK"
    readonly property string payout: "ZGQ9uy8XaZ9E6GA4EQrkg12He6LHPKRcMfPjZfqdggKZBe1kniN4fQ7coTUHpQRCgPDqxRLg37Hqhhg9sF52jvGXFSF3FMQ"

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

    function shown(item) {
        for (let up = item; up; up = up.parent) {
            if (!up.visible)
                return false
        }
        return true
    }

    function texts(page) {
        const out = []
        const walk = item => {
            if (item.text !== undefined && typeof item.text === "string" && shown(item) && item.text !== "")
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(page)
        return out
    }

    function miningPage(state, wallet) {
        for (const key in state)
            fakes.set("mining", key, state[key])
        for (const key in wallet || {})
            fakes.set("nativeWallet", key, wallet[key])
        const book = createBook()
        openNow(book)
        book.turnTo(5)
        const page = pageItem(book)
        verify(page)
        fakes.clearCalls()
        return page
    }

    function test_walletAndSession_data() {
        return [
            { tag: "no wallet, no session", state: {}, wallet: {},
              shows: ["Pro zahájení těžby odemkni peněženku v Přehledu."],
              hides: ["Výplatní adresa", "Těžba běží se zamčenou peněženkou."],
              button: "Spustit těžbu", enabled: false },
            { tag: "session, wallet locked", state: { active: true, payoutAddress: payout }, wallet: {},
              shows: ["Těžba běží se zamčenou peněženkou.", "Výplatní adresa", payout],
              hides: ["Pro zahájení těžby odemkni peněženku v Přehledu."],
              button: "Zastavit těžbu", enabled: true, call: "mining.stop" },
            { tag: "wallet open, idle", state: {}, wallet: { open: true, address: address },
              shows: ["Výplatní adresa", address],
              hides: ["Pro zahájení těžby odemkni peněženku v Přehledu.", "Těžba běží se zamčenou peněženkou."],
              button: "Spustit těžbu", enabled: true, call: "mining.start" },
            { tag: "session, wallet open: the session's address", state: { active: true, payoutAddress: payout },
              wallet: { open: true, address: address },
              shows: ["Výplatní adresa", payout], hides: [address, "Těžba běží se zamčenou peněženkou."],
              button: "Zastavit těžbu", enabled: true, call: "mining.stop" },
            { tag: "a build without a pool", state: { poolAvailable: false, endpoint: "" },
              wallet: { open: true, address: address },
              shows: ["Tato verze nemá pool pro těžbu, těžit v ní nelze."],
              hides: ["Pool hlavní sítě ZARN · ", "Pro zahájení těžby odemkni peněženku v Přehledu."],
              button: "Spustit těžbu", enabled: true, hidden: true },
            { tag: "a build without a pool, no wallet", state: { poolAvailable: false, endpoint: "" }, wallet: {},
              shows: ["Tato verze nemá pool pro těžbu, těžit v ní nelze."],
              hides: ["Pool hlavní sítě ZARN · ", "Pro zahájení těžby odemkni peněženku v Přehledu."],
              button: "Spustit těžbu", enabled: false, hidden: true },
        ]
    }

    function test_walletAndSession(data) {
        const page = miningPage(data.state, data.wallet)
        const shownTexts = texts(page)
        for (const text of data.shows)
            verify(shownTexts.indexOf(text) >= 0, text)
        for (const text of data.hides)
            verify(shownTexts.indexOf(text) < 0, text)
        const action = findIn(page, "miningAction")
        compare(action.text, data.button)
        compare(action.enabled, data.enabled)
        // A build without a pool offers no start at all.
        compare(shown(action), !data.hidden)
        const threads = findIn(page, "miningThreads")
        compare(threads.enabled, !data.state.active)
        compare(findIn(page, "miningMode").enabled, !data.state.active)
        compare(findIn(page, "miningAlgorithm").enabled, true)
        if (!data.enabled || data.hidden)
            return
        mouseClick(action)
        compare(fakes.calls(), [data.call])
        if (data.call === "mining.start")
            compare(fakes.argumentsOf("mining.start"), [address])
    }

    function test_choicesWriteTheController() {
        const page = miningPage({}, { open: true, address: address })
        const algorithm = findIn(page, "miningAlgorithm")
        compare(algorithm.currentIndex, 2)
        algorithm.activated(0)
        compare(fakes.argumentsOf("mining.setAlgorithm"), [0])
        compare(algorithm.currentIndex, 0)
        findIn(page, "miningMode").activated(1)
        compare(fakes.argumentsOf("mining.setSolo"), [true])
        const threads = findIn(page, "miningThreads")
        compare(threads.to, 8)
        threads.increase()
        threads.valueModified()
        compare(fakes.argumentsOf("mining.setThreads"), [2])
        verify(texts(page).indexOf("Pool hlavní sítě ZARN · 127.0.0.1:43435") >= 0)
    }

    function test_events() {
        const page = miningPage({}, {})
        verify(texts(page).indexOf("Po spuštění se zde zobrazí odpovědi poolu.") >= 0)
        fakes.set("mining", "events", [
            { time: "10:00:02", message: "Podíl přijat.", detail: "#2" },
            { time: "10:00:01", message: "Těžba běží", detail: "" },
            { time: "10:00:00", message: "<b>pool</b>", detail: "" },
        ])
        const shownTexts = texts(page)
        verify(shownTexts.indexOf("Po spuštění se zde zobrazí odpovědi poolu.") < 0)
        const first = shownTexts.indexOf("10:00:02  Podíl přijat. · #2")
        const second = shownTexts.indexOf("10:00:01  Těžba běží")
        verify(first >= 0 && second > first, shownTexts.join(" | "))
        const markup = find(page, item => item.text === "10:00:00  <b>pool</b>")
        compare(markup.textFormat, Text.PlainText)
    }

    function test_preparation() {
        const page = miningPage({ active: true, payoutAddress: payout, preparing: true, preparationPercent: 0,
                                  status: "Připravuji RandomX cache…" }, {})
        const shownTexts = texts(page)
        verify(shownTexts.indexOf("Příprava RandomX · 0 % · lze zastavit") >= 0)
        verify(shownTexts.indexOf("Připravuji RandomX cache…") >= 0)
        const bar = find(page, item => item.indeterminate !== undefined && item.to === 100)
        verify(shown(bar))
        verify(bar.indeterminate)
        fakes.set("mining", "preparationPercent", 40)
        verify(!bar.indeterminate)
        compare(bar.value, 40)
        fakes.set("mining", "preparing", false)
        verify(!shown(bar))
    }

    function test_rate_data() {
        return [
            { tag: "Czech", language: "cs", number: "1\u00a0234,6" },
            { tag: "English", language: "en", number: "1,234.6" },
            { tag: "German", language: "de", number: "1.234,6" },
        ]
    }

    function test_rate(data) {
        preferences.language = data.language
        const page = miningPage({ rate: 1234.56, accepted: 5, rejected: 1 }, {})
        const line = find(page, item => typeof item.text === "string" && item.text.indexOf(" H/s") > 0)
        verify(line)
        verify(line.text.indexOf(" · " + data.number + " H/s") > 0, line.text)
        preferences.language = "cs"
    }

    function test_desktopHidesMobileRows() {
        const page = miningPage({ algorithm: 2, memoryMode: "light", safetyDetail: "Výkon byl snížen kvůli teplotě." },
                                { open: true, address: address })
        const shownTexts = texts(page).join("\n")
        verify(shownTexts.indexOf("Mobilní profil RandomX") < 0)
        verify(shownTexts.indexOf("Skutečný režim") < 0)
        verify(shownTexts.indexOf("Teplotní stav") < 0)
        verify(shownTexts.indexOf("Výkon byl snížen") < 0)
        verify(!shown(findIn(page, "mobileRandomXProfile")))
    }
}
