import QtQuick
import QtQuick.Layouts

// The configured peers and how each answered the last tip poll: a usable
// head, or why it was refused. The rows and their texts come from the peer
// component; addresses are the user's own text and reasons may carry a
// peer's words, so both are plain text.
ColumnLayout {
    id: root

    required property var rows

    spacing: 4

    Repeater {
        model: root.rows
        ColumnLayout {
            required property var modelData

            objectName: "ownNodePeerDetail"
            Layout.fillWidth: true
            spacing: 0

            Text {
                objectName: "peerDetailUrl"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.bold: true
                color: "#30221b"
                text: modelData.url
            }
            Text {
                objectName: "peerDetailReason"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: modelData.answered ? "#326947" : "#68291f"
                text: modelData.text
            }
        }
    }
}
