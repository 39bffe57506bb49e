import QtQuick
import QtQuick.Templates as T

// The book's button: parchment, wine red for the main action, dark leather on
// the cover, the header and the footer. The first style that applies wins:
// disabled, primary, cover, selected, normal.
T.Button {
    id: control

    property bool primary: false
    property bool selected: false
    property bool leftAligned: false
    property bool coverAction: false

    readonly property string look: !enabled ? "disabled"
                                            : primary ? "primary"
                                                      : coverAction ? "cover"
                                                                    : selected ? "selected" : "normal"
    readonly property color fill: {
        switch (look) {
        case "disabled":
            return "#e8ddc5"
        case "primary":
            return pressed ? "#4b1c17" : hovered ? "#743026" : "#62251e"
        case "cover":
            return hovered ? "#6a2d1d" : "#401a14"
        case "selected":
            return "#decca5"
        default:
            return hovered ? "#eddfbf" : "#f8efd9"
        }
    }
    readonly property color ink: look === "disabled" ? "#6d5d52"
                                                     : look === "primary" || look === "cover" ? "#fff5dc" : "#471e1b"
    // With coverAction the style is always disabled, primary or cover.
    readonly property color edge: visualFocus ? "#955619" : coverAction ? "#b19358" : "#cdbb97"

    font.pixelSize: 14
    font.weight: primary || selected ? Font.DemiBold : Font.Medium
    leftPadding: 14
    rightPadding: 14
    hoverEnabled: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitContentHeight + 10)
    padding: 6

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.ink
        textFormat: Text.PlainText
        // Lines break between words only: a word too wide for a narrow
        // button is set smaller, and cut at its end only below 9 pixels.
        wrapMode: Text.WordWrap
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: control.leftAligned ? Text.AlignLeft : Text.AlignHCenter
    }

    background: Rectangle {
        radius: 4
        color: control.fill
        border.width: control.visualFocus ? 2 : 1
        border.color: control.edge
    }
}
