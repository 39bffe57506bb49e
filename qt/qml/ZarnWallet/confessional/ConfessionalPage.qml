import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Chapter 9, the global chat; its rooms and messages are still to come.
ColumnLayout {
    id: root

    ComboBox {
        objectName: "confessionalRooms"
        Layout.fillWidth: true
        enabled: false
        Accessible.name: qsTr("Místnost")
    }
}
