import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The batch payment's input: one recipient per line, checked and parsed by
// the wallet core.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    readonly property alias input: batchInput

    spacing: 10

    Paragraph {
        text: qsTranslate("NativePage",
                          "Na každý řádek vlož adresu;částku nebo CSV adresa,částka. Použij 2 až 100 různých adres bez VS.")
    }

    ScrollView {
        id: scroller

        Layout.fillWidth: true
        Layout.preferredHeight: 132
        contentWidth: availableWidth
        clip: true

        TextArea {
            id: batchInput

            objectName: "batchRecipients"
            placeholderText: qsTranslate("NativePage", "Adresa1;1,5\nAdresa2;2,75")
            Accessible.name: qsTranslate("NativePage", "Adresy a částky hromadné platby")
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            selectByMouse: true
            readOnly: root.core.busy
            color: "#30221b"
            background: Rectangle {
                radius: 4
                color: "#fffaf0"
                border.color: "#b6a885"
            }
        }
    }

    BookButton {
        Layout.fillWidth: true
        primary: true
        enabled: !root.core.busy && root.core.syncReady && batchInput.text.trim() !== ""
        text: qsTranslate("NativePage", "Zkontrolovat hromadnou platbu")
        onClicked: root.core.prepareBatch(batchInput.text)
    }
}
