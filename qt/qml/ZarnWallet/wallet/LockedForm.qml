import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The way into a wallet while none is open: unlock the wallet of the active
// book, or, while the book holds none, create one or restore one from its
// recovery words. The form checks only what it can see itself (the repeated
// password, a phrase at all); the wallet core judges the rest and answers on
// the page's status line.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // The page's restore mode; it counts only while no wallet exists.
    required property bool restoring
    readonly property bool restoreMode: restoring && !root.core.exists

    // A check of the form failed; the reason as its Czech source text, to be
    // translated where it is shown.
    signal refused(string reason)
    // The checks passed: open, create or restore with these.
    // The fields keep their text when a new wallet is asked for: a refusal
    // (a word to mend, the repeated password) is answered without typing
    // it all again; the page empties them once the wallet is open.
    signal submitted(string password, string words)
    signal modeSwitchRequested

    function clearSecrets() {
        password.clear()
        repeated.clear()
        seedInput.clear()
    }

    function submit() {
        if (!root.core.exists && password.text !== repeated.text) {
            refused(QT_TRANSLATE_NOOP("Runtime", "Zadaná hesla se neshodují."))
            return
        }
        if (restoreMode && seedInput.text.trim() === "") {
            refused(QT_TRANSLATE_NOOP("Runtime", "Zadej obnovovací frázi."))
            return
        }
        // The wallet core normalises the words itself.
        submitted(password.text, restoreMode ? seedInput.text : "")
    }

    spacing: 8

    Paragraph {
        text: root.core.exists ? qsTranslate("NativePage", "Odemkni svou peněženku heslem.")
                                  : root.restoreMode
                                    ? qsTranslate("NativePage", "Opiš Boží slova ve stejném pořadí a zvol heslo pro toto zařízení.")
                                    : qsTranslate("NativePage", "Založ si peněženku nebo ji obnov ze svých Božích slov.")
    }

    Paragraph {
        objectName: "newWalletWordsHint"
        visible: !root.core.exists && !root.restoreMode
        text: qsTranslate("NativePage", "Nová peněženka dostane 25 Božích slov. Hned po založení ti je ukážu: opiš si je na papír, jsou jediná cesta zpět k tvým penězům.")
    }

    RecoveryWordsField {
        id: seedInput

        objectName: "restoreWords"
        visible: root.restoreMode
        hint: qsTranslate("NativePage", "Obnovovací fráze v původním pořadí")
    }

    BookButton {
        objectName: "biometricUnlock"
        Layout.fillWidth: true
        visible: mobile.android && mobile.enrolled && root.core.exists
        enabled: !root.core.busy
        text: qsTranslate("NativePage", "Odemknout biometrií")
        onClicked: mobile.unlock()
    }

    Paragraph {
        visible: mobile.android && mobile.status !== ""
        text: mobile.status
    }

    SecretField {
        id: password

        objectName: "unlockPassword"
        placeholderText: qsTranslate("NativePage", "Heslo peněženky")
        // A new wallet wants the password twice: Return goes on to the
        // second field rather than refusing the empty repetition.
        onAccepted: {
            if (repeated.visible)
                repeated.forceActiveFocus()
            else if (submitButton.enabled)
                root.submit()
        }
    }

    SecretField {
        id: repeated

        visible: !root.core.exists
        placeholderText: qsTranslate("NativePage", "Zopakuj heslo")
        onAccepted: {
            if (submitButton.enabled)
                root.submit()
        }
    }

    BookButton {
        id: submitButton

        Layout.fillWidth: true
        primary: true
        enabled: !root.core.busy
        text: root.core.exists ? qsTranslate("NativePage", "Odemknout peněženku")
                                  : root.restoreMode ? qsTranslate("NativePage", "Obnovit peněženku")
                                                     : qsTranslate("NativePage", "Vytvořit peněženku")
        onClicked: root.submit()
    }

    BookButton {
        Layout.fillWidth: true
        visible: !root.core.exists
        enabled: !root.core.busy
        text: root.restoreMode ? qsTranslate("NativePage", "Založit novou peněženku")
                               : qsTranslate("NativePage", "Obnovit z Božích slov")
        onClicked: root.modeSwitchRequested()
    }
}
