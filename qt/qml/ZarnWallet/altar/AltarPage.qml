import QtQuick
import QtQuick.Layouts
import ZarnWallet

// Chapter 10, the altar's satirical offerings. The offerings themselves are
// still to come; the page already sends the reader to unlock the wallet and
// to review a prepared offering.
ColumnLayout {
    id: altar

    readonly property var offerings: [
        { key: "blessing", title: qsTr("Požehnání"), description: qsTr("Ať ti pool odpoví dřív než modlitba vyprchá.") },
        { key: "sermon", title: qsTr("Kázání"), description: qsTr("Krátké slovo z digitální kazatelny.") },
        { key: "cleansing", title: qsTr("Očista"), description: qsTr("Smýt prach z neplatných podílů.") },
        { key: "redemption", title: qsTr("Vykoupení"), description: qsTr("Slavnostní návrat z říše odmítnutých podílů.") },
        { key: "candle", title: qsTr("Digitální svíčka"), description: qsTr("Zapálit malý plamen v knize.") }
    ]

    signal unlockRequested
    signal reviewRequested

    spacing: 10

    Text {
        Layout.fillWidth: true
        text: qsTr("Dobrovolné satirické příspěvky autorovi ZARN. Síťový poplatek uvidíš před potvrzením.")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: "#4c3b2d"
        font.pixelSize: 14
    }
    BookButton {
        Layout.fillWidth: true
        visible: !nativeWallet.open
        text: qsTr("Odemknout peněženku")
        onClicked: altar.unlockRequested()
    }
    BookButton {
        Layout.fillWidth: true
        visible: (nativeWallet.review.id || "") !== ""
        text: qsTr("Zobrazit připravenou platbu")
        onClicked: altar.reviewRequested()
    }

    Repeater {
        model: altar.offerings

        Rectangle {
            required property var modelData

            objectName: "altar-" + modelData.key
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 20
            color: "#fff8e9"
            border.color: "#cbb894"
            radius: 6

            RowLayout {
                id: card

                x: 10
                y: 10
                width: parent.width - 20
                spacing: 10

                Rectangle {
                    implicitWidth: 47
                    implicitHeight: 47
                    radius: 4
                    color: "white"
                    border.color: "#d3c9b7"

                    AltarSymbol {
                        anchors.centerIn: parent
                        kind: modelData.key
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        Layout.fillWidth: true
                        text: modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: "#4c3b2d"
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.description
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: "#4c3b2d"
                        font.pixelSize: 14
                    }
                }
            }
        }
    }

    // A prepared offering that the reader has not confirmed yet waits for
    // review in the send chapter.
    Connections {
        target: nativeWallet

        function onChanged() {
            const review = nativeWallet.review
            if ((review.altarOffering || "") !== "" && !review.committed)
                altar.reviewRequested()
        }
    }
}
