import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The wallet chapters 0 to 4 and 8 share this one page: the window keeps the
// instance while it turns among them. The chapters' sections are still to
// come; until then the page holds the controls that the window's layout
// check looks up, inert, where the sections will put them.
ColumnLayout {
    id: sheet

    required property int page
    readonly property bool stakingReview: nativeWallet.review.kind === "stake" || nativeWallet.review.kind === "unstake"

    signal requestedTop
    signal returnToAltar

    spacing: 10

    Text {
        Layout.fillWidth: true
        text: qsTr("Nativní ZARN · hlavní síť")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: 15
        color: "#68291f"
    }

    BookField {
        objectName: "unlockPassword"
        Layout.fillWidth: true
        visible: !nativeWallet.open
        enabled: false
        echoMode: TextInput.Password
        placeholderText: qsTr("Heslo peněženky")
        Accessible.name: placeholderText
    }

    PostQuantumBadge {
        Layout.fillWidth: true
        visible: sheet.page === 0
    }

    StakingPage {
        Layout.fillWidth: true
        visible: sheet.page === 8
        hasStakingReview: sheet.stakingReview
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: sheet.page === 1 && nativeWallet.open && !sheet.stakingReview

        BookField {
            objectName: "sendRecipient"
            Layout.fillWidth: true
            enabled: false
            placeholderText: qsTr("Nativní adresa příjemce")
            Accessible.name: placeholderText
        }
        BookField {
            objectName: "sendAmount"
            Layout.fillWidth: true
            enabled: false
            placeholderText: qsTr("Částka v ZARN")
            Accessible.name: placeholderText
        }
        BookField {
            objectName: "sendVariableSymbol"
            Layout.fillWidth: true
            enabled: false
            placeholderText: qsTr("Variabilní symbol (nepovinný)")
            Accessible.name: placeholderText
        }
        BookButton {
            objectName: "recordPaymentVoice"
            Layout.fillWidth: true
            enabled: false
            text: qsTr("Nahrát zvuk k platbě")
        }
        BookButton {
            objectName: "attachPaymentMp3"
            Layout.fillWidth: true
            enabled: false
            text: qsTr("Přiložit MP3")
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: sheet.page === 2 && nativeWallet.open

        BookField {
            objectName: "receiveVariableSymbol"
            Layout.fillWidth: true
            enabled: false
            placeholderText: qsTr("Variabilní symbol (nepovinný)")
            Accessible.name: placeholderText
        }
        BookButton {
            objectName: "registerPaymentVoice"
            Layout.fillWidth: true
            enabled: false
            text: qsTr("Ověřit příjem zpráv a zvuku k platbám")
        }
    }

    BookButton {
        objectName: "revealHolyWords"
        Layout.fillWidth: true
        visible: sheet.page === 4 && nativeWallet.open
        enabled: false
        primary: true
        text: qsTr("Zobrazit Boží slova")
    }
}
