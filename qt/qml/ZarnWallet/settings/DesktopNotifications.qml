import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import ZarnWallet

// The payment notices of the desktop build: whether to notify, with which
// sound, and a test notice. The device services store every choice.
ColumnLayout {
    id: root

    readonly property bool withSound: mobile.alerts && mobile.sound

    spacing: 12

    Text {
        text: qsTranslate("SettingsPage", "Oznámení a zvuky")
        font.bold: true
        color: "#30221b"
    }
    Switch {
        objectName: "paymentAlerts"
        Layout.maximumWidth: root.width
        checked: mobile.alerts
        text: qsTranslate("SettingsPage", "Upozornit na příchozí platbu")
        onToggled: mobile.alerts = checked
    }
    Switch {
        objectName: "paymentAlertSound"
        Layout.maximumWidth: root.width
        enabled: mobile.alerts
        checked: mobile.sound
        text: qsTranslate("SettingsPage", "Zvuk oznámení")
        onToggled: mobile.sound = checked
    }
    BookButton {
        objectName: "chooseAlertSound"
        Layout.fillWidth: true
        enabled: root.withSound
        text: qsTranslate("SettingsPage", "Vybrat vlastní zvuk")
        onClicked: soundDialog.open()
    }
    SettingsNote {
        objectName: "selectedAlertSound"
        visible: root.withSound
        text: mobile.customSound ? qsTranslate("SettingsPage", "Vybraný zvuk: vlastní soubor")
                                 : qsTranslate("SettingsPage", "Vybraný zvuk: ZARN")
    }
    BookButton {
        objectName: "useZarnAlertSound"
        Layout.fillWidth: true
        visible: mobile.customSound
        text: qsTranslate("SettingsPage", "Použít zvuk ZARN")
        onClicked: mobile.useBuiltInSound(true)
    }
    BookButton {
        objectName: "testPaymentAlert"
        Layout.fillWidth: true
        enabled: mobile.alerts
        text: qsTranslate("SettingsPage", "Vyzkoušet oznámení")
        onClicked: mobile.testNotification()
    }
    SettingsNote {
        text: qsTranslate("SettingsPage",
                          "Oznámení jsou zobrazena v otevřené desktopové aplikaci. Po ukončení peněženky nejsou doručována.")
    }
    SettingsNote {
        objectName: "alertSoundStatus"
        visible: mobile.status !== ""
        color: "#68291f"
        text: mobile.status
    }

    FileDialog {
        id: soundDialog

        objectName: "alertSoundDialog"
        title: qsTranslate("SettingsPage", "Vybrat vlastní zvuk")
        nameFilters: [qsTranslate("SettingsPage", "Zvuk (*.wav *.mp3 *.ogg *.flac *.m4a)")]
        onAccepted: mobile.setDesktopSound(selectedFile)
    }
}
