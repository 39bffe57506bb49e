import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import ZarnWallet

// One payment's recipient, amount and variable symbol, with the QR reading,
// the address check and the address book. Every check of what is typed is
// the wallet core's; the form only passes the texts on as typed.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    required property Item frame

    readonly property alias recipient: recipientField
    readonly property alias amount: amountField
    readonly property alias sendSymbol: symbolField
    readonly property alias contactSearch: contacts.search
    readonly property alias contactName: contacts.name
    readonly property alias contactAddress: contacts.address
    readonly property alias removeContact: contacts.removeDialog

    // What the device services said about this form's last QR image: their
    // status is shared with the payment notices, whose sound failures do not
    // belong under the recipient. The reading is synchronous, so the status
    // right after it is its result; empty after a good reading.
    property string scanResult: ""

    // Enter in the amount or the variable symbol: the payment is checked as
    // by its button.
    signal submitted

    readonly property string trimmedRecipient: recipientField.text.trim()
    // Read beside the lookup, so that a loaded or changed address book
    // names the address again.
    readonly property string recipientName: root.core.contacts.length >= 0
                                            ? root.core.contactName(recipientField.text) : ""
    readonly property string checkState: root.core.recipientValidation.address === trimmedRecipient
                                         ? (root.core.recipientValidation.state || "") : ""

    spacing: 10

    Paragraph {
        text: qsTranslate("NativePage", "Nativní adresa příjemce")
    }

    BookButton {
        objectName: "scanRecipientQr"
        Layout.fillWidth: true
        enabled: !root.core.busy
        text: mobile.android ? qsTranslate("NativePage", "Načíst adresu z QR kódu")
                             : qsTranslate("NativePage", "Načíst adresu z obrázku QR kódu")
        onClicked: {
            if (mobile.android)
                mobile.scan()
            else
                scanQrFile.open()
        }
    }

    FileDialog {
        id: scanQrFile

        title: qsTranslate("NativePage", "Načíst adresu z obrázku QR kódu")
        nameFilters: [qsTranslate("NativePage", "Obrázky (*.png *.jpg *.jpeg *.bmp *.webp)")]
        // A choice made after the wallet closed or the chapter changed is dropped.
        onAccepted: {
            if (!root.core.open || root.frame.page !== 1)
                return
            mobile.scanFile(selectedFile)
            root.scanResult = mobile.status
        }
    }

    Connections {
        target: nativeWallet

        function onClosed() {
            root.scanResult = ""
        }
    }

    BookField {
        id: recipientField

        objectName: "sendRecipient"
        Layout.fillWidth: true
        placeholderText: qsTranslate("NativePage", "Nativní adresa příjemce")
        Accessible.name: placeholderText
    }

    Paragraph {
        objectName: "recipientContact"
        visible: root.recipientName !== ""
        font.bold: true
        text: qsTranslate("NativePage", "Kontakt z adresáře: %1").arg(root.recipientName)
    }

    Paragraph {
        objectName: "scanStatus"
        // The camera of the mobile build answers later, through the status.
        readonly property string message: mobile.android ? mobile.status : root.scanResult

        visible: message !== ""
        text: message
    }

    RowLayout {
        Layout.fillWidth: true

        BookButton {
            objectName: "checkRecipient"
            Layout.fillWidth: true
            enabled: !root.core.busy && root.trimmedRecipient !== ""
            text: qsTranslate("NativePage", "Ověřit adresu (checksum)")
            onClicked: root.core.checkRecipient(recipientField.text)
        }
    }

    Paragraph {
        objectName: "recipientCheck"
        visible: root.checkState !== ""
        text: {
            switch (root.checkState) {
            case "valid":
                return qsTranslate("NativePage", "Adresa ZARN je platná. Ověř, že patří správnému příjemci.")
            case "checking":
                return qsTranslate("NativePage", "Ověřuji adresu…")
            case "unavailable":
                return qsTranslate("NativePage", "Adresu se nepodařilo ověřit.")
            default:
                return qsTranslate("NativePage", "Neplatná adresa nebo nesprávná síť.")
            }
        }
    }

    BookButton {
        objectName: "recipientQr"
        Layout.fillWidth: true
        visible: root.checkState === "valid"
        text: qsTranslate("NativePage", "QR kód příjemce")
        onClicked: root.frame.showAddressQr(root.trimmedRecipient)
    }

    BookButton {
        objectName: "openRecipientContacts"
        Layout.fillWidth: true
        text: qsTranslate("NativePage", "Adresář příjemců")
        onClicked: root.frame.showContacts = !root.frame.showContacts
    }

    ContactsPicker {
        id: contacts

        Layout.fillWidth: true
        visible: root.frame.showContacts
        frame: root.frame
        recipientText: recipientField.text
    }

    Paragraph {
        text: qsTranslate("NativePage", "Částka v ZARN")
    }

    BookField {
        id: amountField

        objectName: "sendAmount"
        Layout.fillWidth: true
        placeholderText: qsTranslate("NativePage", "Částka v ZARN")
        Accessible.name: placeholderText
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onAccepted: root.submitted()
    }

    Paragraph {
        text: qsTranslate("NativePage", "Variabilní symbol (nepovinný)")
    }

    BookField {
        id: symbolField

        objectName: "sendVariableSymbol"
        Layout.fillWidth: true
        placeholderText: qsTranslate("NativePage", "Variabilní symbol (nepovinný)")
        Accessible.name: placeholderText
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator {
            regularExpression: /[0-9]{0,10}/
        }
        onAccepted: root.submitted()
    }
}
