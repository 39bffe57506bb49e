import QtQuick
import QtQuick.Layouts

// The open book: the contents beside the paper, or above it when compact.
Rectangle {
    id: root

    required property bool compact
    required property bool narrow
    required property bool panelShown
    required property int page
    required property var chapters
    required property var hints
    required property color wine
    required property string displaySerif
    required property bool pageActive
    required property var pageSource
    readonly property Item pageItem: paper.pageItem

    signal chosen(int index)
    signal closeRequested

    function focusFirstChapter() {
        panel.focusFirstChapter()
    }

    function scrollToTop() {
        paper.scrollToTop()
    }

    function reveal(item) {
        paper.reveal(item)
    }

    objectName: "openBookFrame"
    radius: 10
    color: "#572921"
    border.color: "#8e6348"

    GridLayout {
        anchors.fill: parent
        anchors.margins: root.compact ? 4 : 8
        columns: root.compact ? 1 : 2
        rowSpacing: 0
        columnSpacing: 0

        ChapterPanel {
            id: panel

            visible: root.panelShown
            Layout.fillWidth: root.compact
            Layout.fillHeight: !root.compact
            Layout.preferredWidth: root.compact ? -1 : 235
            Layout.preferredHeight: root.compact ? (root.narrow ? 220 : 170) : -1
            compact: root.compact
            narrow: root.narrow
            page: root.page
            chapters: root.chapters
            hints: root.hints
            wine: root.wine
            displaySerif: root.displaySerif
            onChosen: index => root.chosen(index)
            onCloseRequested: root.closeRequested()
        }

        Paper {
            id: paper

            Layout.fillWidth: true
            Layout.fillHeight: true
            compact: root.compact
            title: root.chapters[root.page]
            wine: root.wine
            displaySerif: root.displaySerif
            pageActive: root.pageActive
            pageSource: root.pageSource
        }
    }
}
