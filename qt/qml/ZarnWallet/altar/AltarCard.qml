import QtQuick
import QtQuick.Layouts
import ZarnWallet

// One offering of the altar: its symbol, title and description, and the
// button that asks the wallet core to prepare the offering.
Rectangle {
    id: root

    // An entry of the altar's offering table: key, title, description.
    required property var offering

    implicitHeight: content.implicitHeight + 20
    color: "#fff8e9"
    border.color: "#cbb894"
    radius: 6

    ColumnLayout {
        id: content

        x: 10
        y: 10
        width: parent.width - 20
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Rectangle {
                implicitWidth: 47
                implicitHeight: 47
                radius: 4
                color: "white"
                border.color: "#d3c9b7"

                AltarSymbol {
                    objectName: "altarSymbol"
                    anchors.centerIn: parent
                    kind: root.offering.key
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                AltarNote {
                    text: root.offering.title
                    font.pixelSize: 16
                    font.bold: true
                }
                AltarNote {
                    text: root.offering.description
                }
            }
        }
        BookButton {
            objectName: "altarContribute"
            Layout.fillWidth: true
            text: qsTranslate("AltarPage", "Přispět %1 ZARN").arg(nativeWallet.altarPrice(root.offering.key))
            Accessible.name: root.offering.title + " · " + text
            enabled: nativeWallet.altarAvailable && nativeWallet.open && !nativeWallet.busy
                     && (nativeWallet.review.id || "") === ""
            onClicked: nativeWallet.prepareAltar(root.offering.key)
        }
    }
}
