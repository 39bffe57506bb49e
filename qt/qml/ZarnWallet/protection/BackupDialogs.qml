import QtQuick
import QtQuick.Dialogs

// The two file dialogs of the post-quantum backup wizard, in a file of their
// own: the wizard creates them when it first needs a file, so the dialog
// module stays out of the program's start-up.
QtObject {
    id: root

    required property var wizard

    readonly property FileDialog saveDialog: FileDialog {
        objectName: "pqSaveDialog"
        title: qsTranslate("PostQuantumSetup", "Uložit novou šifrovanou zálohu")
        fileMode: FileDialog.SaveFile
        // Qt Quick's own dialog, used where the desktop offers none, labels
        // its button "Open" in every mode unless told.
        acceptLabel: qsTranslate("PostQuantumSetup", "Uložit")
        defaultSuffix: "zarnpq"
        nameFilters: [qsTranslate("PostQuantumSetup", "Postkvantová záloha ZARN (*.zarnpq)")]
        onAccepted: root.wizard.completePicker(1, selectedFile)
        onRejected: root.wizard.completePicker(1, "")
    }

    readonly property FileDialog openDialog: FileDialog {
        objectName: "pqOpenDialog"
        title: qsTranslate("PostQuantumSetup", "Otevřít postkvantovou zálohu")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTranslate("PostQuantumSetup", "Postkvantová záloha ZARN (*.zarnpq)")]
        onAccepted: root.wizard.completePicker(2, selectedFile)
        onRejected: root.wizard.completePicker(2, "")
    }
}
