import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import ZarnWallet

// Chapter 0 while a wallet is open (its texts in the "NativePage" context):
// the balance and whether it is verified,
// how far the wallet has synchronised, mana and parish standing, and the
// actions on the whole wallet. Everything shown is bound to the wallet core.
ColumnLayout {
    id: overview

    objectName: "overviewChapter"

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    readonly property alias repairDialog: repairDialog
    readonly property bool heightsKnown: overview.core.scannedBlocks >= 0 && overview.core.networkBlocks > 0

    // The progress text of the sync line when the wallet core has none.
    function syncText() {
        if (overview.core.syncStatus !== "")
            return overview.core.syncStatus
        const scanned = overview.core.scannedBlocks
        const total = overview.core.networkBlocks
        if (scanned < 0 || total < 1)
            return qsTranslate("NativePage", "Zjišťuji stav synchronizace…")
        if (!overview.core.syncReady)
            return qsTranslate("NativePage", "Ověřuji zůstatek peněženky…")
        const remaining = Math.max(0, total - scanned)
        const percent = remaining === 0 ? 100 : Math.floor(scanned * 10000 / total) / 100
        return qsTranslate("NativePage", "Synchronizace · %1 % · Zbývá bloků %2")
            .arg(percent.toLocaleString(Qt.locale(), "f", 2)).arg(remaining)
    }

    function parishText() {
        const parish = overview.core.parishStatus
        const karma = parish.karma === undefined ? "" : qsTranslate("Runtime", parish.karma)
        return qsTranslate("NativePage", "Farnost · %1\nČeká na potvrzení · %2 dokladů\nKarma · %3   Aura · %4/7\nStrážce brány · %5\nDostupný příděl · %6 ZARN")
            .arg(parish.observed === undefined ? "" : parish.observed)
            .arg(parish.waiting === undefined ? 0 : parish.waiting)
            .arg(karma)
            .arg(parish.aura === undefined ? 0 : parish.aura)
            .arg(parish.guardians === undefined ? 0 : parish.guardians)
            .arg(parish.room === undefined ? "—" : parish.room)
    }

    function closeDialogs() {
        repairDialog.close()
        parishFile.close()
    }

    spacing: 8

    Paragraph {
        font.bold: true
        text: overview.core.syncReady ? qsTranslate("NativePage", "Zůstatek") : qsTranslate("NativePage", "Neověřený zůstatek")
    }

    Paragraph {
        objectName: "overviewBalance"
        color: "#68291f"
        font.pixelSize: 28
        text: (overview.core.balance === "" ? "—" : overview.core.balance) + " ZARN"
    }

    Paragraph {
        objectName: "overviewSpendable"
        text: overview.core.syncReady
              ? qsTranslate("NativePage", "K odeslání · %1 ZARN").arg(overview.core.unlocked === "" ? "—" : overview.core.unlocked)
              : "—"
    }

    Paragraph {
        objectName: "syncProgress"
        text: overview.syncText()
    }

    Paragraph {
        objectName: "overviewHeights"
        visible: overview.heightsKnown
        text: qsTranslate("NativePage", "Bloky peněženky / sítě: %1 / %2").arg(overview.core.scannedBlocks).arg(overview.core.networkBlocks)
    }

    ProgressBar {
        objectName: "overviewProgress"
        Layout.fillWidth: true
        visible: overview.heightsKnown
        value: overview.heightsKnown ? Math.min(1, overview.core.scannedBlocks / overview.core.networkBlocks) : 0
        indeterminate: !overview.core.syncReady && overview.core.scannedBlocks >= overview.core.networkBlocks
    }

    Paragraph {
        visible: overview.core.manaConfirmed !== ""
        text: qsTranslate("NativePage", "Mana · potvrzená, čeká na dozrání · %1 ZARN").arg(overview.core.manaConfirmed)
    }

    Paragraph {
        visible: overview.core.manaAvailable !== ""
        text: qsTranslate("NativePage", "Mana · dostupná · %1 ZARN").arg(overview.core.manaAvailable)
    }

    Paragraph {
        objectName: "parishStanding"
        visible: overview.core.parishStatus.observed !== undefined
        text: overview.parishText()
    }

    BookButton {
        Layout.fillWidth: true
        enabled: !overview.core.busy
        text: qsTranslate("NativePage", "Načíst záznam farnosti")
        onClicked: parishFile.open()
    }

    BookButton {
        Layout.fillWidth: true
        enabled: !overview.core.busy
        text: qsTranslate("NativePage", "Synchronizovat peněženku")
        onClicked: overview.core.refresh()
    }

    BookButton {
        Layout.fillWidth: true
        enabled: !overview.core.busy
        text: qsTranslate("NativePage", "Opravit historii peněženky")
        onClicked: repairDialog.open()
    }

    FileDialog {
        id: parishFile

        title: qsTranslate("NativePage", "Záznam farnosti ZARN")
        nameFilters: [qsTranslate("NativePage", "JSON (*.json)")]
        onAccepted: overview.core.importParish(selectedFile)
    }

    Dialog {
        id: repairDialog

        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        margins: 12
        width: parent ? Math.min(550, parent.width - 24) : 320
        title: qsTranslate("NativePage", "Opravit historii peněženky")
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: overview.core.repairHistory()

        ColumnLayout {
            anchors.fill: parent

            Paragraph {
                text: qsTranslate("NativePage", "Znovu načte historii blockchainu bez změny adresy a klíčů. Neodešle žádné mince.")
            }
        }
    }
}
