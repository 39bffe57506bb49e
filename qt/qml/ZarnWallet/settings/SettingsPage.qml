import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 7, the settings. It asks the window to turn to the ads or the own
// node chapter, or to show the post-quantum protection notice. The settings
// of other parts take effect once those parts are in place.
ColumnLayout {
    id: root

    signal adsRequested
    signal nodeRequested
    signal protectionRequested

    spacing: 12

    PostQuantumBadge {
        Layout.fillWidth: true
    }
    BookButton {
        objectName: "openPostQuantumProtection"
        Layout.fillWidth: true
        text: qsTr("Postkvantová ochrana")
        Accessible.name: text
        onClicked: root.protectionRequested()
    }
    CheckBox {
        objectName: "postQuantumReminder"
        Layout.maximumWidth: root.width
        text: qsTr("Připomínat při otevření peněženky")
        Accessible.name: text
        checked: preferences.showProtectionReminder
        onToggled: preferences.showProtectionReminder = checked
    }
    PostQuantumVisibility {
        Layout.fillWidth: true
        walletAddress: nativeWallet.open && !mobile.locked ? nativeWallet.address : ""
        preferenceStore: preferences
    }
    Text {
        text: qsTr("Aktualizace peněženky")
        font.bold: true
        color: "#30221b"
    }
    Text {
        objectName: "installedWalletVersion"
        text: qsTr("Nainstalovaná verze %1").arg(Qt.application.version)
        textFormat: Text.PlainText
        color: "#30221b"
    }
    Switch {
        objectName: "automaticWalletUpdates"
        Layout.maximumWidth: root.width
        checked: walletUpdates.automatic
        text: walletUpdates.inAppInstallSupported ? qsTr("Automaticky hledat a stahovat aktualizace")
                                                  : qsTr("Automaticky hledat aktualizace")
        onToggled: walletUpdates.automatic = checked
    }
    UpdateCheck {
        Layout.fillWidth: true
    }
    Switch {
        objectName: "walletStartAtLogin"
        Layout.maximumWidth: root.width
        visible: desktopStartup.supported
        checked: desktopStartup.enabled
        text: qsTr("Spustit peněženku se systémem")
        onToggled: desktopStartup.enabled = checked
    }
    SettingsNote {
        objectName: "walletStartAtLoginError"
        visible: text !== ""
        color: "#68291f"
        text: desktopStartup.error
    }
    Switch {
        objectName: "mineAtWalletStart"
        Layout.maximumWidth: root.width
        checked: mining.mineOnStartup
        text: qsTr("Spustit těžbu po startu peněženky")
        onToggled: mining.mineOnStartup = checked
    }
    Text {
        Layout.fillWidth: true
        visible: mining.mineOnStartup
        text: mining.startupAddress !== ""
              ? qsTr("Těžba se spustí i se zamčenou peněženkou. Použije uloženou veřejnou adresu.")
              : qsTr("Odemkni peněženku jednou, aby se uložila její veřejná adresa pro těžbu.")
        wrapMode: Text.WordWrap
        color: "#564538"
    }
    MobileSettings {
        Layout.fillWidth: true
    }
    DesktopNotifications {
        Layout.fillWidth: true
        visible: !mobile.android
    }
    Switch {
        objectName: "automaticPaymentVoice"
        Layout.maximumWidth: root.width
        checked: nativeWallet.autoVoice
        text: qsTr("Automaticky přehrát zvuk nové platby")
        onToggled: nativeWallet.autoVoice = checked
    }
    BookButton {
        objectName: "openNodeSettings"
        Layout.fillWidth: true
        text: qsTr("Vlastní ZARN uzel")
        onClicked: root.nodeRequested()
    }
    BookButton {
        objectName: "openAdsSettings"
        Layout.fillWidth: true
        text: qsTr("Reklamy")
        onClicked: root.adsRequested()
    }
    Text {
        text: qsTr("Jazyk")
        font.bold: true
        color: "#30221b"
    }
    LanguageSwitch {
        Layout.fillWidth: true
    }
    Switch {
        Layout.maximumWidth: root.width
        visible: Qt.platform.os === "android"
        checked: preferences.screenshots
        text: qsTr("Povolit snímky obrazovky")
        Accessible.name: text
        onToggled: preferences.screenshots = checked
    }
}
