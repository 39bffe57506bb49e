import QtQuick
import QtQuick.Controls.Basic

// The post-quantum backup wizard over the PqSetup controller; its stages are
// still to come.
Popup {
    id: wizard

    required property var controller

    objectName: "pqBackupWizard"
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(500, (parent ? parent.width : 520) - 20)
}
