import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1180
    height: 780
    minimumWidth: 300
    minimumHeight: 480
    visible: true
    title: qsTr("ZARN Peněženka")

    property bool bookOpened: false
    property int page: 0

    function openBook() {
        bookOpened = true
    }

    function closeBook() {
        nativeWallet.lock()
        bookOpened = false
    }

    function turnTo(index) {
        var chapter = Number(index)
        if (!Number.isInteger(chapter) || chapter < 0 || chapter > 12)
            return
        page = chapter
    }

    Rectangle {
        anchors.fill: parent
        color: "#3b2414"

        Label {
            anchors.centerIn: parent
            color: "#f3e6c8"
            font.pixelSize: 28
            text: qsTr("ZARN Peněženka")
        }
    }
}
