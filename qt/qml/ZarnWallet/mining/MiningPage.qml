import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 5, CPU mining. The page keeps no state: it shows the mining
// controller and writes every choice straight back to it; mining goes on
// when the page is gone.
ColumnLayout {
    id: root

    readonly property bool walletOpen: nativeWallet.open
    readonly property bool active: mining.active

    spacing: 9

    component LabelText: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: "#44362c"
        font.pixelSize: 15
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    LabelText {
        font.bold: true
        text: qsTr("Algoritmus těžby")
    }
    ComboBox {
        objectName: "miningAlgorithm"
        Layout.fillWidth: true
        Accessible.name: qsTr("Algoritmus těžby")
        model: ["SHA-256d", "Scrypt", "RandomX"]
        currentIndex: mining.algorithm
        onActivated: index => mining.algorithm = index
    }
    LabelText {
        visible: mining.poolAvailable
        text: qsTr("Pool hlavní sítě ZARN · %1").arg(mining.endpoint)
    }
    LabelText {
        objectName: "miningNoPool"
        visible: !mining.poolAvailable
        text: qsTr("Tato verze nemá pool pro těžbu, těžit v ní nelze.")
    }
    LabelText {
        visible: mining.poolAvailable && !root.walletOpen && !root.active
        text: qsTr("Pro zahájení těžby odemkni peněženku v Přehledu.")
    }
    LabelText {
        visible: root.active && !root.walletOpen
        text: qsTr("Těžba běží se zamčenou peněženkou.")
    }
    LabelText {
        visible: root.walletOpen || root.active
        text: qsTr("Výplatní adresa")
    }
    LabelText {
        visible: root.walletOpen || root.active
        font.pixelSize: 13
        wrapMode: Text.WrapAnywhere
        text: root.active ? mining.payoutAddress : nativeWallet.address
    }
    RowLayout {
        Layout.fillWidth: true
        LabelText {
            text: qsTr("Režim těžby")
        }
        ComboBox {
            objectName: "miningMode"
            Layout.fillWidth: true
            Accessible.name: qsTr("Režim těžby")
            enabled: !root.active
            model: [qsTr("Společná těžba"), "SOLO"]
            currentIndex: mining.solo ? 1 : 0
            onActivated: index => mining.solo = index === 1
        }
    }
    MiningProfileChoice {
        Layout.fillWidth: true
        visible: mining.algorithm === 2 && mining.mobileProfiles
    }
    RowLayout {
        Layout.fillWidth: true
        LabelText {
            text: qsTr("Vlákna CPU")
        }
        SpinBox {
            objectName: "miningThreads"
            Accessible.name: qsTr("Vlákna CPU")
            enabled: !root.active
            from: 1
            to: mining.maxThreads
            stepSize: 1
            value: mining.threads
            onValueModified: mining.threads = value
        }
    }
    RowLayout {
        Layout.fillWidth: true
        LabelText {
            text: qsTr("Vytížení na vlákno (%)")
        }
        SpinBox {
            Accessible.name: qsTr("Vytížení na vlákno (%)")
            enabled: !root.active
            from: 10
            to: 100
            stepSize: 10
            value: mining.limit
            onValueModified: mining.limit = value
        }
    }
    BookButton {
        objectName: "miningAction"
        Layout.fillWidth: true
        primary: true
        visible: mining.poolAvailable || root.active
        enabled: root.active || root.walletOpen
        text: root.active ? qsTr("Zastavit těžbu") : qsTr("Spustit těžbu")
        onClicked: {
            if (root.active)
                mining.stop()
            else
                mining.start(nativeWallet.address)
        }
    }
    LabelText {
        visible: mining.status !== ""
        text: qsTranslate("Runtime", mining.status)
    }
    ProgressBar {
        Layout.fillWidth: true
        visible: mining.preparing
        from: 0
        to: 100
        value: mining.preparationPercent
        indeterminate: mining.preparationPercent === 0
    }
    LabelText {
        visible: mining.preparing
        text: qsTr("Příprava RandomX · %1 % · lze zastavit").arg(mining.preparationPercent)
    }
    MiningRuntimeDetails {
        Layout.fillWidth: true
        visible: mining.mobileProfiles
    }
    LabelText {
        font.bold: true
        text: qsTr("Výkon · %1 H/s").arg(mining.rate.toLocaleString(Qt.locale(preferences.language), "f", 1))
    }
    LabelText {
        text: qsTr("Přijaté podíly · %1").arg(mining.accepted)
    }
    LabelText {
        text: qsTr("Odmítnuté podíly · %1").arg(mining.rejected)
    }
    MiningEvents {
        Layout.fillWidth: true
        events: mining.events
    }
}
