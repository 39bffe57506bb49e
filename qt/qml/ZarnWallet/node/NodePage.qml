import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 12, the own node; its controls are still to come. The peer list and
// port show the node host's current settings.
ColumnLayout {
    id: root

    Text {
        objectName: "localNodeStatus"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.bold: true
        color: "#564538"
    }
    TextArea {
        objectName: "ownNodePeers"
        Layout.fillWidth: true
        Layout.preferredHeight: 130
        enabled: false
        text: zarnNodeHost.peers.join("\n")
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        color: "#30221b"
        background: Rectangle {
            color: "#fff9ec"
            border.color: "#cfbc98"
            radius: 6
        }
    }
    BookField {
        objectName: "ownNodePeerPort"
        Layout.fillWidth: true
        enabled: false
        text: String(zarnNodeHost.listenPort)
        placeholderText: qsTr("Port veřejného peer spojení")
    }
}
