import QtQuick
import QtQuick.Layouts

// Chapter 6, the scripture; the reader is still to come. It asks the window
// for the top of the page whenever the reader moves to another place.
ColumnLayout {
    id: root

    signal requestedTop
}
