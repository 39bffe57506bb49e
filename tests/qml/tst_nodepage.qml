import QtQuick
import QtTest

// The own-node chapter against the fakes: which controls show in each state
// of the node host, what they call, the progress bar, the error line, the
// sharing status and the peer network form.
BookTestCase {
    name: "NodePage"

    function nodePage(host, startup) {
        for (const key in host || {})
            fakes.set("zarnNodeHost", key, host[key])
        for (const key in startup || {})
            fakes.set("desktopStartup", key, startup[key])
        const book = createBook()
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
        port.text = ""
        mouseClick(share)
        verify(share.checked)
        verify(shownTexts(page).some(text => text.startsWith("Sdílí se veřejný blockchain")))
        compare(fakes.calls(), [])
        byName(page, "saveOwnNodePeers").clicked() // below the window's fold
        compare(fakes.calls(), ["zarnNodeHost.configurePeers"])
        compare(fakes.argumentsOf("zarnNodeHost.configurePeers"), ["https://b.example/\nhttps://c.example/", 0, true])

        // The host's next publication shows its stored values again.
        fakes.set("zarnNodeHost", "progress", 1)
        compare(peers.text, "https://a.example/p")
        compare(port.text, "40000")
        verify(!share.checked)
    }
}
