import QtQuick
import QtQuick.Templates as T
import "ButtonLook.js" as ButtonLook

// The book's button: parchment, wine red for the main action, dark leather on
// the cover, the header and the footer (ButtonLook.js).
T.Button {
    id: control

    property bool primary: false
    property bool selected: false
    property bool leftAligned: false
    property bool coverAction: false

    readonly property string look: ButtonLook.look(enabled, primary, coverAction, selected)
    readonly property color fill: ButtonLook.fill(look, pressed, hovered)
    readonly property color ink: ButtonLook.ink(look)
    readonly property color edge: ButtonLook.edge(visualFocus, coverAction)
    // What the button draws: its look while it is visible, and the look it
    // had while it is not. Every sync pass makes the wallet busy and idle
    // again, which would otherwise draw anew the buttons of every chapter
    // nobody looks at (a rounded corner costs the software renderer a
    // picture of its own).
    property color shownFill
    property color shownInk

    Binding on shownFill {
        value: control.fill
        when: control.visible
        restoreMode: Binding.RestoreNone
    }

    Binding on shownInk {
        value: control.ink
        when: control.visible
        restoreMode: Binding.RestoreNone
    }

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
        color: control.shownInk
        textFormat: Text.PlainText
        // Lines break between words only: a word too wide for a narrow
        // button is set smaller, and cut at its end only below 9 pixels.
        // Before the button has its width there is nothing to fit: trying
        // every size down to the smallest would load a font for each.
        wrapMode: Text.WordWrap
        fontSizeMode: width > 0 ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 9
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: control.leftAligned ? Text.AlignLeft : Text.AlignHCenter
    }

    background: Rectangle {
        radius: 4
        color: control.shownFill
        border.width: control.visualFocus ? 2 : 1
        border.color: control.edge
    }
}
