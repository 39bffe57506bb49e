import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZarnWallet

// The post-quantum backup wizard. Every decision belongs to the PqSetup
// controller; the wizard presents its stage and hands over the results of
// its two file dialogs, but only while the controller still waits for them.
Popup {
    id: root

    required property var controller
    property url selectedBackup: ""
    property url pendingSelection: ""
    property bool pickerReturned: false
    // The file dialogs, made when the wizard first needs one.
    property var dialogs: null
    // Where Qt Quick's own file dialog puts its parts.
    readonly property Item windowOverlay: T.Overlay.overlay

    component Body: Text {
        Layout.fillWidth: true
        color: "#49392f"
        wrapMode: Text.WordWrap
    }
    component Action: BookButton {
        Layout.fillWidth: true
        Accessible.name: text
    }

    function openDialog(forSaving) {
        if (!dialogs)
            dialogs = Qt.createComponent("BackupDialogs.qml").createObject(root, { wizard: root })
        if (forSaving)
            dialogs.openSave(controller.proposedBackup())
        else
            dialogs.openDialog.open()
    }

    // A file dialog closed; destination is empty when it was cancelled.
    function completePicker(stage, destination) {
        if (!controller.waitingForPicker || controller.stage !== stage)
            return
        pendingSelection = destination
        pickerReturned = true
        consumeSelection()
    }

    function consumeSelection() {
        if (!pickerReturned || !controller.unlocked || !controller.waitingForPicker)
            return
        const destination = pendingSelection
        pendingSelection = ""
        pickerReturned = false
        controller.finishPicker()
        if (String(destination) === "")
            return
        if (controller.stage === 1) {
            if (controller.save(destination)) {
                codeRecorded.checked = false
                selectedBackup = ""
            }
        } else if (controller.stage === 2) {
            selectedBackup = destination
        }
    }

    function errorText(code) {
        switch (code) {
        case "create":
            return qsTr("Vytvoření klíče se nezdařilo.")
        case "save":
            return qsTr("Soubor se nepodařilo bezpečně uložit. Vyber nové prázdné umístění.")
        case "persist":
            return qsTr("Ověření se nepodařilo uložit do této peněženky.")
        case "saved-persist":
            return qsTr("Soubor je uložený, ale místní stav se nepodařilo zapsat. Nezakládej další klíč; ověř právě uloženou zálohu.")
        case "restore":
            return qsTr("Obnova se nezdařila. Zkontroluj soubor, kód a vybranou peněženku.")
        default:
            return ""
        }
    }

    function verifyBackup() {
        if (controller.restore(selectedBackup, codeField.text)) {
            codeField.clear()
            selectedBackup = ""
        }
    }

    objectName: "pqBackupWizard"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(500, (parent ? parent.width : 520) - 20)
    height: Math.min(column.implicitHeight + topPadding + bottomPadding, (parent ? parent.height : 620) - 20)
    padding: 16

    background: Rectangle {
        color: "#fff8e9"
        border.color: "#83694b"
        radius: 8
    }

    onAboutToShow: {
        selectedBackup = ""
        codeField.clear()
        controller.reset()
    }
    onClosed: {
        if (dialogs) {
            dialogs.saveDialog.close()
            dialogs.openDialog.close()
        }
        pendingSelection = ""
        pickerReturned = false
        selectedBackup = ""
        codeField.clear()
        codeRecorded.checked = false
        controller.reset()
    }

    Connections {
        target: root.controller
        enabled: root.visible

        function onChanged() {
            if (!root.controller.unlocked) {
                codeField.clear()
                // With a dialog still open the wizard stays, its content
                // hidden, so that the returning dialog can be matched.
                if (!root.controller.waitingForPicker)
                    root.close()
            } else if (root.controller.stage === 0 && root.pickerReturned) {
                root.close()
            } else {
                root.consumeSelection()
            }
        }
    }

    contentItem: Flickable {
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.implicitHeight
        visible: root.controller.unlocked
        enabled: root.controller.unlocked

        ColumnLayout {
            id: column

            width: root.availableWidth
            spacing: 10

            Body {
                text: qsTr("Postkvantová záloha")
                font.bold: true
                font.pixelSize: 20
            }
            Body {
                objectName: "pqIntro"
                visible: root.controller.stage === 0
                text: root.controller.backupState === 3
                      ? qsTr("Uložený stav zálohy nelze bezpečně načíst. Nevytvářej nový klíč.")
                      : root.controller.owner !== ""
                        ? qsTr("Tato peněženka už má ověřenou zálohu. Můžeš znovu zkontrolovat soubor a kód.")
                        : qsTr("Vytvoř samostatný klíč pro budoucí platby. K jeho obnovení budeš potřebovat šifrovaný soubor a zvlášť uložený obnovovací kód.")
            }
            Action {
                objectName: "pqCreate"
                visible: root.controller.stage === 0 && root.controller.backupState === 0
                text: qsTr("Vytvořit novou zálohu")
                onClicked: root.controller.generate()
            }
            Action {
                objectName: "pqUseExisting"
                visible: root.controller.stage === 0 && root.controller.backupState !== 3
                text: qsTr("Ověřit existující zálohu")
                onClicked: root.controller.beginRestore()
            }
            Body {
                visible: root.controller.stage === 1
                text: qsTr("Zapiš si celý obnovovací kód a ulož ho odděleně od souboru. Každý, kdo má obojí, může klíč obnovit.")
            }
            TextEdit {
                objectName: "pqRecoveryCode"
                Layout.fillWidth: true
                visible: root.controller.stage === 1
                text: root.controller.recoveryCode
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 17
                color: "#30221b"
                Accessible.name: qsTr("Obnovovací kód")
            }
            CheckBox {
                id: codeRecorded

                objectName: "pqCodeRecorded"
                Layout.fillWidth: true
                visible: root.controller.stage === 1
                text: qsTr("Uložil jsem si kód zvlášť.")
                Accessible.name: text
            }
            Action {
                objectName: "pqChooseSave"
                visible: root.controller.stage === 1
                enabled: codeRecorded.checked
                text: qsTr("Uložit šifrovaný soubor")
                onClicked: {
                    if (root.controller.beginPicker())
                        root.openDialog(true)
                }
            }
            Body {
                objectName: "pqSavedFile"
                visible: root.controller.stage === 2 && root.controller.savedFile !== ""
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
                font.bold: true
                text: qsTr("Záloha je uložená v souboru %1").arg(root.controller.savedFile)
            }
            Body {
                visible: root.controller.stage === 2
                text: qsTr("Pro ověření obnovy vyber uložený soubor a zadej svůj kód.")
            }
            Action {
                objectName: "pqChooseRestore"
                visible: root.controller.stage === 2
                text: String(root.selectedBackup) === "" ? qsTr("Vybrat záložní soubor") : qsTr("Vybrat jiný soubor")
                onClicked: {
                    if (root.controller.beginPicker())
                        root.openDialog(false)
                }
            }
            BookField {
                id: codeField

                objectName: "pqVerifyCode"
                Layout.fillWidth: true
                visible: root.controller.stage === 2
                echoMode: TextInput.Password
                maximumLength: 150
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                placeholderText: qsTr("Obnovovací kód")
                Accessible.name: qsTr("Obnovovací kód")
                onAccepted: {
                    if (verifyButton.enabled)
                        root.verifyBackup()
                }
            }
            Action {
                id: verifyButton

                objectName: "pqVerify"
                visible: root.controller.stage === 2
                enabled: codeField.text !== "" && String(root.selectedBackup) !== ""
                text: qsTr("Ověřit obnovení klíče")
                onClicked: root.verifyBackup()
            }
            Body {
                objectName: "pqVerifiedState"
                visible: root.controller.stage === 3
                text: qsTr("Záloha ověřena. Obnovený klíč podepsal kontrolní zprávu. Tvoje dosavadní mince jsou stále na původních výstupech.")
            }
            Body {
                objectName: "pqRestoredOwner"
                visible: root.controller.owner !== "" && (root.controller.stage === 0 || root.controller.stage === 3)
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
                text: qsTr("Identifikátor obnoveného klíče") + "\n" + root.controller.owner
            }
            Body {
                objectName: "pqSetupError"
                visible: root.controller.error !== ""
                color: "#812d21"
                text: root.errorText(root.controller.error)
            }
            Action {
                objectName: "pqWizardClose"
                text: qsTr("Zavřít")
                onClicked: root.close()
            }
        }
    }
}
