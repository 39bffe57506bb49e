import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The post-quantum protection notice; its texts and its automatic opening
// are still to come. The settings chapter opens it by hand.
Popup {
    id: notice

    required property bool eligible
    required property bool reminderEnabled
    property bool setupAvailable: false
    property bool setupUnlocked: false
    property int backupState: 0

    signal setupRequested
    signal dismissReminder

    function openFromSettings() {
        open()
    }

    objectName: "postQuantumProtection"
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(420, (parent ? parent.width : 444) - 24)

    contentItem: ColumnLayout {
        BookButton {
            objectName: "openPqBackupWizard"
            Layout.fillWidth: true
            visible: notice.setupAvailable
            enabled: notice.setupUnlocked
            text: qsTr("Připravit nebo ověřit zálohu")
            Accessible.name: text
            onClicked: notice.setupRequested()
        }
    }
}
