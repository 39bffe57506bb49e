import QtQuick
import QtQuick.Layouts

// A wrapped line of the settings chapter. Texts from the controllers come
// already translated and are shown as plain text.
Text {
    Layout.fillWidth: true
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
    color: "#564538"
}
