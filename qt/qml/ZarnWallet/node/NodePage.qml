import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 12, the own node: install, start and stop the verified node daemon,
// its start with the wallet, and the peer network settings. The three peer
// inputs show the host's stored values again whenever the host publishes its
// state; nothing typed is sent before "Uložit síť uzlů".
ColumnLayout {
    id: root

    spacing: 12

    function showStoredPeers() {
        addresses.text = zarnNodeHost.peersText
        sharePeer.checked = zarnNodeHost.shareEnabled
        port.text = String(zarnNodeHost.listenPort)
    }

    Component.onCompleted: showStoredPeers()

    Connections {
        target: zarnNodeHost
        function onChanged() {
            root.showStoredPeers()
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
        Layout.fillWidth: true
        Layout.preferredHeight: 130
        clip: true
        contentWidth: availableWidth

        TextArea {
            id: addresses
            objectName: "ownNodePeers"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            selectByMouse: true
            color: "#30221b"
            background: Rectangle {
                color: "#fff9ec"
                border.color: "#cfbc98"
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
        onClicked: zarnNodeHost.configurePeers(addresses.text, port.text === "" ? 0 : parseInt(port.text, 10),
                                               sharePeer.checked)
    }
}
