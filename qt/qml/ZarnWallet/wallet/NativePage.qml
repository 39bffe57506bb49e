import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZarnWallet
import "SendDraft.js" as SendDraft

// The wallet chapters 0 to 4 and 8 share this one page: the window keeps the
// instance while it turns among them, so typed text, open panels and dialogs
// go along from chapter to chapter. Every chapter is a section of one column
// that shows or hides by the chapter and the wallet's state; the controls
// exist for as long as the page does, also while the wallet is locked.
//
// The frame decides what survives: typed secrets go on every change of
// chapter, of wallet book and of the application's state; the send form goes
// when a payment has left or the wallet locks.
ColumnLayout {
    id: sheet

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    required property int page
    readonly property bool stakingReview: sheet.core.review.kind === "stake" || sheet.core.review.kind === "unstake"
    readonly property bool paymentPending: (sheet.core.review.id || "") !== ""
    property bool showGenesis: false
    property bool showPool: false
    property bool showChallenge: false
    property int exportResult: 0
    readonly property bool hasProof: sheet.core.genesisProof !== ""
    property bool batchMode: false
    property bool showContacts: false
    property bool contactsNeedLoad: false
    property bool editContact: false
    property int contactIndex: -1
    property string messageTxId: ""
    property string receivedMessage: ""
    // The last relayed payment this page has handled. It starts from the
    // wallet's current one (Component.onCompleted): a page made anew after a
    // visit to a feature chapter would otherwise take a payment sent long ago
    // for a new one and wipe the form typed since.
    property string lastSeenTransfer: ""
    property int historyLimit: 30
    property bool restoring: false
    property bool showBooks: false
    property bool showBookActions: false
    readonly property bool personalBook: walletBooks.entries.some(
                                             entry => entry.id === walletBooks.activeId && entry.personal === true)
    // The page's own check, as its Czech source text; shown before the
    // wallet's status.
    property string validation: ""
    property bool showingWords: sheet.core.words !== ""
    // The send chapter's fields that the page clears and fills.
    readonly property alias recipient: sendChapter.recipient
    readonly property alias amount: sendChapter.amount
    readonly property alias sendSymbol: sendChapter.sendSymbol
    readonly property alias batchInput: sendChapter.batchInput
    readonly property alias sendMessage: sendChapter.sendMessage
    readonly property alias contactSearch: sendChapter.contactSearch
    readonly property alias contactName: sendChapter.contactName
    readonly property alias contactAddress: sendChapter.contactAddress
    readonly property alias removeContact: sendChapter.removeContact
    // The history chapter's search and filter, which the page resets, and
    // the rows that pass them.
    readonly property alias historySearch: historyChapter.historySearch
    readonly property alias historyFilter: historyChapter.historyFilter
    readonly property alias filteredHistory: historyChapter.filtered
    // The receive chapter's fields that the page clears.
    readonly property alias receiveSymbol: receiveChapter.receiveSymbol
    readonly property alias genesisPassword: receiveChapter.genesisPassword
    property bool initialized: false

    signal requestedTop
    // An item of the page, just shown or changed, that the page area should
    // scroll into view whole.
    signal revealRequested(Item item)
    signal returnToAltar

    function openGenesis() {
        genesisPassword.clear()
        showChallenge = false
        exportResult = 0
        showPool = false
        showGenesis = true
        requestedTop()
    }

    function signProof() {
        sheet.core.signGenesisAddress(genesisPassword.text)
        genesisPassword.clear()
        Qt.inputMethod.hide()
    }

    // The contacts picker lists the address book; the history names the
    // contacts that payments went to.
    function loadVisibleContacts() {
        if (!(showContacts || page === 3) || !contactsNeedLoad || !sheet.core.open || sheet.core.busy)
            return
        contactsNeedLoad = false
        sheet.core.loadContacts()
    }

    function chooseContact(address) {
        recipient.text = address
        showContacts = false
        Qt.inputMethod.hide()
        requestedTop()
    }

    function showAddressQr(address) {
        if (!sheet.core.open || address === "")
            return
        if (mobile.android) {
            mobile.showQr(address)
            return
        }
        addressQrDialog.address = address
        addressQrDialog.open()
    }

    function clearPaymentFields() {
        recipient.clear()
        amount.clear()
        sendSymbol.clear()
        sendMessage.clear()
        batchInput.clear()
        batchMode = false
        receiveSymbol.clear()
        sheet.core.clearInvoice()
        wallet.clearVoice()
    }

    function clearSecrets() {
        lockedForm.clearSecrets()
        genesisPassword.clear()
        if (manager)
            manager.clearSecrets()
        wordsChapter.clearSecrets()
        sheet.core.hideWords()
    }

    spacing: 10

    onShowContactsChanged: {
        contactsNeedLoad = showContacts
        editContact = false
        contactSearch.clear()
        if (showContacts)
            loadVisibleContacts()
    }

    onShowBooksChanged: {
        if (!showBooks)
            showBookActions = false
    }

    onHasProofChanged: {
        if (hasProof && showGenesis && page === 2)
            Qt.callLater(sheet.requestedTop)
    }

    onPageChanged: {
        if (!initialized)
            return
        if (page !== 1)
            showContacts = false
        sendChapter.outcomeShown = false
        sendChapter.outcomeRoom = false
        if (page !== 2) {
            receiveSymbol.clear()
            sheet.core.clearInvoice()
        }
        clearSecrets()
        manager.reset()
        validation = ""
        restoring = false
        showBooks = false
        showGenesis = page === 2 && hasProof && !mobile.android
        showPool = false
        showChallenge = false
        exportResult = 0
        // Later: a refresh asked for on the way in goes first.
        if (page === 3) {
            contactsNeedLoad = true
            Qt.callLater(sheet.loadVisibleContacts)
        }
    }

    Component.onCompleted: {
        lastSeenTransfer = sheet.core.transferId
        const draft = SendDraft.take(sheet.core.address, sheet.core.open)
        if (draft) {
            batchMode = draft.batchMode
            recipient.text = draft.recipient
            amount.text = draft.amount
            sendSymbol.text = draft.symbol
            sendMessage.text = draft.message
            batchInput.text = draft.batch
        }
        showGenesis = page === 2 && hasProof && !mobile.android
        initialized = true
        if (page === 3) {
            contactsNeedLoad = true
            Qt.callLater(sheet.loadVisibleContacts)
        }
    }

    Component.onDestruction: {
        sheet.core.hideWords()
        if (sheet.core.open)
            SendDraft.keep(sheet.core.address, { batchMode: batchMode, recipient: recipient.text, amount: amount.text,
                                                   symbol: sendSymbol.text, message: sendMessage.text,
                                                   batch: batchInput.text })
    }

    Connections {
        target: nativeWallet

        function onChanged() {
            // What made a new wallet has been used.
            if (sheet.core.open)
                lockedForm.clearSecrets()
            if (sheet.contactsNeedLoad && !sheet.core.busy)
                Qt.callLater(sheet.loadVisibleContacts)
            const id = sheet.core.transferId
            // A lock empties the form; so does a payment that has just left,
            // once, unless another one waits for confirmation.
            const sent = sheet.core.open && id !== "" && id !== sheet.lastSeenTransfer && !sheet.paymentPending
            if (!sheet.core.open || sent) {
                recipient.clear()
                amount.clear()
                sendSymbol.clear()
                sendMessage.clear()
                wallet.clearVoice()
                batchInput.clear()
                if (!sheet.core.open)
                    sheet.batchMode = false
            }
            sendChapter.outcomeShown = sent || (sendChapter.outcomeShown && sheet.core.open && !sheet.paymentPending)
            sendChapter.outcomeRoom = sendChapter.outcomeRoom && sheet.core.open
            // The form the user looked at is gone; the outcome stands at the
            // chapter's top.
            if (sent && sheet.page === 1)
                sheet.requestedTop()
            // A payment under review may already carry its new id; it counts
            // as sent once the review has gone.
            if (!sheet.paymentPending)
                sheet.lastSeenTransfer = id
        }

        function onContactSaved() {
            contactName.clear()
            contactAddress.clear()
            sheet.contactIndex = -1
            sheet.editContact = false
        }

        function onPaymentMessageReceived(id, text) {
            sheet.messageTxId = id
            sheet.receivedMessage = text
            paymentMessageDialog.open()
        }

        function onClosed() {
            paymentMessageDialog.close()
            sheet.messageTxId = ""
            sheet.receivedMessage = ""
            addressQrDialog.close()
            addressQrDialog.address = ""
            historySearch.clear()
            historyFilter.currentIndex = 0
            historyChapter.openIds = {}
            sheet.historyLimit = 30
            removeContact.close()
            overviewChapter.closeDialogs()
            contactName.clear()
            contactAddress.clear()
            contactSearch.clear()
            sheet.showContacts = false
            sheet.editContact = false
            sheet.contactIndex = -1
        }
    }

    Connections {
        target: walletBooks

        function onSwitching() {
            sheet.clearSecrets()
            sheet.clearPaymentFields()
            sheet.showBooks = false
        }
    }

    Connections {
        target: mobile

        // An address read from a QR code; it counts only where it can go.
        function onScanned(address) {
            if (sheet.page === 1 && sheet.core.open && !sheet.batchMode && !sheet.paymentPending)
                recipient.text = address
        }
    }

    Connections {
        target: Qt.application

        function onStateChanged(state) {
            if (state !== Qt.ApplicationActive)
                sheet.clearSecrets()
        }
    }

    Paragraph {
        text: qsTr("Nativní ZARN · hlavní síť")
        font.bold: true
        color: "#68291f"
    }

    LockedForm {
        id: lockedForm

        Layout.fillWidth: true
        visible: !sheet.core.open
        restoring: sheet.restoring
        onRefused: reason => sheet.validation = reason
        onSubmitted: (password, words) => {
            sheet.validation = ""
            const existed = sheet.core.exists
            sheet.core.access(password, words)
            if (existed)
                sheet.clearSecrets()
        }
        onModeSwitchRequested: {
            sheet.clearSecrets()
            sheet.restoring = !sheet.restoring
            sheet.validation = ""
        }
    }

    // First in its chapter: the words of the open wallet come before any
    // way to make or switch to another one.
    WordsChapter {
        id: wordsChapter

        Layout.fillWidth: true
        visible: sheet.page === 4 && sheet.core.open
        personalBook: sheet.personalBook
        showingWords: sheet.showingWords
    }

    BookButton {
        objectName: "walletSwitcher"
        Layout.fillWidth: true
        visible: (sheet.page === 0 || sheet.page === 2) && (sheet.core.exists || walletBooks.entries.length > 0)
        text: qsTr("Moje peněženky")
        onClicked: {
            sheet.showBooks = !sheet.showBooks
            manager.reset()
            sheet.requestedTop()
        }
    }

    WalletList {
        Layout.fillWidth: true
        visible: (sheet.page === 0 || sheet.page === 2) && sheet.showBooks
        showStatus: !manager.visible
        onChosen: id => {
            sheet.clearSecrets()
            walletBooks.select(id)
        }
        onAddRequested: {
            manager.reset()
            sheet.showBookActions = !sheet.showBookActions
        }
    }

    BooksPage {
        id: manager

        Layout.fillWidth: true
        visible: (sheet.showBooks && sheet.showBookActions && sheet.core.open)
                 || (sheet.page === 4 && sheet.core.open && !sheet.showingWords && !sheet.core.newWallet)
                 || (!sheet.core.exists && !sheet.core.open && (sheet.page === 0 || sheet.page === 4))
        onFinished: {
            sheet.validation = ""
            sheet.showBookActions = false
        }
    }

    PostQuantumBadge {
        Layout.fillWidth: true
        visible: sheet.page === 0
    }

    OverviewChapter {
        id: overviewChapter

        Layout.fillWidth: true
        visible: sheet.page === 0 && sheet.core.open
    }

    StakingPage {
        Layout.fillWidth: true
        visible: sheet.page === 8
        hasStakingReview: sheet.stakingReview
    }

    // A staking payment waiting hides the send form: it is reviewed in the
    // staking chapter.
    Paragraph {
        objectName: "stakingPointer"
        visible: sheet.page === 1 && sheet.core.open && sheet.stakingReview
        text: qsTr("Rozpracovanou stakingovou transakci najdeš v kapitole Staking.")
    }

    SendChapter {
        id: sendChapter

        Layout.fillWidth: true
        visible: sheet.page === 1 && sheet.core.open && !sheet.stakingReview
        frame: sheet
    }

    ReceiveChapter {
        id: receiveChapter

        Layout.fillWidth: true
        visible: sheet.page === 2 && sheet.core.open
        frame: sheet
    }

    HistoryChapter {
        id: historyChapter

        Layout.fillWidth: true
        visible: sheet.page === 3 && sheet.core.open
        frame: sheet
    }

    Paragraph {
        id: statusLine

        objectName: "walletStatusLine"

        readonly property string message: sheet.validation !== "" ? sheet.validation : sheet.core.status

        visible: message !== "" && !(sheet.page === 2 && sheet.showGenesis && sheet.core.open)
                 && !(sheet.page === 1 && sendChapter.outcomeShown && sheet.validation === "")
        text: qsTranslate("Runtime", message)
        // Said at the foot of the page, often below its edge: a new line is
        // scrolled into view, its last line whole.
        onTextChanged: Qt.callLater(statusLine.reveal)

        function reveal() {
            if (statusLine.visible && statusLine.text !== "")
                sheet.revealRequested(statusLine)
        }
    }

    BookButton {
        Layout.fillWidth: true
        visible: sheet.page === 0 && sheet.core.open
        text: qsTr("Zamknout peněženku")
        onClicked: {
            sheet.clearSecrets()
            sheet.core.lock()
        }
    }

    Dialog {
        id: addressQrDialog

        property string address: ""

        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: parent ? Math.min(parent.width - 24, 450) : 320
        title: qsTr("QR kód adresy")
        standardButtons: Dialog.Close
        onClosed: address = ""

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            Image {
                objectName: "addressQrDialogImage"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(addressQrDialog.width - 40, 330)
                Layout.preferredHeight: Layout.preferredWidth
                source: addressQrDialog.address !== "" ? mobile.qrImage(addressQrDialog.address) : ""
                fillMode: Image.PreserveAspectFit
                smooth: false
                cache: false
            }
            Paragraph {
                wrapMode: Text.WrapAnywhere
                font.pixelSize: 13
                text: addressQrDialog.address
            }
            BookButton {
                Layout.fillWidth: true
                text: qsTr("Zkopírovat adresu")
                onClicked: sheet.core.copyHistoryAddress(addressQrDialog.address)
            }
        }
    }

    PaymentMessageDialog {
        id: paymentMessageDialog

        parent: T.Overlay.overlay
        txId: sheet.messageTxId
        message: sheet.receivedMessage
        onClosed: {
            sheet.receivedMessage = ""
            sheet.messageTxId = ""
        }
    }
}
