import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The miner's pool login: the pool's challenge goes in, the wallet core
// checks that it names this wallet and network, signs it with the spend key
// and publishes the signature, which the user copies to the pool. The
// challenge stays while the page lives; the signature lives in the core.
ColumnLayout {
    id: root

    spacing: 8

    BookField {
        id: challenge

        objectName: "manaChallenge"
        Layout.fillWidth: true
        maximumLength: 300
        placeholderText: qsTranslate("NativePage", "Podpisová výzva farnosti RandomX")
        Accessible.name: placeholderText
    }

    // The untrimmed length enables the button: a challenge of blanks goes
    // to the wallet core, which answers with its mismatch message.
    BookButton {
        objectName: "signPoolLogin"
        Layout.fillWidth: true
        enabled: challenge.text !== "" && !nativeWallet.busy
        text: qsTranslate("NativePage", "Podepsat přihlášení těžaře")
        onClicked: nativeWallet.signManaLogin(challenge.text.trim())
    }

    TextArea {
        objectName: "poolLoginSignature"
        Layout.fillWidth: true
        visible: nativeWallet.manaSignature !== ""
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        color: "#30221b"
        text: nativeWallet.manaSignature
        Accessible.name: qsTranslate("NativePage", "Podpis přihlášení")
    }
}
