import QtQuick
import QtQuick.Layouts

// The panel that adds or restores a wallet book inside the wallet page; its
// forms are still to come.
ColumnLayout {
    id: pane

    property string mode: ""
    property url chosenFile
    property string inputError: ""
    readonly property bool personal: mode === "personal" || mode === "backup"

    signal finished

    function reset() {
        mode = ""
        chosenFile = ""
        inputError = ""
    }

    function clearSecrets() {
    }

    spacing: 8
}
