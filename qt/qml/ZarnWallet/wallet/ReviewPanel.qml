import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The prepared payment as the wallet core publishes it, with its
// confirmation. Once committed to the relay journal it can only be relayed
// again or checked, never edited.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // nativeWallet.review: empty when nothing is prepared.
    required property var review

    readonly property string kind: review.kind || ""
    readonly property bool batch: kind === "batch"
    readonly property bool genesis: kind === "genesis-migration"
    readonly property bool committed: review.committed === true
    readonly property var recipients: review.recipients || []
    readonly property int partCount: Number(review.partCount) || 0
    // The contact the payment goes to, by its name in the address book.
    readonly property string recipientName: batch || root.core.contacts.length < 0
                                            ? "" : root.core.contactName(review.recipient || "")

    signal qrRequested(string address)

    spacing: 10

    Paragraph {
        visible: root.genesis
        text: qsTranslate("NativePage",
                          "Genesis: převod na vlastní adresu, nikoliv příjemci původní platby. Po potvrzení a odemčení nových výstupů znovu připrav původní platbu.")
    }

    Paragraph {
        objectName: "reviewBatchSummary"
        visible: root.batch
        text: qsTranslate("NativePage", "%1 příjemců · 1 transakce\nCelkem · %2 ZARN\nSíťový poplatek · %3 ZARN")
              .arg(root.recipients.length).arg(root.review.amount || "").arg(root.review.fee || "")
    }

    Repeater {
        model: root.batch ? root.recipients : []

        Paragraph {
            required property var modelData

            wrapMode: Text.WrapAnywhere
            text: qsTranslate("NativePage", "%1 ZARN\n%2").arg(modelData.amount || "").arg(modelData.address || "")
        }
    }

    Paragraph {
        objectName: "reviewSummary"
        visible: !root.batch
        wrapMode: Text.WrapAnywhere
        text: root.recipientName !== ""
              ? qsTranslate("NativePage", "Příjemce · %1\n%2\n\nČástka · %3 ZARN\nSíťový poplatek · %4 ZARN")
                .arg(root.recipientName).arg(root.review.recipient || "").arg(root.review.amount || "")
                .arg(root.review.fee || "")
              : qsTranslate("NativePage", "Příjemce\n%1\n\nČástka · %2 ZARN\nSíťový poplatek · %3 ZARN")
                .arg(root.review.recipient || "").arg(root.review.amount || "").arg(root.review.fee || "")
    }

    BookButton {
        Layout.fillWidth: true
        visible: !root.batch && (root.review.recipient || "") !== ""
        text: qsTranslate("NativePage", "QR kód příjemce")
        onClicked: root.qrRequested(root.review.recipient)
    }

    Paragraph {
        objectName: "reviewParts"
        visible: root.partCount > 1
        wrapMode: Text.WrapAnywhere
        text: root.committed
              ? qsTranslate("NativePage", "Odesílám část %1 z %2.")
                .arg(Number(root.review.partNumber) || 1).arg(root.partCount || 1)
              : qsTranslate("NativePage",
                            "Platba se odešle jako %1 transakcí. Částka i poplatek výše jsou součtem všech částí.")
                .arg(root.partCount || 1)
    }

    Paragraph {
        visible: (root.review.variableSymbol || "") !== ""
        text: qsTranslate("NativePage", "Variabilní symbol · %1").arg(root.review.variableSymbol || "")
    }

    Paragraph {
        visible: root.review.hasVoice === true
        text: qsTranslate("NativePage", "Součástí platby je šifrovaná zvuková příloha.")
    }

    Paragraph {
        visible: root.review.hasMessage === true
        text: qsTranslate("NativePage", "Součástí platby je šifrovaná zpráva pro příjemce.")
    }

    Paragraph {
        objectName: "reviewId"
        font.pixelSize: 12
        wrapMode: Text.WrapAnywhere
        text: qsTranslate("NativePage", "ID rozpracované transakce\n%1").arg(root.review.id || "")
    }

    BookButton {
        Layout.fillWidth: true
        text: qsTranslate("NativePage", "Zkopírovat ID transakce")
        onClicked: root.core.copyTransactionId(root.review.id)
    }

    BookButton {
        Layout.fillWidth: true
        visible: root.committed
        enabled: !root.core.busy
        text: qsTranslate("NativePage", "Ověřit stav platby")
        onClicked: root.core.checkPendingPayment()
    }

    BookButton {
        objectName: "confirmPayment"
        Layout.fillWidth: true
        primary: true
        enabled: !root.core.busy
        text: root.committed && root.genesis ? qsTranslate("NativePage", "Ověřit převod Genesis v síti")
            : root.committed ? qsTranslate("NativePage", "Zopakovat předání této platby")
            : root.genesis ? qsTranslate("NativePage", "Potvrdit převod Genesis na vlastní adresu")
            : qsTranslate("NativePage", "Potvrdit a odeslat")
        onClicked: root.core.send()
    }

    BookButton {
        objectName: "cancelReview"
        Layout.fillWidth: true
        visible: !root.committed
        enabled: !root.core.busy
        text: qsTranslate("NativePage", "Upravit platbu")
        onClicked: root.core.cancelReview()
    }
}
