import QtQuick
import QtQuick.Layouts

// A line of the altar chapter: full width, wrapped at words, plain text.
Text {
    Layout.fillWidth: true
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
    color: "#4c3b2d"
    font.pixelSize: 14
}
