import QtQuick
import QtQuick.Layouts

// One framed strip: whether funds on the post-quantum key are confirmed, and
// how far the post-quantum backup of the open wallet has come. It reads the
// root-context properties pqStatusBadge and pqSetup itself; either may be
// missing or null.
Rectangle {
    id: root

    readonly property var controller: typeof pqStatusBadge === "undefined" ? null : pqStatusBadge
    readonly property bool confirmed: root.controller !== null && root.controller.confirmed === true
    readonly property int backupState: typeof pqSetup === "undefined" || pqSetup === null ? -1 : pqSetup.backupState

    readonly property string labelText: root.confirmed ? qsTr("PQ prostředky potvrzeny")
                                                       : qsTr("Postkvantová ochrana neaktivní nebo neověřená")
    readonly property string backupText: {
        switch (root.backupState) {
        case 2:
            return qsTr("Záloha ověřena")
        case 1:
            return qsTr("Záloha uložena · čeká na ověření")
        case 3:
            return qsTr("Stav zálohy nelze ověřit")
        default:
            return qsTr("Záloha zatím neověřena")
        }
    }
    readonly property string detailText: root.confirmed
        ? qsTr("Vlastním uzlem ověřeno: %1 ZARN v PQ výstupech. Nejde o potvrzení ochrany celého zůstatku.")
              .arg(root.controller !== null && root.controller.amount !== undefined ? String(root.controller.amount) : "")
        : qsTr("Barevný štít se objeví až po ověření potvrzených prostředků na postkvantovém klíči.")
    readonly property color ink: root.confirmed ? "#173f30" : "#282828"

    objectName: "pqProtectionBadge"
    Layout.fillWidth: true
    implicitHeight: content.height + 20
    radius: 8
    color: root.confirmed ? "#e1eee7" : "#ededed"
    border.color: root.confirmed ? "#368263" : "#8a8a8a"

    Accessible.role: Accessible.StaticText
    Accessible.name: root.labelText + ". " + (backupLine.visible ? root.backupText + ". " : "") + root.detailText

    // Positioners, not layouts: the wrapped texts' height follows the width
    // the frame is given, and layouts nested in a page layout would lay such
    // texts out in a loop.
    Row {
        id: content

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 10

        Image {
            objectName: "pqProtectionShield"
            width: 48
            height: 48
            source: root.confirmed ? "qrc:/pq-brand/pq-shield-confirmed.png" : "qrc:/pq-brand/pq-shield-inactive.png"
            sourceSize.width: 96
            sourceSize.height: 96
            fillMode: Image.PreserveAspectFit
            smooth: true
            // The Android emulator's GLES rejects mipmaps for this texture.
            mipmap: false
            Accessible.ignored: true
        }

        Column {
            width: Math.max(0, content.width - 48 - content.spacing)
            spacing: 3

            Text {
                width: parent.width
                text: root.labelText
                font.bold: true
                color: root.ink
                wrapMode: Text.WordWrap
            }
            Text {
                id: backupLine

                objectName: "pqBackupStatus"
                width: parent.width
                visible: root.backupState >= 0
                text: root.backupText
                font.bold: true
                font.pixelSize: 13
                color: root.ink
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "pqBadgeDetail"
                width: parent.width
                text: root.detailText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: root.confirmed ? "#27583f" : "#484848"
                wrapMode: Text.WordWrap
            }
        }
    }
}
