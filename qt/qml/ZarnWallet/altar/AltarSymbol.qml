import QtQuick

// The small line drawing of an altar offering; the drawings are still to
// come, so every kind shows an empty square for now.
Canvas {
    id: symbol

    required property string kind

    width: 34
    height: 34
    Accessible.ignored: true
    onKindChanged: requestPaint()
    onPaint: getContext("2d").clearRect(0, 0, width, height)
}
