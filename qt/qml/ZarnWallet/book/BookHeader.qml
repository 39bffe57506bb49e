import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The dark bar above the book: product word, version, languages and
// Settings. In a foldable layout the open book folds it away behind a
// toggle that also shows and hides the chapter list.
Rectangle {
    id: root

    required property bool compact
    required property bool bookOpened
    required property bool toolbarOpen
    required property bool toggleVisible
    required property bool toolbarExpanded
    required property string displaySerif

    signal settingsRequested
    signal closeRequested
    signal toggleRequested

    function focusToggle() {
        toggle.forceActiveFocus()
    }

    // The narrowest a header button may get: its longest word and padding.
    // A narrow window wraps the buttons' texts and shortens the product word
    // and the version rather than pushing a button out of the row; the row
    // shrinks only items that fill the width, each capped at its own size
    // (rounded up: the row snaps sizes to whole pixels, and a text a fraction
    // narrower than its own width elides or wraps).
    function narrowest(button) {
        const words = button.text.split(/\s+/).map(word => buttonMetrics.advanceWidth(word))
        return Math.ceil(Math.max(0, ...words)) + button.leftPadding + button.rightPadding
    }

    height: (toolbarOpen ? details.height : 0) + (toggle.visible ? 44 : 0)
    Behavior on height {
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }
    clip: true
    color: "#1d1512"

    Item {
        id: details

        width: parent.width
        height: root.compact ? 100 : 66
        y: root.toolbarOpen ? 0 : -height
        Behavior on y {
            NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
        }
        visible: y + height > 0
        enabled: root.toolbarOpen

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: root.compact ? 10 : 28
            anchors.rightMargin: root.compact ? 10 : 28
            height: root.compact ? 50 : 66
            spacing: 10

            Rectangle {
                implicitWidth: 7
                implicitHeight: 7
                rotation: 45
                color: "#efd3a0"
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Layout.preferredWidth
                text: "ZARN"
                elide: Text.ElideRight
                color: "#efd3a0"
                font.family: root.displaySerif
                font.bold: true
                font.letterSpacing: 2
                font.pixelSize: root.compact ? 17 : 21
            }
            Text {
                visible: !root.compact
                text: qsTranslate("Main", "Peněženka")
                color: "#bb9f87"
                font.pixelSize: 14
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Layout.preferredWidth
                text: "v" + Qt.application.version
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#e1be8f"
                font.pixelSize: 12
            }
            Item {
                id: wideLanguages
                visible: !root.compact
                implicitWidth: languages.implicitWidth
                implicitHeight: languages.implicitHeight
            }
            FrameButton {
                id: settingsButton

                objectName: "openSettings"
                Layout.fillWidth: true
                Layout.minimumWidth: root.narrowest(settingsButton)
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Layout.preferredWidth
                coverAction: true
                text: qsTranslate("Main", "Nastavení")
                Accessible.name: text
                onClicked: root.settingsRequested()
            }
            FrameButton {
                id: closeButton

                Layout.fillWidth: true
                Layout.minimumWidth: root.narrowest(closeButton)
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Layout.preferredWidth
                visible: root.compact && root.bookOpened
                coverAction: true
                text: qsTranslate("Main", "Zavřít knihu")
                onClicked: root.closeRequested()
            }
        }

        RowLayout {
            visible: root.compact
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            height: 50
            spacing: 10

            Text {
                text: qsTranslate("Main", "Jazyk")
                color: "#efd3a0"
                font.pixelSize: 14
            }
            Item {
                id: compactLanguages
                implicitWidth: languages.implicitWidth
                implicitHeight: languages.implicitHeight
            }
        }

        // One set of language buttons, placed in the first row when wide and
        // in the second row when compact.
        LanguageSwitch {
            id: languages
            parent: root.compact ? compactLanguages : wideLanguages
            anchors.fill: parent
            inHeader: true
        }
    }

    FontMetrics {
        id: buttonMetrics

        font: settingsButton.font
    }

    FrameButton {
        id: toggle

        objectName: "toolbarToggle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 44
        visible: root.toggleVisible
        coverAction: true
        text: root.toolbarExpanded ? qsTranslate("Main", "Skrýt lištu") : qsTranslate("Main", "Zobrazit lištu")
        Accessible.description: qsTranslate("Main", "Kapitoly, nastavení a jazyk")
        onClicked: root.toggleRequested()
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#50392a"
    }
}
