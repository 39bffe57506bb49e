import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 3 while a wallet is open (texts in the "NativePage" context): the
// wallet's payments as the wallet core lists them, newest first, searched,
// filtered and shown thirty at a time. The page holds the row limit and
// resets the search, the filter and the limit when the wallet closes.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // The wallet page: historyLimit and showAddressQr.
    required property Item frame

    readonly property alias historySearch: search
    readonly property alias historyFilter: filter
    // The rows that pass the filter and the search, in the wallet core's
    // order, of which the first frame.historyLimit are shown. The wallet
    // core filters them and hands over the shown rows one by one: ten
    // thousand rows in script would cost the window every keystroke and
    // every sync pass.
    readonly property QtObject filtered: root.core.shownHistory
    // The wallet's sync verdict, read here once for all rows: the wallet
    // tells of every sync step, and the rows hear only when it turns.
    readonly property bool synced: root.core.syncReady
    // The ids of the rows whose details are open. Every sync pass publishes
    // the history anew and a row may show another payment after it; the
    // open details stay with their payment.
    property var openIds: ({})
    // The page's scrolling area, once the chapter is in it; without one
    // (the chapter on its own) every row counts as near.
    property Item viewport: null

    function toggleDetails(id) {
        const next = Object.assign({}, openIds)
        if (next[id])
            delete next[id]
        else
            next[id] = true
        openIds = next
    }

    function filterName(index) {
        return [qsTranslate("NativePage", "Všechny platby"), qsTranslate("NativePage", "Příchozí"),
                qsTranslate("NativePage", "Odchozí"), qsTranslate("NativePage", "Čekající a neúspěšné")][index] || ""
    }

    function chooseRows() {
        root.core.filterHistory(filter.currentIndex, search.text)
    }

    // Whether a row lies within a screen's height of what the page shows.
    // Where a row stands on the page is no property of its own: the
    // positions that move it are read here so that a move is noticed.
    function near(item) {
        if (!root.visible)
            return false
        if (!viewport)
            return true
        const top = viewport.contentY
        const height = viewport.height
        void [item.y, item.height, root.y, root.parent ? root.parent.y : 0]
        const at = item.mapToItem(viewport.contentItem, 0, 0).y
        return at + item.height >= top - height && at <= top + 2 * height
    }

    Component.onCompleted: {
        for (let at = root.parent; at; at = at.parent) {
            if (at instanceof Flickable) {
                viewport = at
                break
            }
        }
        chooseRows()
    }

    Binding {
        target: root.filtered
        property: "limit"
        value: root.frame.historyLimit
    }

    spacing: 10

    BookButton {
        Layout.fillWidth: true
        enabled: !root.core.busy
        text: qsTranslate("NativePage", "Zopakovat doručení zpráv a zvuku")
        onClicked: root.core.retryVoice()
    }

    BookButton {
        Layout.fillWidth: true
        enabled: !root.core.busy
        text: qsTranslate("NativePage", "Aktualizovat historii")
        onClicked: root.core.refresh()
    }

    BookField {
        id: search

        objectName: "historySearch"
        Layout.fillWidth: true
        placeholderText: qsTranslate("NativePage", "Hledat adresu, TXID, částku nebo poznámku")
        Accessible.name: placeholderText
        onTextChanged: {
            root.frame.historyLimit = 30
            root.chooseRows()
        }
    }

    ComboBox {
        id: filter

        objectName: "historyFilter"
        Layout.fillWidth: true
        // The texts follow the language without a new model, which would
        // throw the chosen filter away.
        model: [0, 1, 2, 3]
        displayText: root.filterName(currentIndex)
        Accessible.name: displayText
        onCurrentIndexChanged: {
            root.frame.historyLimit = 30
            root.chooseRows()
        }
        delegate: ItemDelegate {
            required property int modelData
            required property int index

            width: filter.width
            text: root.filterName(modelData)
            highlighted: filter.highlightedIndex === index
        }
    }

    Paragraph {
        objectName: "historyReceiptWarning"
        visible: root.core.historyReceiptWarning !== ""
        color: "#993429"
        text: root.core.historyReceiptWarning
    }

    Paragraph {
        objectName: "historyCount"
        text: qsTranslate("NativePage", "Záznamů: %1 z %2").arg(root.filtered.matches).arg(root.filtered.total)
    }

    Paragraph {
        visible: root.filtered.total === 0 && !root.core.busy
        text: qsTranslate("NativePage", "Kniha zatím neobsahuje žádnou platbu.")
    }

    Paragraph {
        visible: root.filtered.total > 0 && root.filtered.matches === 0
        text: qsTranslate("NativePage", "Žádná odpovídající platba.")
    }

    // The rows stay made while the list changes under them (every sync
    // pass, every keystroke of the search) and read their own row anew when
    // the wallet core says it changed, or only its confirmations when they
    // alone changed; a new payment comes in on top, in the row pushed past
    // the limit (or a row of its own under it). Thirty rows made anew cost
    // the window more than a frame.
    //
    // A row far from what the page shows (or every row, while another
    // chapter is shown) keeps what it shows and catches up once it comes
    // near: each sync pass turns every row's confirmation line twice, and
    // thirty rows laid out and drawn anew for nobody cost the window frames.
    Repeater {
        model: root.filtered

        HistoryRow {
            id: shown

            required property var model
            readonly property bool live: root.near(shown)
            readonly property var entry: model.entry || ({})
            readonly property var entryConfirmations: model.confirmations
            readonly property bool walletSynced: root.synced

            function catchUp() {
                row = entry
                confirmations = entryConfirmations
                synced = walletSynced
            }

            Layout.fillWidth: true
            row: entry
            confirmations: entryConfirmations
            synced: walletSynced
            expanded: root.openIds[row.id] === true
            onDetailsToggled: root.toggleDetails(row.id)
            onQrRequested: address => root.frame.showAddressQr(address)

            // From here on the row takes what it shows only while it is near.
            Component.onCompleted: catchUp()
            onLiveChanged: {
                if (live)
                    catchUp()
            }
            onEntryChanged: {
                if (live)
                    row = entry
            }
            onEntryConfirmationsChanged: {
                if (live)
                    confirmations = entryConfirmations
            }
            onWalletSyncedChanged: {
                if (live)
                    synced = walletSynced
            }
        }
    }

    BookButton {
        objectName: "historyMore"
        Layout.fillWidth: true
        visible: root.filtered.matches > root.frame.historyLimit
        text: qsTranslate("NativePage", "Zobrazit dalších 30 plateb")
        onClicked: root.frame.historyLimit += 30
    }
}
