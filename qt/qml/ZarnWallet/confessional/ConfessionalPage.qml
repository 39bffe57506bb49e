import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 9, the public chat. The page tells the controller when it is on
// screen, so that it polls only then; a joined room stays joined between
// visits. Nicknames and messages come from other people and are shown as
// plain text only.
ColumnLayout {
    id: root

    // The messages on show. The controller announces every poll with the
    // one change signal; taking its list only when the messages differ
    // keeps the list's delegates and scroll position between polls.
    property var shownMessages: []

    function syncMessages() {
        // A copy: a list read from a property keeps reading the property.
        const next = Array.from(confessional.messages)
        const idAt = (list, index) => list.length > 0 ? list[index < 0 ? list.length - 1 : index].id : undefined
        if (next.length !== shownMessages.length || idAt(next, 0) !== idAt(shownMessages, 0)
                || idAt(next, -1) !== idAt(shownMessages, -1))
            shownMessages = next
    }

    spacing: 10

    Component.onCompleted: {
        syncMessages()
        confessional.setVisible(true)
    }
    Component.onDestruction: confessional.setVisible(false)

    ComboBox {
        id: roomPicker

        objectName: "confessionalRooms"
        Layout.fillWidth: true
        enabled: !confessional.busy
        model: confessional.rooms
        textRole: "name"
        valueRole: "code"
        Accessible.name: qsTr("Místnost")
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        BookButton {
            objectName: "confessionalJoin"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            enabled: !confessional.busy && roomPicker.currentIndex >= 0
            text: qsTr("Vstoupit")
            Accessible.name: text
            onClicked: confessional.join(roomPicker.currentValue)
        }
        BookButton {
            objectName: "confessionalLeave"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visible: confessional.joined
            enabled: !confessional.busy
            text: qsTr("Odejít")
            Accessible.name: text
            onClicked: confessional.leave()
        }
    }
    Text {
        objectName: "confessionalPresence"
        Layout.fillWidth: true
        visible: confessional.joined
        text: qsTr("%1 · Online %2").arg(confessional.nickname).arg(confessional.online)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#44362c"
    }
    ListView {
        id: history

        objectName: "confessionalHistory"
        Layout.fillWidth: true
        Layout.preferredHeight: 295
        visible: confessional.joined
        clip: true
        spacing: 5
        model: root.shownMessages
        delegate: ChatMessage {
            width: history.width
            required property var modelData

            message: modelData
            time: confessional.messageTime(Number(modelData.time) || 0)
            busy: confessional.busy
            onReportRequested: id => confessional.report(id)
        }
        ScrollBar.vertical: ScrollBar {}
        onCountChanged: Qt.callLater(positionViewAtEnd)
    }
    Text {
        objectName: "confessionalEmpty"
        Layout.fillWidth: true
        visible: confessional.joined && history.count === 0
        wrapMode: Text.Wrap
        text: qsTr("V místnosti zatím nikdo nic nenapsal.")
        color: "#6b5a4b"
    }
    BookField {
        id: message

        objectName: "confessionalMessage"
        Layout.fillWidth: true
        visible: confessional.joined
        enabled: !confessional.busy
        maximumLength: 500
        placeholderText: qsTr("Veřejná zpráva")
        onAccepted: confessional.send(text)
    }
    BookButton {
        objectName: "confessionalSend"
        Layout.fillWidth: true
        visible: confessional.joined
        enabled: !confessional.busy && message.text.trim() !== ""
        text: qsTr("Odeslat zprávu")
        Accessible.name: text
        onClicked: confessional.send(message.text)
    }
    Text {
        objectName: "confessionalError"
        Layout.fillWidth: true
        visible: confessional.error !== ""
        text: confessional.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#682f23"
    }

    Connections {
        target: confessional

        function onChanged() {
            root.syncMessages()
        }

        function onSent() {
            message.clear()
        }
    }
}
