import QtQuick
import QtTest

// The own-node chapter against the fakes: which controls show in each state
// of the node host, what they call, the progress bar, the error line, the
// sharing status and the peer network form.
BookTestCase {
    name: "NodePage"

    // The book window of the last nodePage().
    property var lastBook: null

    function nodePage(host, startup) {
        for (const key in host || {})
            fakes.set("zarnNodeHost", key, host[key])
        for (const key in startup || {})
            fakes.set("desktopStartup", key, startup[key])
        const book = createBook()
        lastBook = book
        openNow(book)
        book.turnTo(12)
        const page = pageItem(book)
        compare(typeOf(page), "NodePage")
        fakes.clearCalls()
        return page
    }

    function all(root, test, into) {
        const found = into || []
        if (test(root))
            found.push(root)
        for (let i = 0; i < root.children.length; ++i)
            all(root.children[i], test, found)
        return found
    }

    function byName(root, name) {
        const found = all(root, item => item.objectName === name)[0]
        verify(found, name + " exists")
        return found
    }

    function shown(item, root) {
        for (let at = item; at && at !== root.parent; at = at.parent)
            if (!at.visible)
                return false
        return true
    }

    function shownTexts(root) {
        return all(root, item => item.text !== undefined && typeOf(item) === "QQuickText" && shown(item, root))
            .map(item => item.text)
    }

    function test_buttons_follow_the_state_data() {
        return [
            { tag: "not installed", host: {}, install: "Stáhnout a spustit vlastní uzel", start: false, stop: false },
            { tag: "installed, auto-start on", host: { installed: true, autoStart: true },
              install: "Ověřit nové vydání a spustit uzel", start: true, stop: true },
            { tag: "running", host: { installed: true, running: true }, install: "", start: false, stop: true },
            { tag: "busy", host: { busy: true }, install: "Stáhnout a spustit vlastní uzel", start: false, stop: true,
              disabled: true },
            { tag: "unsupported", host: { supported: false }, install: "", start: false, stop: false }
        ]
    }

    function test_buttons_follow_the_state(data) {
        const page = nodePage(data.host)
        const install = byName(page, "installOwnNode")
        compare(shown(install, page), data.install !== "")
        if (data.install !== "") {
            compare(install.text, data.install)
            compare(install.enabled, !data.disabled)
        }
        compare(shown(byName(page, "startOwnNode"), page), data.start)
        compare(shown(byName(page, "stopOwnNode"), page), data.stop)
        const unsupported = data.host.supported === false
        compare(shown(byName(page, "ownNodeAtWalletStart"), page), !unsupported)
        compare(shown(byName(page, "walletAtSignIn"), page), !unsupported)
        compare(byName(page, "shareOwnNode").enabled, !unsupported)
        compare(shownTexts(page).some(text => text.startsWith("Pro tento systém zatím není podepsaný balík")),
                unsupported)
    }

    function test_actions_call_the_host() {
        let page = nodePage({}, { enabled: false })
        mouseClick(byName(page, "installOwnNode"))
        compare(fakes.calls(), ["zarnNodeHost.installAndStart", "desktopStartup.setEnabled"])
        compare(fakes.argumentsOf("desktopStartup.setEnabled"), [true])

        page = nodePage({ installed: true, autoStart: true })
        mouseClick(byName(page, "startOwnNode"))
        mouseClick(byName(page, "stopOwnNode"))
        mouseClick(byName(page, "ownNodeAtWalletStart"))
        compare(fakes.calls(), ["zarnNodeHost.start", "zarnNodeHost.stop", "zarnNodeHost.setAutoStart"])
        compare(fakes.argumentsOf("zarnNodeHost.setAutoStart"), [false])
    }

    function test_status_heights_and_progress() {
        const page = nodePage({ running: true, ready: true, status: "Vlastní uzel je ověřený.", version: "1.2.3",
                                height: 5, targetHeight: 0, peerCount: 0 })
        const status = byName(page, "localNodeStatus")
        compare(status.text, "Vlastní uzel je ověřený.")
        compare(String(status.color), "#326947")
        compare(byName(page, "ownNodeVersion").text, "Verze uzlu 1.2.3")
        compare(byName(page, "ownNodeHeights").text, "Bloky: 5 / \u2026 · dostupné uzly: 0")
        fakes.set("zarnNodeHost", "targetHeight", 9)
        fakes.set("zarnNodeHost", "peerCount", 2)
        compare(byName(page, "ownNodeHeights").text, "Bloky: 5 / 9 · dostupné uzly: 2")

        const progress = byName(page, "ownNodeProgress")
        verify(!shown(progress, page))
        fakes.set("zarnNodeHost", "busy", true)
        verify(shown(progress, page))
        verify(progress.indeterminate)
        fakes.set("zarnNodeHost", "progress", 40)
        verify(!progress.indeterminate)
        compare(progress.value, 40)
        fakes.set("zarnNodeHost", "progress", 100)
        verify(progress.indeterminate)
    }

    function test_error_and_sharing_status() {
        const page = nodePage({}, { error: "Záznam pro spuštění nelze zapsat." })
        const error = byName(page, "ownNodeError")
        verify(shown(error, page))
        compare(error.text, "Záznam pro spuštění nelze zapsat.")
        fakes.set("zarnNodeHost", "error", "Ulož 1 až 16 známých ZARN peer adres.")
        compare(error.text, "Ulož 1 až 16 známých ZARN peer adres.")

        const sharing = byName(page, "ownNodeSharingStatus")
        verify(!shown(sharing, page))
        fakes.set("zarnNodeHost", "sharingStatus", "Port komunitního uzlu nelze otevřít.")
        fakes.set("zarnNodeHost", "shareEnabled", true)
        verify(shown(sharing, page))
        compare(String(sharing.color), "#68291f")
        fakes.set("zarnNodeHost", "activeListenPort", 39480)
        compare(String(sharing.color), "#564538")
    }

    function test_peer_detail_shows_each_reason() {
        const page = nodePage({ running: true, height: 114, targetHeight: 0, peerCount: 0,
                                status: "Čekám na ověřitelného ZARN peera. Zkontroluj adresy a připojení." })
        compare(all(page, item => item.objectName === "ownNodePeerDetail").length, 0)
        fakes.set("zarnNodeHost", "peerDetails", [
            { url: "https://a.example/<b>p</b>", answered: false, text: "Peer má jinou síť, genesis nebo pravidla." },
            { url: "https://b.example/", answered: false, text: "Odpověď překročila bezpečný limit." },
            { url: "https://c.example/", answered: true, text: "Odpověděl platnou hlavičkou." }
        ])
        const rows = all(page, item => item.objectName === "ownNodePeerDetail")
        compare(rows.length, 3)
        const urls = all(page, item => item.objectName === "peerDetailUrl")
        const reasons = all(page, item => item.objectName === "peerDetailReason")
        compare(urls.map(item => item.text),
                ["https://a.example/<b>p</b>", "https://b.example/", "https://c.example/"])
        compare(reasons.map(item => item.text), ["Peer má jinou síť, genesis nebo pravidla.",
                                                 "Odpověď překročila bezpečný limit.", "Odpověděl platnou hlavičkou."])
        for (const item of urls.concat(reasons))
            compare(item.textFormat, Text.PlainText)
        compare(String(reasons[0].color), "#68291f")
        compare(String(reasons[2].color), "#326947")
        verify(rows.every(row => shown(row, page)))
        // No stale target while no peer gave one.
        compare(byName(page, "ownNodeHeights").text, "Bloky: 114 / \u2026 · dostupné uzly: 0")
    }

    function test_peer_form_sends_on_save_only() {
        const page = nodePage({ peersText: "https://a.example/p", listenPort: 40000, shareEnabled: false })
        const peers = byName(page, "ownNodePeers")
        const port = byName(page, "ownNodePeerPort")
        const share = byName(page, "shareOwnNode")
        compare(peers.text, "https://a.example/p")
        compare(port.text, "40000")
        verify(!share.checked)
        verify(!shownTexts(page).some(text => text.startsWith("Sdílí se veřejný blockchain")))

        peers.text = "https://b.example/\nhttps://c.example/"
        port.text = "41000"
        mouseClick(share)
        verify(share.checked)
        verify(shownTexts(page).some(text => text.startsWith("Sdílí se veřejný blockchain")))
        compare(fakes.calls(), [])
        byName(page, "saveOwnNodePeers").clicked() // below the window's fold
        compare(fakes.calls(), ["zarnNodeHost.configurePeers"])
        compare(fakes.argumentsOf("zarnNodeHost.configurePeers"), ["https://b.example/\nhttps://c.example/", 41000, true])
        // An accepted save shows what the host stored.
        fakes.set("zarnNodeHost", "peersText", "https://b.example/")
        compare(peers.text, "https://b.example/")
        compare(port.text, "41000")
        verify(share.checked)
    }

    // The host publishes its state every few seconds while the node runs:
    // what the user is typing stays, and a stored value that changes shows
    // only in an input the user has not edited.
    function test_edits_outlast_publications_data() {
        return [
            { tag: "health polls", host: { running: true, height: 7 }, peers: "https://a.example/p", port: "40000",
              share: false },
            { tag: "download progress", host: { busy: true, progress: 40 }, peers: "https://a.example/p",
              port: "40000", share: false },
            { tag: "stored peers change", host: { peersText: "https://z.example/" }, peers: "https://a.example/p",
              port: "40000", share: false },
            { tag: "stored port and share change", host: { listenPort: 40100, shareEnabled: true },
              peers: "https://a.example/p", port: "40100", share: true }
        ]
    }

    function test_edits_outlast_publications(data) {
        const page = nodePage({ running: true, peersText: "https://a.example/p", listenPort: 40000,
                                shareEnabled: false })
        const peers = byName(page, "ownNodePeers")
        const port = byName(page, "ownNodePeerPort")
        const share = byName(page, "shareOwnNode")
        peers.text = "https://a.example/p\nhttps://typed.example/"
        for (let round = 0; round < 3; ++round)
            for (const key in data.host)
                fakes.set("zarnNodeHost", key, data.host[key])
        // The edited input keeps the edit; the untouched ones follow the host.
        compare(peers.text, "https://a.example/p\nhttps://typed.example/")
        compare(port.text, data.port)
        compare(share.checked, data.share)
        port.text = "41234"
        fakes.set("zarnNodeHost", "listenPort", 40200)
        fakes.set("zarnNodeHost", "progress", 3)
        compare(port.text, "41234")
        compare(fakes.calls(), [])
    }

    function test_refused_save_keeps_and_marks_data() {
        const portText = "Zadej port 1024–65535 a nejvýše 16 adres uzlů."
        return [
            { tag: "port too low", port: "80", sent: 80, refusal: portText, faulty: "port" },
            { tag: "empty port", port: "", sent: 0, refusal: portText, faulty: "port" },
            { tag: "bad address", port: "41000", sent: 41000, peers: "ftp://a.example/",
              refusal: "Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu.",
              faulty: "addresses" }
        ]
    }

    function test_refused_save_keeps_and_marks(data) {
        const page = nodePage({ running: true, peersText: "https://a.example/p", listenPort: 40000 })
        const peers = byName(page, "ownNodePeers")
        const port = byName(page, "ownNodePeerPort")
        const typedPeers = data.peers || "https://a.example/p\nhttps://b.example/"
        peers.text = typedPeers
        port.text = data.port
        fakes.set("zarnNodeHost", "refusal", data.refusal)
        byName(page, "saveOwnNodePeers").clicked()
        compare(fakes.argumentsOf("zarnNodeHost.configurePeers"), [typedPeers, data.sent, false])
        compare(byName(page, "ownNodeError").text, data.refusal)
        fakes.set("zarnNodeHost", "progress", 2)
        compare(peers.text, typedPeers)
        compare(port.text, data.port)
        compare(port.faulty, data.faulty === "port")
        compare(String(peers.background.border.color), data.faulty === "addresses" ? "#a3322a" : "#cfbc98")

        // Mended and saved: the marks go, the stored values show.
        peers.text = "https://b.example/"
        port.text = "41000"
        fakes.set("zarnNodeHost", "refusal", "")
        byName(page, "saveOwnNodePeers").clicked()
        verify(!port.faulty)
        compare(String(peers.background.border.color), "#cfbc98")
        compare(peers.text, "https://b.example/")
        compare(port.text, "41000")
    }

    function today(hours, minutes, seconds) {
        const at = new Date()
        at.setHours(hours, minutes, seconds, 0)
        return at
    }

    function test_route_says_what_served_the_wallet_data() {
        return [
            { tag: "no request yet", wallet: {}, route: "", fallback: "" },
            { tag: "own node", wallet: { daemonRoute: "ownNode", daemonRouteAt: today(10, 31, 2) },
              route: "Poslední požadavky peněženky obsloužil vlastní uzel (10:31:02).", fallback: "" },
            { tag: "own node after a fall back",
              wallet: { daemonRoute: "ownNode", daemonRouteAt: today(10, 31, 9),
                        gatewayFallbackAt: today(10, 31, 4) },
              route: "Poslední požadavky peněženky obsloužil vlastní uzel (10:31:09).",
              fallback: "Naposledy místo vlastního uzlu odpověděla brána provozovatele: 10:31:04." },
            { tag: "gateway, another day",
              wallet: { daemonRoute: "gateway", daemonRouteAt: new Date(2026, 0, 5, 8, 0, 7),
                        gatewayFallbackAt: new Date(2026, 0, 5, 8, 0, 7) },
              route: "Poslední požadavky peněženky obsloužila brána provozovatele (5. 1. 2026 08:00:07).",
              fallback: "Naposledy místo vlastního uzlu odpověděla brána provozovatele: 5. 1. 2026 08:00:07." }
        ]
    }

    function test_route_says_what_served_the_wallet(data) {
        // The host says the node is verified and current; the lines say
        // where the wallet's requests really went.
        const page = nodePage({ running: true, ready: true, status: "Vlastní uzel je ověřený a synchronizovaný." })
        const route = byName(page, "ownNodeRoute")
        const fallback = byName(page, "ownNodeFallback")
        compare(shown(route, page), false)
        for (const key in data.wallet)
            fakes.set("nativeWallet", key, data.wallet[key])
        compare(shown(route, page), data.route !== "")
        compare(shown(fallback, page), data.fallback !== "")
        if (data.route !== "")
            compare(route.text, data.route)
        if (data.fallback !== "")
            compare(fallback.text, data.fallback)
    }

    function test_wheel_over_the_peer_box_scrolls_the_page() {
        const lines = []
        for (let i = 0; i < 30; ++i)
            lines.push("https://peer" + i + ".example/")
        const page = nodePage({ peersText: lines.join("\n") })
        const book = lastBook
        const box = byName(page, "ownNodePeersBox")
        const scroll = part(book, "pageScroll")
        inView(book, box)
        tryVerify(() => scroll.contentY > 40, 1000, "the page has room to scroll up")
        // The box's own text is scrolled part way, so that it could take the
        // wheel itself.
        box.contentItem.contentY = 100
        const before = scroll.contentY
        mouseWheel(box, box.width / 2, box.height / 2, 0, 120)
        tryVerify(() => scroll.contentY < before, 2000, "the page scrolled")
    }
}
