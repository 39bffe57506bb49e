import QtQuick
import QtQuick.Layouts

// The settings of the mobile build inside the settings chapter; shown only
// on Android, still to come.
ColumnLayout {
    id: root

    property string action: ""
    property string issue: ""

    function reset() {
        action = ""
        issue = ""
    }

    visible: mobile.android
}
