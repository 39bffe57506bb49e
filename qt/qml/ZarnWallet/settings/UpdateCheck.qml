import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The manual update check of the settings chapter: the check button, the
// result of the last check and the ways to the newer version it found.
ColumnLayout {
    id: root

    readonly property bool idle: !walletUpdates.checking && !walletUpdates.downloading
    readonly property string found: walletUpdates.availableVersion

    spacing: 12

    BookButton {
        objectName: "checkWalletUpdates"
        Layout.fillWidth: true
        enabled: root.idle
        text: qsTranslate("SettingsPage", "Zkontrolovat aktualizace")
        onClicked: walletUpdates.checkNow()
    }
    SettingsNote {
        objectName: "walletUpdateStatus"
        visible: text !== ""
        text: walletUpdates.status !== "" ? walletUpdates.status
            : root.found !== "" ? qsTranslate("SettingsPage", "Je dostupná verze %1.").arg(root.found) : ""
    }
    BookButton {
        objectName: "openWalletDownload"
        Layout.fillWidth: true
        visible: root.found !== ""
        text: qsTranslate("SettingsPage", "Otevřít oficiální stažení")
        onClicked: walletUpdates.openDownload()
    }
    BookButton {
        Layout.fillWidth: true
        visible: walletUpdates.inAppInstallSupported && root.found !== ""
        enabled: root.idle
        text: walletUpdates.updateReady ? qsTranslate("SettingsPage", "Nainstalovat ověřenou aktualizaci")
                                        : qsTranslate("SettingsPage", "Stáhnout ověřenou aktualizaci")
        onClicked: walletUpdates.updateReady ? walletUpdates.installUpdate() : walletUpdates.downloadUpdate()
    }
}
