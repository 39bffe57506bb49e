import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The contents: one button per chapter in the book's own order. Settings
// (chapter 7) has no button; the header's Settings button leads there.
Rectangle {
    id: root

    required property bool compact
    required property bool narrow
    required property int page
    required property var chapters
    required property var hints
    required property color wine
    required property string displaySerif

    readonly property var order: [0, 1, 2, 3, 11, 4, 5, 12, 6, 8, 9, 10]

    signal chosen(int index)
    signal closeRequested

    function focusFirstChapter() {
        chapterRail.itemAt(0).forceActiveFocus()
    }

    // A chapter reached with the keyboard is scrolled whole into the list.
    function revealChapter(button) {
        const top = button.mapToItem(grid, 0, 0).y
        if (top < list.contentY)
            list.contentY = top
        else if (top + button.height > list.contentY + list.height)
            list.contentY = Math.min(top + button.height - list.height, list.contentHeight - list.height)
    }

    objectName: "chapterPanel"
    clip: true
    gradient: Gradient {
        GradientStop { position: 0; color: "#f1e6cc" }
        GradientStop { position: 1; color: "#dfcda8" }
    }

    Rectangle {
        visible: !root.compact
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: "#b49b73"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.compact ? 5 : 12
        spacing: 5

        Text {
            visible: !root.compact
            text: qsTranslate("Main", "Obsah")
            color: root.wine
            font.family: root.displaySerif
            font.pixelSize: 30
        }

        Flickable {
            id: list

            objectName: "chapterScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            contentWidth: width
            contentHeight: grid.implicitHeight
            // The Basic style shows the handle only while the list moves; a
            // list longer than its column keeps it shown, or the chapters
            // below the edge would give no sign of being there.
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            GridLayout {
                id: grid

                width: list.width - 8
                columns: !root.compact ? 1 : root.narrow ? 3 : 4
                columnSpacing: 4
                rowSpacing: root.compact ? 5 : 4

                Repeater {
                    id: chapterRail

                    model: root.order

                    BookButton {
                        required property int modelData

                        objectName: "chapter" + modelData
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: root.compact ? 1 : -1
                        leftPadding: root.compact ? 2 : 12
                        rightPadding: root.compact ? 2 : 12
                        font.pixelSize: root.compact ? 13 : 15
                        text: root.chapters[modelData]
                        selected: root.page === modelData
                        leftAligned: !root.compact
                        Accessible.description: root.hints[modelData]
                        onClicked: root.chosen(modelData)
                        onActiveFocusChanged: {
                            if (activeFocus)
                                root.revealChapter(this)
                        }
                    }
                }
            }
        }

        BookButton {
            visible: !root.compact
            Layout.fillWidth: true
            text: qsTranslate("Main", "Zavřít knihu")
            onClicked: root.closeRequested()
        }
    }
}
