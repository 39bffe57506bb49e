import QtQuick
import QtQuick.Controls.Basic

// One message of the chat: the nickname, the text, and for other people's
// messages a report button. Both texts come from outside: plain text only.
Rectangle {
    id: root

    // The service's message: "id", "nick", "body", "mine", "time".
    required property var message
    // When it was sent, as the interface writes it; empty when unknown.
    property string time: ""
    property bool busy: false
    readonly property bool mine: message.mine === true

    signal reportRequested(var id)

    implicitHeight: content.implicitHeight + 16
    radius: 6
    color: mine ? "#e2d3b9" : "#f3e8d3"

    Column {
        id: content

        x: 8
        y: 8
        width: root.width - 16
        spacing: 2

        Text {
            objectName: "chatNick"
            width: parent.width
            text: root.message.nick === undefined ? "" : String(root.message.nick)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.bold: true
            color: "#44362c"
        }
        Text {
            objectName: "chatTime"
            width: parent.width
            visible: root.time !== ""
            text: root.time
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#6b5a4b"
        }
        Text {
            objectName: "chatBody"
            width: parent.width
            text: root.message.body === undefined ? "" : String(root.message.body)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#30221b"
        }
        ToolButton {
            objectName: "chatReport"
            visible: !root.mine
            enabled: !root.busy
            text: qsTranslate("ConfessionalPage", "Nahlásit")
            Accessible.name: text
            onClicked: root.reportRequested(root.message.id)
        }
    }
}
