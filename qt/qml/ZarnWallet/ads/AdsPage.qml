import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 11: the opt-in to ad campaigns and the offer under which the user
// takes them. The chosen campaign shows in the window's footer, not here.
// The offer's inputs follow the controller's stored values; an edit counts
// only once "Uložit nabídku" saves it.
ColumnLayout {
    id: root

    component Line: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: "#30221b"
    }

    spacing: 11

    Switch {
        objectName: "receiveZarnAds"
        Layout.maximumWidth: root.width
        checked: walletAds.enabled
        text: qsTr("Přijímat reklamy")
        onToggled: walletAds.enabled = checked
    }
    Switch {
        objectName: "showZarnAdsWhileLocked"
        Layout.maximumWidth: root.width
        enabled: walletAds.enabled
        checked: walletAds.whileLocked
        text: qsTr("Zobrazovat i při zamčené peněžence")
        onToggled: walletAds.whileLocked = checked
    }
    ColumnLayout {
        objectName: "zarnAdsOffer"
        Layout.fillWidth: true
        enabled: walletAds.enabled
        spacing: 11

        Line {
            text: qsTr("Minimální nabízená odměna za reklamu v ZARN")
        }
        BookField {
            id: reward

            objectName: "zarnAdsMinimum"
            Layout.fillWidth: true
            maximumLength: 30
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: walletAds.minimum
            Accessible.name: qsTr("Minimální odměna v ZARN")
        }
        Line {
            text: qsTr("Maximum reklam za 24 hodin")
        }
        SpinBox {
            id: limit

            objectName: "zarnAdsDailyLimit"
            from: 1
            to: 24
            value: walletAds.dailyLimit
        }
        Line {
            text: qsTr("Dobrovolné cílení podle země a regionu")
        }
        BookField {
            id: country

            objectName: "zarnAdsCountry"
            Layout.fillWidth: true
            maximumLength: 2
            text: walletAds.country
            placeholderText: qsTr("Kód země, např. CZ")
        }
        BookField {
            id: region

            objectName: "zarnAdsRegion"
            Layout.fillWidth: true
            maximumLength: 48
            text: walletAds.region
            placeholderText: qsTr("Region")
        }
        BookButton {
            objectName: "saveZarnAds"
            Layout.fillWidth: true
            primary: true
            text: qsTr("Uložit nabídku")
            Accessible.name: text
            onClicked: walletAds.save(reward.text, limit.value, country.text, region.text)
        }
        BookButton {
            objectName: "findZarnAd"
            Layout.fillWidth: true
            enabled: !walletAds.loading && (nativeWallet.open || walletAds.whileLocked)
            text: walletAds.loading ? qsTr("Hledám kampaně…") : qsTr("Vyhledat schválenou kampaň")
            Accessible.name: text
            onClicked: walletAds.refresh()
        }
    }
    Line {
        objectName: "zarnAdsStatus"
        visible: walletAds.status !== ""
        text: walletAds.status
        textFormat: Text.PlainText
    }
    Line {
        objectName: "zarnAdsPayoutNote"
        visible: walletAds.enabled
        text: qsTr("Katalog ukazuje nabídky kampaní. Výplaty odměn ZARN zatím nejsou aktivní.")
    }

    // A change of the controller replaces unsaved edits with what it holds.
    Connections {
        target: walletAds

        function onChanged() {
            reward.text = walletAds.minimum
            limit.value = walletAds.dailyLimit
            country.text = walletAds.country
            region.text = walletAds.region
        }
    }
}
