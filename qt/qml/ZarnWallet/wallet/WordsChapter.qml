import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The recovery words of the open wallet: shown after the password was typed
// again, numbered for copying by hand, hidden again by the wallet core after
// 30 seconds or on request. A book made from own words can show either its
// own words or the wallet's native 25.
ColumnLayout {
    id: root

    required property bool personalBook
    required property bool showingWords

    function clearSecrets() {
        verifyPassword.clear()
    }

    // The field is emptied at once: the chapter keeps no copy of the password.
    function reveal(personal) {
        if (personal)
            nativeWallet.revealPersonal(verifyPassword.text)
        else
            nativeWallet.reveal(verifyPassword.text)
        verifyPassword.clear()
        Qt.inputMethod.hide()
    }

    function numbered(words) {
        return words.split(" ").map((word, index) => (index + 1) + ". " + word).join("     ")
    }

    spacing: 8

    Paragraph {
        text: root.personalBook
              ? qsTranslate("NativePage", "Tato peněženka používá tvá vlastní slova a šifrovaný soubor .zarnkeys. Pro obnovu potřebuješ obojí.")
              : qsTranslate("NativePage", "Boží slova jsou obnovovací fráze tvé peněženky. Kdo je zná, může utratit její mince. Opiš si je v uvedeném pořadí.")
    }

    Paragraph {
        visible: !root.showingWords
        font.italic: true
        text: qsTranslate("NativePage", "Ani farář je po tobě chtít nebude.")
    }

    SecretField {
        id: verifyPassword

        visible: !root.showingWords
        placeholderText: qsTranslate("NativePage", "Pro zobrazení znovu zadej heslo")
        onAccepted: {
            if (revealButton.visible && revealButton.enabled)
                revealButton.clicked()
        }
    }

    BookButton {
        id: revealButton

        objectName: "revealHolyWords"
        Layout.fillWidth: true
        visible: !root.showingWords
        primary: true
        text: qsTranslate("NativePage", "Zobrazit Boží slova")
        onClicked: root.reveal(root.personalBook)
    }

    BookButton {
        Layout.fillWidth: true
        visible: !root.showingWords && root.personalBook
        text: qsTranslate("NativePage", "Zobrazit nativních 25 slov")
        onClicked: root.reveal(false)
    }

    Paragraph {
        id: shown

        objectName: "holyWordsText"
        visible: root.showingWords
        color: "#421e18"
        font.pixelSize: 18
        text: root.showingWords ? root.numbered(nativeWallet.words) : ""
    }

    BookButton {
        Layout.fillWidth: true
        visible: root.showingWords
        text: qsTranslate("NativePage", "Skrýt Boží slova")
        onClicked: nativeWallet.hideWords()
    }

    Paragraph {
        visible: root.showingWords
        text: qsTranslate("NativePage", "Slova se sama skryjí po 30 sekundách.")
    }
}
