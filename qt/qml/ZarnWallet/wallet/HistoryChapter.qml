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

    // The wallet page: historyLimit and showAddressQr.
    required property Item frame

    readonly property alias historySearch: search
    readonly property alias historyFilter: filter
    // The rows that pass the filter and the search, in the wallet core's
    // order, of which the first frame.historyLimit are shown. The wallet
    // core filters them and hands over the shown rows one by one: ten
    // thousand rows in script would cost the window every keystroke and
    // every sync pass.
    readonly property QtObject filtered: nativeWallet.shownHistory
    // The ids of the rows whose details are open. Every sync pass publishes
    // the history anew and a row may show another payment after it; the
    // open details stay with their payment.
    property var openIds: ({})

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
        nativeWallet.filterHistory(filter.currentIndex, search.text)
    }

    Component.onCompleted: chooseRows()

    Binding {
        target: root.filtered
        property: "limit"
        value: root.frame.historyLimit
    }

    spacing: 10

    BookButton {
        Layout.fillWidth: true
        enabled: !nativeWallet.busy
        text: qsTranslate("NativePage", "Zopakovat doručení zpráv a zvuku")
        onClicked: nativeWallet.retryVoice()
    }

    BookButton {
        Layout.fillWidth: true
        enabled: !nativeWallet.busy
        text: qsTranslate("NativePage", "Aktualizovat historii")
        onClicked: nativeWallet.refresh()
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
        visible: nativeWallet.historyReceiptWarning !== ""
        color: "#993429"
        text: nativeWallet.historyReceiptWarning
    }

    Paragraph {
        objectName: "historyCount"
        text: qsTranslate("NativePage", "Záznamů: %1 z %2").arg(root.filtered.matches).arg(root.filtered.total)
    }

    Paragraph {
        visible: root.filtered.total === 0 && !nativeWallet.busy
        text: qsTranslate("NativePage", "Kniha zatím neobsahuje žádnou platbu.")
    }

    Paragraph {
        visible: root.filtered.total > 0 && root.filtered.matches === 0
        text: qsTranslate("NativePage", "Žádná odpovídající platba.")
    }

    // The rows stay made while the list changes under them (every sync
    // pass, every keystroke of the search) and read their own row anew when
    // the wallet core says it changed, or only its confirmations when they
    // alone changed; a new payment comes in as a row of its own. Thirty rows
    // made anew cost the window more than a frame.
    Repeater {
        model: root.filtered

        HistoryRow {
            required property var model

            Layout.fillWidth: true
            row: model.entry || ({})
            confirmations: model.confirmations
            expanded: root.openIds[row.id] === true
            onDetailsToggled: root.toggleDetails(row.id)
            onQrRequested: address => root.frame.showAddressQr(address)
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
