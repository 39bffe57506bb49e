import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 11: the opt-in to ad campaigns and the offer under which the user
// takes them. The chosen campaign shows in the window's footer, not here.
// The offer's inputs show the controller's stored values when the page opens,
// after an accepted save and when a stored value changes; an input the user
// has edited keeps the edit until it is saved, also through a refused save,
// which marks the input at fault.
ColumnLayout {
    id: root

    // The stored offer as last put into the inputs.
    property var loaded: ({})

    function loadOffer(all) {
        const stored = { minimum: walletAds.minimum, dailyLimit: walletAds.dailyLimit,
                         country: walletAds.country, region: walletAds.region }
        const inputs = { minimum: reward, country: country, region: region }
        for (const key in inputs) {
            if (all || (stored[key] !== loaded[key] && inputs[key].text === loaded[key]))
                inputs[key].text = stored[key]
        }
        if (all || (stored.dailyLimit !== loaded.dailyLimit && limit.value === loaded.dailyLimit))
            limit.value = stored.dailyLimit
        loaded = stored
    }

    Component.onCompleted: loadOffer(true)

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
            faulty: walletAds.invalidField === "minimum"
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
        }
        Line {
            text: qsTr("Dobrovolné cílení podle země a regionu")
        }
        BookField {
            id: country

            objectName: "zarnAdsCountry"
            Layout.fillWidth: true
            maximumLength: 2
            faulty: walletAds.invalidField === "country"
            placeholderText: qsTr("Kód země, např. CZ")
        }
        BookField {
            id: region

            objectName: "zarnAdsRegion"
            Layout.fillWidth: true
            maximumLength: 48
            faulty: walletAds.invalidField === "region"
            placeholderText: qsTr("Region")
        }
        BookButton {
            objectName: "saveZarnAds"
            Layout.fillWidth: true
            primary: true
            text: qsTr("Uložit nabídku")
            Accessible.name: text
            onClicked: {
                if (walletAds.save(reward.text, limit.value, country.text, region.text))
                    root.loadOffer(true)
            }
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

    Connections {
        target: walletAds

        function onChanged() {
            root.loadOffer(false)
        }
    }
}
