import QtQuick
import QtQuick.Layouts

// The per-wallet choice of public or private amounts for future post-quantum
// transfers; its choices are still to come.
ColumnLayout {
    id: panel

    required property string walletAddress
    required property var preferenceStore
    property string savedChoice: ""
    property bool saveFailed: false
}
