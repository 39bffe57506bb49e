import QtQuick
import ZarnWallet

// One payment of the history: kind, signed amount, date, state,
// confirmations and route, and on request its details with the addresses,
// fee, locks, symbol, note and transaction id. Amounts and the fee arrive as
// the wallet core's display texts. A plain column: thirty rows of layouts
// would be laid out anew each time a line of one of them changes.
Column {
    id: root

    required property var row
    // Kept apart from the row: a new block changes them alone on every row.
    property var confirmations: row.confirmations
    // The wallet's sync verdict, by which the confirmations are verified.
    property bool synced: nativeWallet.syncReady
    property bool expanded: false
    readonly property var destinations: row.destinations || []
    readonly property bool genesis: row.category === "genesis"
    readonly property bool incoming: row.incoming === true
    readonly property bool failed: row.failed === true
    readonly property string source: row.sourceAddress || ""

    // An address of a wallet's own list of payments.
    signal qrRequested(string address)
    // The details button: the chapter keeps which details are open.
    signal detailsToggled

    function shortened(address) {
        return address.slice(0, 10) + "\u2026" + address.slice(-8)
    }

    function sourcePart() {
        if (incoming)
            return source !== "" ? qsTranslate("NativePage", "Z vlastního účtu")
                 : row.mining === true ? qsTranslate("NativePage", "Těžební odměna")
                 : qsTranslate("NativePage", "Odesílatel skrytý")
        return source !== "" ? shortened(source) : qsTranslate("NativePage", "Zdroj neznámý")
    }

    // A recipient from the address book shows as its name and the address
    // the user saved, not the address made for the payment.
    function recipientText(destination) {
        const saved = destination.contactAddress || ""
        if (saved === "")
            return shortened(destination.address || "")
        return (destination.contactName || "") + " (" + shortened(saved) + ")"
    }

    function targetPart() {
        if (destinations.length === 1)
            return recipientText(destinations[0])
        if (destinations.length > 1)
            return qsTranslate("NativePage", "%1 příjemců").arg(destinations.length)
        return qsTranslate("NativePage", "Příjemce neznámý")
    }

    function senderText() {
        if (source !== "")
            return source
        if (row.mining === true)
            return qsTranslate("NativePage", "Odměna protokolu, bez odesílající peněženky.")
        if (incoming)
            return qsTranslate("NativePage", "Veřejná adresa odesílatele není ve stealth transakci dostupná.")
        return qsTranslate("NativePage", "Zdrojová adresa se v místním záznamu nezachovala.")
    }

    spacing: 5

    Rectangle {
        width: root.width
        height: 1
        color: "#b6a885"
    }

    Paragraph {
        objectName: "transactionHeading"
        width: root.width
        font.bold: true
        font.pixelSize: 18
        color: root.incoming ? "#35633b" : root.failed ? "#993429" : "#49392f"
        text: qsTranslate("Runtime", root.row.kind || "") + " · "
              + (root.incoming ? "+" : root.genesis || root.failed ? "" : "\u2212") + (root.row.amount || "") + " ZARN"
    }

    Paragraph {
        width: root.width
        text: root.row.timestamp > 0 ? Qt.formatDateTime(new Date(root.row.timestamp * 1000), "dd.MM.yyyy HH:mm:ss")
                                     : qsTranslate("NativePage", "Datum: neověřeno")
    }

    Paragraph {
        width: root.width
        text: root.failed ? qsTranslate("NativePage", "Platba selhala")
            : root.row.committed === true ? qsTranslate("NativePage", "Peněženka platbu ověřuje a předá ji znovu automaticky.")
            : root.row.height >= 0 ? qsTranslate("NativePage", "Blok %1").arg(root.row.height)
            : qsTranslate("NativePage", "Čeká v síti")
    }

    Paragraph {
        objectName: "transactionConfirmations"
        width: root.width
        font.bold: true
        text: !(root.confirmations >= 0) ? qsTranslate("NativePage", "Potvrzení: neověřeno")
            : !root.synced ? qsTranslate("NativePage", "Potvrzení: neověřeno (poslední načtený stav: %1)").arg(root.confirmations)
            : qsTranslate("NativePage", "Potvrzení: %1").arg(root.confirmations)
    }

    Paragraph {
        objectName: "transactionRoute"
        width: root.width
        visible: !root.genesis
        font.pixelSize: 13
        wrapMode: Text.WrapAnywhere
        text: root.sourcePart() + "  \u2192  " + root.targetPart()
    }

    BookButton {
        objectName: "transactionDetails"
        width: root.width
        text: root.expanded ? qsTranslate("NativePage", "Skrýt detail platby") : qsTranslate("NativePage", "Detail platby")
        onClicked: root.detailsToggled()
    }

    // Made only while open: the closed rows' details would re-evaluate on
    // every new history (every sync pass) without being seen.
    Loader {
        width: root.width
        active: root.expanded
        visible: active

        sourceComponent: HistoryDetails {
            row: root.row
            expanded: root.expanded
            senderText: root.senderText()
            onQrRequested: address => root.qrRequested(address)
        }
    }
}
