import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 12, the own node: install, start and stop the verified node daemon,
// its start with the wallet, which route the wallet's daemon requests take,
// and the peer network settings. The three peer inputs show the host's stored
// values when the page opens, after an accepted save and when a stored value
// changes; an input the user has edited keeps the edit until it is saved,
// also through a refused save, which marks the input at fault.
ColumnLayout {
    id: root

    spacing: 12

    // The stored peer settings as last put into the inputs.
    property var loaded: ({})
    // The input that the last refused save was refused for: "port",
    // "addresses" or empty.
    property string faultyField: ""

    function loadPeers(all) {
        const stored = { peers: zarnNodeHost.peersText, port: String(zarnNodeHost.listenPort),
                         share: zarnNodeHost.shareEnabled }
        if (all || (stored.peers !== loaded.peers && addresses.text === loaded.peers))
            addresses.text = stored.peers
        if (all || (stored.port !== loaded.port && port.text === loaded.port))
            port.text = stored.port
        if (all || (stored.share !== loaded.share && sharePeer.checked === loaded.share))
            sharePeer.checked = stored.share
        loaded = stored
    }

    function savePeers() {
        const number = port.text === "" ? 0 : parseInt(port.text, 10)
        if (zarnNodeHost.configurePeers(addresses.text, number, sharePeer.checked)) {
            faultyField = ""
            loadPeers(true)
            return
        }
        faultyField = number < 1024 || number > 65535 ? "port" : "addresses"
    }

    function validTime(at) {
        return at instanceof Date && !isNaN(at.getTime())
    }

    function timeText(at) {
        const today = new Date()
        return at.toDateString() === today.toDateString() ? Qt.formatDateTime(at, "HH:mm:ss")
                                                          : Qt.formatDateTime(at, "d. M. yyyy HH:mm:ss")
    }

    Component.onCompleted: loadPeers(true)

    Connections {
        target: zarnNodeHost
        function onChanged() {
            root.loadPeers(false)
        }
    }

    Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: "#564538"
        text: qsTr("Peněženka může provozovat vlastní ověřený uzel. Stažení probíhá z GitHubu a před spuštěním se kontroluje podpis vydavatele i obsah balíku.")
    }
    Text {
        Layout.fillWidth: true
        visible: !zarnNodeHost.supported
        wrapMode: Text.WordWrap
        color: "#68291f"
        text: qsTr("Pro tento systém zatím není podepsaný balík ZARN uzlu. Tato peněženka může dál používat dostupné vzdálené uzly.")
    }
    Text {
        objectName: "localNodeStatus"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.bold: true
        color: zarnNodeHost.ready ? "#326947" : "#564538"
        text: zarnNodeHost.status
    }
    Text {
        objectName: "ownNodeVersion"
        Layout.fillWidth: true
        visible: zarnNodeHost.version !== ""
        textFormat: Text.PlainText
        color: "#564538"
        text: qsTr("Verze uzlu %1").arg(zarnNodeHost.version)
    }
    Text {
        objectName: "ownNodeHeights"
        Layout.fillWidth: true
        visible: zarnNodeHost.running
        wrapMode: Text.WordWrap
        color: "#30221b"
        text: qsTr("Bloky: %1 / %2 · dostupné uzly: %3")
              .arg(zarnNodeHost.height)
              .arg(zarnNodeHost.targetHeight === 0 ? "\u2026" : zarnNodeHost.targetHeight)
              .arg(zarnNodeHost.peerCount)
    }
    Text {
        objectName: "ownNodeRoute"
        Layout.fillWidth: true
        visible: nativeWallet.daemonRoute !== "" && root.validTime(nativeWallet.daemonRouteAt)
        wrapMode: Text.WordWrap
        color: nativeWallet.daemonRoute === "ownNode" ? "#326947" : "#564538"
        text: !visible ? ""
              : nativeWallet.daemonRoute === "ownNode"
                ? qsTr("Poslední požadavky peněženky obsloužil vlastní uzel (%1).")
                      .arg(root.timeText(nativeWallet.daemonRouteAt))
                : qsTr("Poslední požadavky peněženky obsloužila brána provozovatele (%1).")
                      .arg(root.timeText(nativeWallet.daemonRouteAt))
    }
    Text {
        objectName: "ownNodeFallback"
        Layout.fillWidth: true
        visible: root.validTime(nativeWallet.gatewayFallbackAt)
        wrapMode: Text.WordWrap
        color: "#68291f"
        text: !visible ? ""
              : qsTr("Naposledy místo vlastního uzlu odpověděla brána provozovatele: %1.")
                    .arg(root.timeText(nativeWallet.gatewayFallbackAt))
    }
    ProgressBar {
        objectName: "ownNodeProgress"
        Layout.fillWidth: true
        visible: zarnNodeHost.busy
        from: 0
        to: 100
        value: zarnNodeHost.progress
        indeterminate: zarnNodeHost.progress === 0 || zarnNodeHost.progress === 100
    }
    BookButton {
        objectName: "installOwnNode"
        Layout.fillWidth: true
        visible: zarnNodeHost.supported && !zarnNodeHost.running
        enabled: !zarnNodeHost.busy
        primary: true
        text: zarnNodeHost.installed ? qsTr("Ověřit nové vydání a spustit uzel")
                                     : qsTr("Stáhnout a spustit vlastní uzel")
        onClicked: {
            zarnNodeHost.installAndStart()
            if (desktopStartup.supported)
                desktopStartup.enabled = true
        }
    }
    BookButton {
        objectName: "startOwnNode"
        Layout.fillWidth: true
        visible: zarnNodeHost.supported && zarnNodeHost.installed && !zarnNodeHost.running
        enabled: !zarnNodeHost.busy
        text: qsTr("Spustit už nainstalovaný uzel")
        onClicked: zarnNodeHost.start()
    }
    BookButton {
        objectName: "stopOwnNode"
        Layout.fillWidth: true
        visible: zarnNodeHost.running || zarnNodeHost.busy || zarnNodeHost.autoStart
        text: qsTr("Zastavit uzel a vypnout jeho automatický start")
        onClicked: zarnNodeHost.stop()
    }
    Switch {
        objectName: "ownNodeAtWalletStart"
        Layout.maximumWidth: root.width
        visible: zarnNodeHost.supported
        text: qsTr("Spouštět vlastní uzel s peněženkou")
        checked: zarnNodeHost.autoStart
        onToggled: zarnNodeHost.autoStart = checked
    }
    Switch {
        objectName: "walletAtSignIn"
        Layout.maximumWidth: root.width
        visible: desktopStartup.supported && zarnNodeHost.supported
        text: qsTr("Spouštět peněženku se systémem")
        checked: desktopStartup.enabled
        onToggled: desktopStartup.enabled = checked
    }
    Text {
        objectName: "ownNodeError"
        readonly property string message: zarnNodeHost.error !== "" ? zarnNodeHost.error : desktopStartup.error
        Layout.fillWidth: true
        visible: message !== ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: "#68291f"
        text: message
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.bold: true
        color: "#30221b"
        text: qsTr("Ostatní ZARN uzly")
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: "#564538"
        text: qsTr("Ulož známé veřejné ZARN peer adresy, každou na samostatný řádek. Pro spojení při výpadku Mivora přidej také uzel provozovaný na jiném serveru. Úplná kola blockchainu vždy ověřuje místní uzel.")
    }
    ScrollView {
        objectName: "ownNodePeersBox"
        Layout.fillWidth: true
        Layout.preferredHeight: 130
        clip: true
        contentWidth: availableWidth
        // The wheel scrolls the page, not the box; the box follows the
        // cursor and its scroll bar.
        wheelEnabled: false
        Component.onCompleted: contentItem.interactive = false

        TextArea {
            id: addresses
            objectName: "ownNodePeers"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            selectByMouse: true
            color: "#30221b"
            background: Rectangle {
                color: "#fff9ec"
                border.width: root.faultyField === "addresses" ? 2 : 1
                border.color: root.faultyField === "addresses" ? "#a3322a" : "#cfbc98"
                radius: 6
            }
        }
    }
    PeerDetails {
        Layout.fillWidth: true
        rows: zarnNodeHost.peerDetails
    }
    Switch {
        id: sharePeer
        objectName: "shareOwnNode"
        Layout.maximumWidth: root.width
        enabled: zarnNodeHost.supported
        text: qsTr("Nabízet veřejná data uzlu ostatním")
    }
    BookField {
        id: port
        objectName: "ownNodePeerPort"
        Layout.fillWidth: true
        faulty: root.faultyField === "port"
        inputMethodHints: Qt.ImhDigitsOnly
        validator: IntValidator {
            bottom: 1024
            top: 65535
        }
        placeholderText: qsTr("Port veřejného peer spojení")
    }
    Text {
        Layout.fillWidth: true
        visible: sharePeer.checked
        wrapMode: Text.WordWrap
        color: "#564538"
        text: qsTr("Sdílí se veřejný blockchain a ověřené transakce. Soukromé RPC peněženky zůstává pouze na tomto zařízení. Pro příchozí spojení z internetu může být potřeba povolit zvolený port v routeru.")
    }
    Text {
        objectName: "ownNodeSharingStatus"
        Layout.fillWidth: true
        visible: zarnNodeHost.sharingStatus !== ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: zarnNodeHost.shareEnabled && zarnNodeHost.activeListenPort === 0 ? "#68291f" : "#564538"
        text: zarnNodeHost.sharingStatus
    }
    BookButton {
        objectName: "saveOwnNodePeers"
        Layout.fillWidth: true
        text: qsTr("Uložit síť uzlů")
        onClicked: root.savePeers()
    }
}
