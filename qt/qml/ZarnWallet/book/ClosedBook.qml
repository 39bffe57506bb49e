import QtQuick
import ZarnWallet

// The closed book: its shadow, the block of pages and the leather cover with
// the title and the one button. The cover turns open about its left edge.
Item {
    id: root

    required property string title
    required property string displaySerif
    // The cover's picture: the file, or the same picture decoded ahead of
    // the window by the program.
    required property url picture

    readonly property real coverWidth: Math.max(182, Math.min(420, width - 56, (height - 40) * 0.8))

    signal openRequested
    signal coverTurned

    function turnCover() {
        turning.start()
    }

    function resetCover() {
        turn.angle = 0
    }

    function focusCoverButton() {
        coverButton.forceActiveFocus()
    }

    objectName: "closedBook"

    Rectangle {
        x: cover.x + (cover.width - width) / 2 + 6
        y: cover.y + (cover.height - height) / 2 + 8
        width: cover.width + 12
        height: cover.height + 10
        radius: 10
        color: "#110d0b"
    }

    Rectangle {
        x: cover.x + 10
        y: cover.y + 6
        width: cover.width
        height: cover.height
        radius: 9
        color: "#bda476"
        border.color: "#725034"
    }

    Item {
        id: cover

        width: root.coverWidth
        height: width * 1.25
        anchors.centerIn: parent
        transform: Rotation {
            id: turn
            origin.x: 0
            origin.y: cover.height / 2
            axis { x: 0; y: 1; z: 0 }
            angle: 0
        }

        Image {
            anchors.fill: parent
            source: root.picture
            fillMode: Image.PreserveAspectCrop
            smooth: true
            mipmap: true
            Accessible.ignored: true
        }

        Column {
            width: cover.width - 34
            anchors.horizontalCenter: parent.horizontalCenter
            y: cover.height * 0.49
            spacing: Math.round(cover.width * 0.035)

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.title
                textFormat: Text.PlainText
                color: "#f5d699"
                style: Text.Raised
                styleColor: "#381a13"
                font.family: root.displaySerif
                font.pixelSize: cover.width * 0.127
                lineHeight: 0.9
            }

            FrameButton {
                id: coverButton
                objectName: "openBook"
                anchors.horizontalCenter: parent.horizontalCenter
                coverAction: true
                text: qsTranslate("Main", "Otevřít peněženku")
                onClicked: root.openRequested()
            }
        }
    }

    SequentialAnimation {
        id: turning

        NumberAnimation {
            target: turn
            property: "angle"
            from: 0
            to: -75
            duration: 225
            easing.type: Easing.InCubic
        }
        ScriptAction {
            script: root.coverTurned()
        }
    }
}
