import QtQuick
import "ButtonLook.js" as ButtonLook

// BookButton's look and behaviour built from plain Qt Quick items, for the
// cover, the header and the footer: the window's first frame then needs no
// Controls templates, which load with the pages after it. It takes the
// focus on Tab and on a click, answers Space, Enter and Return as a click,
// and shows the focus frame only when the keyboard brought the focus, as
// the templates' visualFocus does. The item cannot see why it got the
// focus; a Tab that brought it ends here, with the key's release.
Item {
    id: control

    property string text
    property font font
    property bool primary: false
    property bool selected: false
    property bool leftAligned: false
    property bool coverAction: false
    property real padding: 6
    property real leftPadding: 14
    property real rightPadding: 14
    readonly property bool hovered: pointer.containsMouse
    readonly property bool pressed: pointer.pressed || inner.keyPressed
    // Shown for a focus that came by Tab or Backtab; not for one given by a
    // click, by the program or by the window becoming active again.
    readonly property bool visualFocus: activeFocus && inner.keyboardFocus
    readonly property alias contentItem: label
    readonly property alias background: frame

    readonly property string look: ButtonLook.look(enabled, primary, coverAction, selected)
    readonly property color fill: ButtonLook.fill(look, pressed, hovered)
    readonly property color ink: ButtonLook.ink(look)
    readonly property color edge: ButtonLook.edge(visualFocus, coverAction)

    signal clicked

    function activationKey(event) {
        return event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return
               || event.key === Qt.Key_Select
    }

    font.pixelSize: 14
    font.weight: primary || selected ? Font.DemiBold : Font.Medium
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(44, label.implicitHeight + 10)
    activeFocusOnTab: true

    QtObject {
        id: inner

        property bool keyPressed: false
        property bool keyboardFocus: false
        // A Tab pressed while this button had the focus took it away (or
        // found nothing else): its release brings no focus.
        property bool tabPressed: false
    }

    onActiveFocusChanged: {
        inner.keyPressed = false
        inner.keyboardFocus = false
        inner.tabPressed = false
    }
    onEnabledChanged: inner.keyPressed = false

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
            inner.tabPressed = true
        if (!activationKey(event))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            inner.keyPressed = true
    }
    Keys.onReleased: event => {
        if ((event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) && !event.isAutoRepeat) {
            inner.keyboardFocus = !inner.tabPressed
            inner.tabPressed = false
        }
        if (!activationKey(event) || event.isAutoRepeat)
            return
        event.accepted = true
        if (inner.keyPressed) {
            inner.keyPressed = false
            control.clicked()
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: control.clicked()

    Rectangle {
        id: frame

        anchors.fill: parent
        radius: 4
        color: control.fill
        border.width: control.visualFocus ? 2 : 1
        border.color: control.edge
    }

    Text {
        id: label

        x: control.leftPadding
        y: control.padding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - 2 * control.padding
        text: control.text
        font: control.font
        color: control.ink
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

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        onPressed: {
            control.forceActiveFocus(Qt.MouseFocusReason)
            inner.keyboardFocus = false
        }
        onClicked: control.clicked()
    }
}
