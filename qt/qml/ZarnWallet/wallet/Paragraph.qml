import QtQuick
import QtQuick.Layouts

// A line of text of the wallet page: full width, wrapped, always plain text,
// since much of what the page shows comes from outside the program.
Text {
    Layout.fillWidth: true
    wrapMode: Text.Wrap
    color: "#564538"
    font.pixelSize: 15
    textFormat: Text.PlainText
}
