import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The opened details of a history row: who sent it, to whom, the fee,
// locks and warnings, the symbol and note, the transaction id, and the
// message or clip that came with the payment.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    required property var row
    // The recipients' blocks are made only while the details are open.
    required property bool expanded
    required property string senderText
    readonly property var destinations: row.destinations || []
    readonly property bool genesis: row.category === "genesis"
    readonly property bool incoming: row.incoming === true
    readonly property string source: row.sourceAddress || ""

    signal qrRequested(string address)

    spacing: 5

    Paragraph {
        visible: !root.genesis
        font.bold: true
        text: root.incoming ? qsTranslate("NativePage", "Odesílatel") : qsTranslate("NativePage", "Z účtu (adresa účtu)")
    }

    Paragraph {
        objectName: "transactionSender"
        visible: !root.genesis
        font.pixelSize: 13
        wrapMode: Text.WrapAnywhere
        text: root.senderText
    }

    BookButton {
        Layout.fillWidth: true
        visible: root.source !== ""
        text: qsTranslate("NativePage", "Zkopírovat zdrojovou adresu")
        onClicked: root.core.copyHistoryAddress(root.source)
    }

    Paragraph {
        visible: !root.genesis
        font.bold: true
        text: root.incoming ? qsTranslate("NativePage", "Na vlastní přijímací adresu") : qsTranslate("NativePage", "Příjemci")
    }

    Paragraph {
        visible: !root.genesis && root.destinations.length === 0
        text: qsTranslate("NativePage", "Adresa příjemce není v místní historii dostupná. Nelze ji odvodit z blockchainu.")
    }

    Paragraph {
        visible: root.row.destinationSource === "local"
        text: qsTranslate("NativePage", "Příjemce z dříve uloženého místního záznamu.")
    }

    Repeater {
        model: root.expanded ? root.destinations : []

        ColumnLayout {
            id: destination

            required property var modelData
            readonly property string contactName: modelData.contactName || ""
            // The contact's saved address stands for the one made for the
            // payment, which the user never saw.
            readonly property string address: modelData.contactAddress || modelData.address || ""

            objectName: "transactionDestination"
            Layout.fillWidth: true
            spacing: 5

            Paragraph {
                font.bold: true
                text: (destination.modelData.amount || "") + " ZARN"
            }
            Paragraph {
                objectName: "transactionContact"
                visible: destination.contactName !== ""
                text: destination.contactName
            }
            Paragraph {
                font.pixelSize: 13
                wrapMode: Text.WrapAnywhere
                text: destination.address
            }
            BookButton {
                Layout.fillWidth: true
                text: qsTranslate("NativePage", "Zkopírovat adresu")
                onClicked: root.core.copyHistoryAddress(destination.address)
            }
            BookButton {
                Layout.fillWidth: true
                text: qsTranslate("NativePage", "QR kód adresy")
                onClicked: root.qrRequested(destination.address)
            }
        }
    }

    Paragraph {
        visible: (root.row.fee || "") !== ""
        text: qsTranslate("NativePage", "Síťový poplatek · %1 ZARN").arg(root.row.fee || "")
    }

    Paragraph {
        visible: root.incoming && root.row.failed !== true && root.row.maturityRemaining > 0
        text: qsTranslate("NativePage", "Do běžného odemčení zbývá %1 bloků").arg(root.row.maturityRemaining)
    }

    Paragraph {
        visible: root.row.additionalLock === true
        text: qsTranslate("NativePage", "Platba má další omezení odemčení.")
    }

    Paragraph {
        visible: root.row.doubleSpendSeen === true
        color: "#993429"
        text: qsTranslate("NativePage", "Uzel hlásí možný dvojí výdaj. Platba není bezpečně potvrzena.")
    }

    Paragraph {
        visible: (root.row.variableSymbol || "") !== ""
        text: qsTranslate("NativePage", "Variabilní symbol · %1").arg(root.row.variableSymbol || "")
    }

    Paragraph {
        visible: (root.row.note || "") !== ""
        wrapMode: Text.WrapAnywhere
        text: qsTranslate("NativePage", "Místní poznámka: %1").arg(root.row.note || "")
    }

    Paragraph {
        font.bold: true
        text: "TXID"
    }

    Paragraph {
        objectName: "transactionId"
        font.pixelSize: 12
        wrapMode: Text.WrapAnywhere
        text: root.row.id || ""
    }

    BookButton {
        Layout.fillWidth: true
        text: qsTranslate("NativePage", "Zkopírovat TXID")
        onClicked: root.core.copyTransactionId(root.row.id || "")
    }

    BookButton {
        objectName: "playTransactionVoice"
        Layout.fillWidth: true
        visible: root.core.voiceIds.indexOf(root.row.id) >= 0
        enabled: !root.core.busy && !wallet.recording && !wallet.playing
        text: qsTranslate("NativePage", "Otevřít zprávu / zvuk")
        onClicked: root.core.receiveVoice(root.row.id)
    }
}
