import QtQuick
import QtQuick.Controls.Basic

// The book's text field: a light sheet with a thin rule, a wider brown rule
// while it has the focus, and a wide red rule while its value is refused.
TextField {
    id: control

    // The value was refused; the field says so until this is cleared.
    property bool faulty: false

    implicitHeight: 46
    leftPadding: 12
    rightPadding: 12
    font.pixelSize: 15
    color: "#30221b"
    placeholderTextColor: "#6b5a4b"
    selectionColor: "#6d3327"
    selectedTextColor: "#fff5df"
    selectByMouse: true

    background: Rectangle {
        radius: 4
        color: "#fffaee"
        border.width: control.faulty || control.activeFocus ? 2 : 1
        border.color: control.faulty ? "#a3322a" : control.activeFocus ? "#965728" : "#cabb9d"
    }
}
