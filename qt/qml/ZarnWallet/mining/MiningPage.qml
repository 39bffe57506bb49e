import QtQuick
import QtQuick.Layouts

// Chapter 5, CPU mining; its controls are still to come.
ColumnLayout {
    id: root
}
