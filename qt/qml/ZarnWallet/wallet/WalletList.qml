import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The wallet books to choose from, the way to add another, and what the
// books controller last reported.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // Without a books index the open wallet is the only book there is.
    readonly property var shownEntries: walletBooks.entries.length > 0 ? walletBooks.entries
                                        : root.core.open ? [{ id: walletBooks.activeId, address: root.core.address }]
                                                            : []

    // The books panel below shows the same status while it is open.
    property bool showStatus: true

    signal chosen(string id)
    signal addRequested

    function shortAddress(address) {
        return address.slice(0, 10) + "\u2026" + address.slice(-8)
    }

    spacing: 8

    Repeater {
        model: root.shownEntries

        BookButton {
            required property var modelData
            readonly property bool active: modelData.id === walletBooks.activeId

            Layout.fillWidth: true
            selected: active
            enabled: !active && !walletBooks.busy && !root.core.busy
            text: (active ? qsTranslate("NativePage", "Vybraná peněženka") : qsTranslate("NativePage", "Otevřít peněženku"))
                  + " · " + root.shortAddress(modelData.address)
            Accessible.description: modelData.address
            onClicked: root.chosen(modelData.id)
        }
    }

    BookButton {
        Layout.fillWidth: true
        visible: root.core.open
        text: qsTranslate("NativePage", "Přidat nebo obnovit peněženku")
        onClicked: root.addRequested()
    }

    Paragraph {
        visible: root.showStatus && walletBooks.status !== ""
        text: qsTranslate("Runtime", walletBooks.status)
    }
}
