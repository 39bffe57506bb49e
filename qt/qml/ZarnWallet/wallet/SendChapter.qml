import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The send chapter: the balance, the switch between one payment and a batch,
// the payment form with its address book and attachment, and the review of
// a prepared payment. The page keeps the state that outlives the chapter
// (batch mode, the open address book, the contact being edited) and clears
// the fields published here.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // The wallet page: its state and its functions chooseContact,
    // showAddressQr and returnToAltar.
    required property Item frame

    readonly property bool reviewing: (root.core.review.id || "") !== ""
    readonly property bool singleMode: !frame.batchMode && !reviewing
    readonly property bool batchShown: frame.batchMode && !reviewing

    readonly property alias recipient: form.recipient
    readonly property alias amount: form.amount
    readonly property alias sendSymbol: form.sendSymbol
    readonly property alias batchInput: batch.input
    readonly property alias sendMessage: attachment.message
    readonly property alias contactSearch: form.contactSearch
    readonly property alias contactName: form.contactName
    readonly property alias contactAddress: form.contactAddress
    readonly property alias removeContact: form.removeContact
    // A payment has just left: its outcome stands at the top of the chapter,
    // where the page scrolls, until the user types the next one or leaves.
    property bool outcomeShown: false
    // The room of a result that ended as the next payment was typed: kept,
    // empty, while the form is filled, so that nothing below moves under
    // the pointer; it goes with the next check, turn or lock.
    property bool outcomeRoom: false

    spacing: 10

    Paragraph {
        objectName: "sendBalance"
        text: qsTranslate("NativePage", "K odeslání · %1 ZARN")
              .arg(root.core.syncReady && root.core.unlocked !== "" ? root.core.unlocked : "—")
    }

    // The overview's large figure is the whole balance; beside a smaller one
    // here it would look like coins gone missing.
    Paragraph {
        objectName: "sendTotal"
        visible: root.core.syncReady && root.core.balance !== "" && root.core.unlocked !== ""
                 && root.core.balance !== root.core.unlocked
        font.pixelSize: 13
        text: qsTranslate("NativePage", "Zůstatek celkem · %1 ZARN; zbytek čeká na odemčení v dalších blocích.")
              .arg(root.core.balance)
    }

    Paragraph {
        id: outcome

        // The ended result's text, which sizes its room.
        property string ended: ""

        objectName: "sendOutcome"
        visible: (root.outcomeShown && root.core.status !== "" || root.outcomeRoom) && !root.reviewing
        opacity: root.outcomeShown ? 1 : 0
        Accessible.ignored: !root.outcomeShown
        font.bold: true
        text: root.outcomeShown ? qsTranslate("Runtime", root.core.status) : ended
    }

    Paragraph {
        objectName: "lastTransfer"
        visible: root.core.transferId !== "" && !root.reviewing
        wrapMode: Text.WrapAnywhere
        text: qsTranslate("NativePage", "ID poslední odeslané transakce\n%1").arg(root.core.transferId)
    }

    BookButton {
        objectName: "sendModeSwitch"
        Layout.fillWidth: true
        visible: !root.reviewing
        enabled: !root.core.busy
        text: root.frame.batchMode ? qsTranslate("NativePage", "Jedna platba")
                                   : qsTranslate("NativePage", "Hromadná platba")
        onClicked: {
            root.frame.batchMode = !root.frame.batchMode
            wallet.clearVoice()
        }
    }

    BatchInput {
        id: batch

        Layout.fillWidth: true
        visible: root.batchShown
    }

    PaymentForm {
        id: form

        Layout.fillWidth: true
        visible: root.singleMode
        frame: root.frame
        onSubmitted: {
            if (prepareButton.visible && prepareButton.enabled)
                prepareButton.clicked()
        }
    }

    // Typing the next payment is the next action: the last one's line ends,
    // here and at the page's foot.
    function beginNext(text) {
        if (text === "" || !root.outcomeShown)
            return
        outcome.ended = outcome.text
        root.outcomeRoom = outcome.visible
        root.outcomeShown = false
        root.core.dismissStatus()
    }

    onOutcomeShownChanged: {
        if (outcomeShown)
            outcomeRoom = false
    }

    Connections {
        target: form.recipient

        function onTextChanged() {
            root.beginNext(form.recipient.text)
        }
    }

    Connections {
        target: form.amount

        function onTextChanged() {
            root.beginNext(form.amount.text)
        }
    }

    AttachmentControls {
        id: attachment

        Layout.fillWidth: true
        visible: root.singleMode
    }

    BookButton {
        id: prepareButton

        objectName: "preparePayment"
        Layout.fillWidth: true
        visible: root.singleMode
        primary: true
        enabled: !root.core.busy && !wallet.recording && root.core.syncReady
        text: qsTranslate("NativePage", "Zkontrolovat platbu")
        onClicked: {
            root.outcomeShown = false
            root.outcomeRoom = false
            if (wallet.audioReady)
                root.core.prepareWithVoice(form.recipient.text, form.amount.text, form.sendSymbol.text,
                                              wallet.voiceData(), wallet.voiceFormat(), attachment.message.text)
            else
                root.core.prepare(form.recipient.text, form.amount.text, form.sendSymbol.text,
                                     attachment.message.text)
        }
    }

    BookButton {
        Layout.fillWidth: true
        visible: root.core.genesisFounder && !root.reviewing
        enabled: !root.core.busy && !wallet.recording && root.core.syncReady
        text: qsTranslate("NativePage", "Připravit převod Genesis")
        onClicked: root.core.prepareGenesisMigration()
    }

    ReviewPanel {
        Layout.fillWidth: true
        visible: root.reviewing
        review: root.core.review
        onQrRequested: address => root.frame.showAddressQr(address)
    }

    BookButton {
        Layout.fillWidth: true
        visible: root.core.altarReceipt !== "" && !root.reviewing
        text: qsTranslate("NativePage", "Zpět k Oltáři")
        onClicked: root.frame.returnToAltar()
    }

}
