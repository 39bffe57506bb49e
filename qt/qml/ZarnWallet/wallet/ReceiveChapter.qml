import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 2 while a wallet is open (texts in the "NativePage" context): the
// receiving address with its QR code, an invoice address for a variable
// symbol, the miner's pool login and, in place of all that, the panel of the
// genesis address-control proof. The page keeps which of them is open.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // The wallet page: showGenesis, showPool, showChallenge, exportResult,
    // hasProof and its functions openGenesis, signProof, showAddressQr.
    required property Item frame

    readonly property alias receiveSymbol: symbolField
    readonly property alias genesisPassword: proofPanel.password

    spacing: 10

    ColumnLayout {
        objectName: "receiveBody"
        Layout.fillWidth: true
        visible: !root.frame.showGenesis
        spacing: 10

        Paragraph {
            text: qsTranslate("NativePage", "Tuto adresu můžeš dát plátci nebo zadat mineru pro výplatu z poolu.")
        }

        Paragraph {
            objectName: "receiveAddress"
            wrapMode: Text.WrapAnywhere
            color: "#68291f"
            font.pixelSize: 17
            text: root.core.address
        }

        AddressQr {
            objectName: "receiveAddressQr"
            address: root.core.address
            onTapped: root.frame.showAddressQr(address)
        }

        BookButton {
            Layout.fillWidth: true
            text: qsTranslate("NativePage", "Zkopírovat příjmovou adresu")
            onClicked: root.core.copyAddress()
        }

        BookButton {
            objectName: "registerPaymentVoice"
            Layout.fillWidth: true
            enabled: !root.core.busy
            text: qsTranslate("NativePage", "Ověřit příjem zpráv a zvuku k platbám")
            onClicked: root.core.registerVoice()
        }

        Paragraph {
            text: qsTranslate("NativePage", "Variabilní symbol (nepovinný)")
        }

        BookField {
            id: symbolField

            objectName: "receiveVariableSymbol"
            Layout.fillWidth: true
            placeholderText: qsTranslate("NativePage", "Variabilní symbol (nepovinný)")
            Accessible.name: placeholderText
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator {
                regularExpression: /[0-9]{0,10}/
            }
            // An invoice address never outlives the symbol it was made for.
            onTextChanged: root.core.clearInvoice()
        }

        BookButton {
            Layout.fillWidth: true
            visible: symbolField.text !== "" && root.core.invoiceAddress === ""
            enabled: !root.core.busy
            text: qsTranslate("NativePage", "Vytvořit adresu s VS")
            onClicked: root.core.makeInvoice(symbolField.text)
        }

        Paragraph {
            objectName: "invoiceAddress"
            visible: root.core.invoiceAddress !== ""
            wrapMode: Text.WrapAnywhere
            text: root.core.invoiceAddress
        }

        AddressQr {
            objectName: "invoiceAddressQr"
            address: root.core.invoiceAddress
            onTapped: root.frame.showAddressQr(address)
        }

        BookButton {
            Layout.fillWidth: true
            visible: root.core.invoiceAddress !== ""
            text: qsTranslate("NativePage", "Kopírovat adresu s VS")
            onClicked: root.core.copyInvoice()
        }

        BookButton {
            objectName: "openGenesisProof"
            Layout.fillWidth: true
            primary: true
            text: root.frame.hasProof ? qsTranslate("NativePage", "Zobrazit veřejný doklad")
                                      : qsTranslate("NativePage", "Potvrdit vlastnictví adresy pro genesis")
            onClicked: root.frame.openGenesis()
        }

        BookButton {
            objectName: "togglePoolLogin"
            Layout.fillWidth: true
            text: qsTranslate("NativePage", "Přihlášení těžaře k poolu")
            onClicked: root.frame.showPool = !root.frame.showPool
        }

        PoolLogin {
            Layout.fillWidth: true
            visible: root.frame.showPool
        }
    }

    GenesisProofPanel {
        id: proofPanel

        Layout.fillWidth: true
        visible: root.frame.showGenesis
        frame: root.frame
    }
}
