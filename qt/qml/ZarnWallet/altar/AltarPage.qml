import QtQuick
import QtQuick.Layouts
import ZarnWallet

// Chapter 10, the altar's satirical offerings. An offering is an ordinary
// payment that the wallet core prepares; the reader reviews and confirms it
// in the send chapter and finds its closing text here once it is relayed.
ColumnLayout {
    id: altar

    readonly property var offerings: [
        { key: "blessing", title: qsTr("Požehnání"),
          description: qsTr("Ať ti pool odpoví dřív než modlitba vyprchá."),
          reward: qsTr("Požehnání odesláno. Ať jsou tvé podíly platné.") },
        { key: "sermon", title: qsTr("Kázání"),
          description: qsTr("Krátké slovo z digitální kazatelny."),
          reward: qsTr("Kázání dne: Kdo slíbil jistý výnos, ať jako první ukáže účet.") },
        { key: "cleansing", title: qsTr("Očista"),
          description: qsTr("Smýt prach z neplatných podílů."),
          reward: qsTr("Očista dokončena. Historie těžaře si své hříchy pamatuje.") },
        { key: "redemption", title: qsTr("Vykoupení"),
          description: qsTr("Slavnostní návrat z říše odmítnutých podílů."),
          reward: qsTr("Vykoupení přijato. Síťový poplatek zůstává smrtelný.") },
        { key: "candle", title: qsTr("Digitální svíčka"),
          description: qsTr("Zapálit malý plamen v knize."),
          reward: qsTr("Digitální svíčka hoří. Ať se data cestou neztratí.") }
    ]

    signal unlockRequested
    signal reviewRequested

    function offeringFor(key) {
        return offerings.find(offering => offering.key === key)
    }

    spacing: 10

    AltarNote {
        text: qsTr("Dobrovolné satirické příspěvky autorovi ZARN. Síťový poplatek uvidíš před potvrzením.")
    }
    BookButton {
        Layout.fillWidth: true
        visible: !nativeWallet.open
        text: qsTr("Odemknout peněženku")
        onClicked: altar.unlockRequested()
    }
    AltarNote {
        objectName: "altarReceipt"
        visible: nativeWallet.altarReceipt !== ""
        text: (altar.offeringFor(nativeWallet.altarReceipt) || { reward: "" }).reward
        font.bold: true
    }
    AltarNote {
        objectName: "altarStatus"
        visible: nativeWallet.busy
                 || ((nativeWallet.review.altarOffering || "") === "" && nativeWallet.status !== ""
                     && nativeWallet.open)
        text: qsTranslate("Runtime", nativeWallet.status)
    }
    BookButton {
        Layout.fillWidth: true
        visible: (nativeWallet.review.id || "") !== ""
        text: qsTr("Zobrazit připravenou platbu")
        onClicked: altar.reviewRequested()
    }

    Repeater {
        model: altar.offerings

        AltarCard {
            required property var modelData

            objectName: "altar-" + modelData.key
            Layout.fillWidth: true
            offering: modelData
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
