import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// One contact of the address book: a button that chooses it and a menu to
// edit or delete it. Name and address come from the wallet file and are
// shown as plain text.
RowLayout {
    id: root

    required property var modelData
    property bool changeAllowed: true

    signal chosen
    signal editRequested
    signal deleteRequested

    spacing: 4

    BookButton {
        objectName: "chooseRecipientContact"
        Layout.fillWidth: true
        leftPadding: 10
        rightPadding: 10
        Accessible.name: root.modelData.name
        Accessible.description: root.modelData.address
        onClicked: root.chosen()

        contentItem: ColumnLayout {
            spacing: 3

            Text {
                Layout.fillWidth: true
                text: root.modelData.name
                textFormat: Text.PlainText
                color: "#471e1b"
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: root.modelData.address
                textFormat: Text.PlainText
                color: "#564538"
                font.pixelSize: 12
                wrapMode: Text.WrapAnywhere
            }
        }
    }

    BookButton {
        id: options

        objectName: "recipientContactOptions"
        enabled: root.changeAllowed
        text: "⋯"
        Accessible.name: qsTranslate("NativePage", "Možnosti kontaktu %1").arg(root.modelData.name)
        onClicked: menu.popup(options, options.width - menu.width, options.height)

        Menu {
            id: menu

            MenuItem {
                text: qsTranslate("NativePage", "Upravit")
                onTriggered: root.editRequested()
            }
            MenuItem {
                text: qsTranslate("NativePage", "Smazat")
                onTriggered: root.deleteRequested()
            }
        }
    }
}
