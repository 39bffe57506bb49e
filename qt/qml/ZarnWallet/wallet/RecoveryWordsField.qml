import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Recovery words as the user copies them from paper: several lines, shown
// rather than dotted, kept out of the input method's prediction and memory.
// The field grows with the words up to a few lines and then scrolls inside,
// so that a long paste leaves the fields below it in reach.
ScrollView {
    id: root

    property alias text: input.text
    // The text area's placeholder; the outer item has none of its own.
    property string hint: ""
    readonly property alias input: input
    // Rows of text before the field scrolls instead of growing.
    readonly property int visibleRows: 5

    function clear() {
        // Assigned rather than cleared: clear() keeps the words in the undo
        // history, where Ctrl+Z would bring them back.
        input.text = ""
    }

    readonly property real rowsHeight: input.topPadding + input.bottomPadding + visibleRows * fontMetrics.lineSpacing

    Layout.fillWidth: true
    Layout.preferredHeight: Math.min(input.implicitHeight, rowsHeight)
    Layout.maximumHeight: rowsHeight
    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    FontMetrics {
        id: fontMetrics

        font: input.font
    }

    TextArea {
        id: input

        placeholderText: root.hint
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: "#30221b"
        placeholderTextColor: "#6b5a4b"
        font.pixelSize: 15
        Accessible.name: placeholderText
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        background: Rectangle {
            radius: 4
            color: "#fffaee"
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? "#965728" : "#cabb9d"
        }
    }
}
