import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The settings of the mobile build inside the settings chapter: payment
// notices, the biometric lock and the encrypted recovery words on an NFC
// card. Only a build on Android shows it; the typed passwords live only in
// the fields and are emptied after every action.
ColumnLayout {
    id: root

    // The open form: "" none, "bio", "write" or "read".
    property string action: ""
    property string issue: ""

    readonly property bool walletExists: nativeWallet.exists
    readonly property bool withSound: mobile.alerts && mobile.sound

    function reset() {
        action = ""
        issue = ""
        pass.clear()
        repeatPass.clear()
        secret.clear()
        again.clear()
    }

    function openForm(kind) {
        reset()
        action = kind
    }

    function submit() {
        if ((action === "write" && secret.text !== again.text)
                || (repeatPass.visible && repeatPass.text !== pass.text)) {
            issue = qsTr("Zadaná hesla se neshodují.")
            return
        }
        if (action === "bio") {
            if (mobile.enrolled)
                mobile.disableBio(pass.text)
            else
                mobile.enableBio(pass.text)
        } else if (action === "write") {
            mobile.writeCard(pass.text, secret.text)
        } else if (action === "read") {
            mobile.readCard(pass.text, secret.text)
        }
        reset()
    }

    visible: mobile.android
    spacing: 8

    onVisibleChanged: {
        if (!visible && mobile.android) {
            reset()
            mobile.cancelBioSetup()
        }
    }

    Connections {
        target: walletBooks

        function onSwitching() {
            root.reset()
        }
    }
    Connections {
        target: Qt.application

        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationHidden || Qt.application.state === Qt.ApplicationSuspended)
                root.reset()
        }
    }

    component Label: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        color: "#49392f"
    }
    component WideButton: BookButton {
        Layout.fillWidth: true
    }
    component Secret: BookField {
        Layout.fillWidth: true
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        maximumLength: 256
    }

    Label {
        text: qsTr("Oznámení a zvuky")
        font.bold: true
    }
    Switch {
        Layout.maximumWidth: root.width
        checked: mobile.alerts
        text: qsTr("Upozornit na příchozí platbu")
        onToggled: mobile.alerts = checked
    }
    Switch {
        Layout.maximumWidth: root.width
        enabled: mobile.alerts
        checked: mobile.sound
        text: qsTr("Zvuk oznámení")
        onToggled: mobile.sound = checked
    }
    WideButton {
        enabled: root.withSound
        text: qsTr("Vybrat vlastní zvuk")
        onClicked: mobile.chooseSound()
    }
    Label {
        visible: root.withSound
        text: mobile.customSound ? qsTr("Vybraný zvuk: vlastní soubor")
            : mobile.bundledSound ? qsTr("Vybraný zvuk: ZARN") : qsTr("Vybraný zvuk: systémový")
    }
    WideButton {
        visible: root.withSound && !mobile.bundledSound
        text: qsTr("Použít zvuk ZARN")
        onClicked: mobile.useBuiltInSound(true)
    }
    WideButton {
        visible: root.withSound && (mobile.customSound || mobile.bundledSound)
        text: qsTr("Obnovit systémový zvuk")
        onClicked: mobile.useBuiltInSound(false)
    }
    WideButton {
        visible: mobile.alerts
        text: mobile.notificationsAllowed ? qsTr("Vyzkoušet oznámení") : qsTr("Povolit oznámení v Androidu")
        onClicked: mobile.notificationsAllowed ? mobile.testNotification() : mobile.notificationSettings()
    }

    Label {
        text: qsTr("Zabezpečení peněženky")
        font.bold: true
    }
    Label {
        visible: !mobile.enrolled && (!root.walletExists || mobile.biometricState !== 0)
        text: !root.walletExists ? qsTr("Nejdřív vytvoř nebo obnov peněženku.")
            : mobile.biometricState === 11 ? qsTr("V Androidu nejdřív zaregistruj otisk nebo jinou silnou biometrii.")
            : mobile.biometricState === 12 ? qsTr("Telefon neposkytuje silnou biometrii pro odemčení peněženky.")
            : qsTr("Biometrie je dočasně nedostupná. Zkontroluj zabezpečení telefonu.")
    }
    WideButton {
        visible: root.walletExists && !mobile.enrolled && mobile.biometricState !== 0
        text: qsTr("Otevřít zabezpečení telefonu")
        onClicked: mobile.openBioSettings()
    }
    WideButton {
        visible: root.walletExists && (mobile.biometricState === 0 || mobile.enrolled)
        text: mobile.enrolled ? qsTr("Vypnout biometrický zámek") : qsTr("Zapnout biometrický zámek")
        onClicked: root.openForm("bio")
    }

    Label {
        visible: root.action !== "bio" && mobile.nfc
        text: qsTr("Šifrovaná NFC záloha")
        font.bold: true
    }
    Label {
        visible: root.action !== "bio" && mobile.nfc
        text: qsTr("K obnově na jiném telefonu potřebuješ kartu a její samostatné heslo. Pro zápis použij prázdnou NDEF kartu.")
    }
    WideButton {
        visible: root.action !== "bio" && mobile.nfc && nativeWallet.open
        text: qsTr("Zálohovat 25 slov na NFC kartu")
        onClicked: root.openForm("write")
    }
    WideButton {
        visible: root.action !== "bio" && mobile.nfc && (nativeWallet.open || !root.walletExists)
        text: qsTr("Obnovit peněženku z NFC karty")
        onClicked: root.openForm("read")
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: root.action !== ""
        spacing: 8

        Secret {
            id: pass

            placeholderText: root.walletExists ? qsTr("Heslo peněženky") : qsTr("Nové heslo peněženky")
            Accessible.name: placeholderText
        }
        Secret {
            id: repeatPass

            visible: !root.walletExists && root.action === "read"
            placeholderText: qsTr("Zopakuj nové heslo")
        }
        Secret {
            id: secret

            visible: root.action !== "bio"
            placeholderText: qsTr("Heslo ke kartě (alespoň 12 znaků)")
        }
        Secret {
            id: again

            visible: root.action === "write"
            placeholderText: qsTr("Zopakuj heslo ke kartě")
        }
        WideButton {
            enabled: pass.text !== "" && !walletBooks.busy
                     && (!nativeWallet.busy || (root.action === "bio" && nativeWallet.open))
            text: qsTr("Pokračovat")
            onClicked: root.submit()
        }
        WideButton {
            text: qsTr("Zrušit")
            onClicked: root.reset()
        }
    }

    Label {
        visible: text !== ""
        text: root.issue !== "" ? root.issue : mobile.status !== "" ? mobile.status : walletBooks.status
    }
}
