import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import ZarnWallet

// The genesis address-control proof: the wallet signs, with its spend key,
// that it controls its current address, and hands out the public JSON by
// the clipboard or a file. Both ways confirm themselves in the wallet core;
// a failed one leaves the proof there, so the other can be tried. The page's
// status line is hidden here, so this panel shows its own outcomes.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // The wallet page: hasProof, showChallenge, showGenesis, exportResult,
    // signProof and requestedTop.
    required property Item frame

    readonly property alias password: passwordField

    spacing: 8

    ProofText {
        font.bold: true
        font.pixelSize: 18
        color: root.frame.hasProof ? "#31523a" : "#68291f"
        text: root.frame.hasProof ? qsTranslate("NativePage", "Podepsáno a ověřeno v peněžence")
                                  : qsTranslate("NativePage", "Doklad o vlastnictví adresy")
    }

    ColumnLayout {
        objectName: "genesisSigningForm"
        Layout.fillWidth: true
        visible: !root.frame.hasProof
        spacing: 8

        ProofText {
            text: root.core.genesisFounder
                  ? qsTranslate("NativePage", "Podepisuješ zakladatelskou adresu tohoto kandidáta genesis.")
                  : qsTranslate("NativePage", "Podepisuješ svou aktuální adresu. Zakladatelský výstup tohoto kandidáta patří jiné adrese.")
        }

        ProofText {
            wrapMode: Text.WrapAnywhere
            text: root.core.address
        }

        BookButton {
            Layout.fillWidth: true
            text: root.frame.showChallenge ? qsTranslate("NativePage", "Skrýt podepisovanou výzvu")
                                           : qsTranslate("NativePage", "Zobrazit podepisovanou výzvu")
            onClicked: root.frame.showChallenge = !root.frame.showChallenge
        }

        ProofText {
            objectName: "genesisChallenge"
            visible: root.frame.showChallenge
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 13
            text: root.core.genesisMessage
        }

        SecretField {
            id: passwordField

            objectName: "genesisPassword"
            placeholderText: qsTranslate("NativePage", "Heslo peněženky")
            enabled: !root.core.genesisSigning
            onAccepted: {
                if (text !== "" && !root.core.genesisSigning)
                    root.frame.signProof()
            }
        }

        BookButton {
            objectName: "signGenesisProof"
            Layout.fillWidth: true
            primary: true
            enabled: !root.core.genesisSigning
            text: root.core.genesisSigning ? qsTranslate("NativePage", "Podepisuji a ověřuji…")
                                              : qsTranslate("NativePage", "Podepsat vlastnictví adresy")
            onClicked: {
                if (passwordField.text === "")
                    passwordField.forceActiveFocus()
                else
                    root.frame.signProof()
            }
        }

        ProofText {
            objectName: "genesisHint"
            readonly property bool failed: root.core.genesisError !== ""

            visible: failed || (passwordField.text === "" && !root.core.genesisSigning)
            color: failed ? "#882719" : "#564538"
            text: failed ? qsTranslate("Runtime", root.core.genesisError)
                         : qsTranslate("NativePage", "Zadej heslo k otevřené peněžence.")
        }
    }

    ColumnLayout {
        objectName: "genesisProofBlock"
        Layout.fillWidth: true
        visible: root.frame.hasProof
        spacing: 8

        ProofText {
            text: qsTranslate("NativePage", "Tento veřejný JSON můžeš předat k ověření.")
        }

        BookButton {
            Layout.fillWidth: true
            primary: true
            text: qsTranslate("NativePage", "Uložit JSON do souboru")
            onClicked: {
                // Proposed anew each time: a file chosen earlier would
                // otherwise stand in the dialog's name.
                proofFile.selectedFile = "file:///ZARN-genesis-" + root.core.address.slice(-8) + ".json"
                proofFile.open()
            }
        }

        BookButton {
            Layout.fillWidth: true
            text: qsTranslate("NativePage", "Zkopírovat JSON")
            onClicked: root.frame.exportResult = root.core.copyGenesisProof() ? 1 : -1
        }

        ProofText {
            objectName: "genesisExportResult"
            visible: root.frame.exportResult !== 0
            color: root.frame.exportResult > 0 ? "#31523a" : "#882719"
            text: root.frame.exportResult === 1 ? qsTranslate("NativePage", "Veřejný JSON je ve schránce.")
                : root.frame.exportResult === 2 ? qsTranslate("NativePage", "Soubor s veřejným JSON je uložený.")
                : root.frame.exportResult === -1 ? qsTranslate("NativePage", "Kopírování se nepodařilo ověřit. Doklad můžeš uložit do souboru.")
                : qsTranslate("NativePage", "Soubor se nepodařilo uložit. Vyber jiné umístění.")
        }

        TextArea {
            id: proofText

            objectName: "publicGenesisJson"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            text: root.core.genesisProof
            font.pixelSize: 14
            color: "#30221b"
            padding: 9
            Accessible.name: qsTranslate("NativePage", "Veřejný JSON") + "\n" + text
            background: Rectangle {
                radius: 4
                color: "#fffaee"
                border.color: "#cabb9d"
            }
        }

        FileDialog {
            id: proofFile

            fileMode: FileDialog.SaveFile
            title: qsTranslate("NativePage", "Uložit JSON do souboru")
            nameFilters: ["JSON (*.json)"]
            defaultSuffix: "json"
            onAccepted: root.frame.exportResult = root.core.saveGenesisProof(selectedFile) ? 2 : -2
        }
    }

    BookButton {
        Layout.fillWidth: true
        text: qsTranslate("NativePage", "Zpět na příjem")
        onClicked: {
            passwordField.clear()
            root.frame.showGenesis = false
            root.frame.requestedTop()
        }
    }
}
