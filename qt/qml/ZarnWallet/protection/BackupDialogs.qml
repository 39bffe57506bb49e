import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts

// The two file dialogs of the post-quantum backup wizard, in a file of their
// own: the wizard creates them when it first needs a file, so the dialog
// module stays out of the program's start-up.
QtObject {
    id: root

    required property var wizard

    readonly property FileDialog saveDialog: FileDialog {
        // The name proposed or last typed: Qt Quick's own dialog (6.4) puts
        // the name of a folder it highlights into the name field, and a
        // name typed after it would be joined to that folder's name.
        property string keptName: ""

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
        onVisibleChanged: {
            if (visible)
                Qt.callLater(root.dressSaveDialog)
        }
    }

    // Opens the save dialog in the folder of the proposed file, with its
    // name in the name field.
    function openSave(proposal) {
        const text = String(proposal)
        if (text !== "") {
            saveDialog.currentFolder = text.slice(0, text.lastIndexOf("/"))
            saveDialog.selectedFile = proposal
            saveDialog.keptName = decodeURIComponent(text.slice(text.lastIndexOf("/") + 1))
        }
        saveDialog.open()
    }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // Qt Quick's own dialog (6.4, no desktop dialog here) carries its
    // labels in English only and gives its filter less room than the
    // filter's text; its parts are found by the name field it shares with
    // them. A desktop's dialog has none of these parts and is left alone.
    function dressSaveDialog() {
        const field = findNamed(root.wizard.windowOverlay, "fileNameTextField")
        if (!field || !field.visible)
            return
        const grid = field.parent
        for (let i = 0; i < grid.children.length; ++i) {
            const part = grid.children[i]
            if (part.text === "File name")
                part.text = qsTranslate("PostQuantumSetup", "Název souboru")
            else if (part.text === "Filter")
                part.text = qsTranslate("PostQuantumSetup", "Filtr")
            else if (part.implicitContentWidthPolicy !== undefined) {
                part.implicitContentWidthPolicy = ComboBox.WidestText
                part.Layout.minimumWidth = Qt.binding(() => part.implicitWidth)
            }
        }
        root.nameField = field
        root.restoreName()
    }

    property Item nameField: null

    // The dialog takes the field's text as the name when the field's
    // editing finishes, as when the reader leaves it. Once the field's text
    // has been set here it no longer follows the dialog's choice, so the
    // chosen file is checked as well: a folder the list highlights later
    // would otherwise be what Save opens.
    function restoreName() {
        const field = root.nameField
        if (!field || field.activeFocus || saveDialog.keptName === "")
            return
        const chosen = decodeURIComponent(String(saveDialog.selectedFile).replace(/.*\//, ""))
        if (field.text === saveDialog.keptName && chosen === saveDialog.keptName)
            return
        field.text = saveDialog.keptName
        field.editingFinished()
    }

    readonly property Connections choiceWatch: Connections {
        target: root.saveDialog

        function onSelectedFileChanged() {
            if (root.saveDialog.visible && root.nameField)
                Qt.callLater(root.restoreName)
        }
    }

    readonly property Connections nameFieldWatch: Connections {
        target: root.nameField

        // A folder highlighted in the list does not become the name; a name
        // the reader types does.
        function onTextChanged() {
            const field = root.nameField
            if (!root.saveDialog.visible)
                return
            if (field.activeFocus)
                root.saveDialog.keptName = field.text
            else
                Qt.callLater(root.restoreName)
        }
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
