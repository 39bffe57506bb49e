import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The recovery words of the open wallet: shown after the password was typed
// again, numbered for copying by hand, hidden again by the wallet core after
// 30 seconds or on request. A book made from own words can show either its
// own words or the wallet's native 25. A wallet made a moment ago shows its
// new words without the password again: the book leads here from creating it.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    required property bool personalBook
    required property bool showingWords
    // How long the wallet core shows revealed words; counted down on screen.
    readonly property int visibleSeconds: 30
    property int secondsLeft: visibleSeconds

    function clearSecrets() {
        verifyPassword.clear()
    }

    // The field is emptied at once: the chapter keeps no copy of the password.
    function reveal(personal) {
        if (personal)
            root.core.revealPersonal(verifyPassword.text)
        else
            root.core.reveal(verifyPassword.text)
        verifyPassword.clear()
        Qt.inputMethod.hide()
    }

    // A no-break space keeps each number on the line of its word.
    function numbered(words) {
        return words.split(" ").map((word, index) => (index + 1) + ".\u00a0" + word).join("     ")
    }

    spacing: 8

    onShowingWordsChanged: {
        secondsLeft = visibleSeconds
        countdown.running = showingWords
    }

    Timer {
        id: countdown

        interval: 1000
        repeat: true
        onTriggered: root.secondsLeft = Math.max(0, root.secondsLeft - 1)
    }

    Paragraph {
        objectName: "newWalletWordsNotice"
        visible: root.core.newWallet && !root.showingWords
        font.bold: true
        color: "#68291f"
        text: qsTranslate("NativePage", "Tvoje nová peněženka je založená. Jejích 25 Božích slov je jediná cesta zpět k tvým penězům: když zapomeneš heslo nebo přijdeš o počítač, obnovíš ji jen z nich. Opiš si je teď na papír a ulož je bezpečně.")
    }

    BookButton {
        objectName: "revealNewWords"
        Layout.fillWidth: true
        visible: root.core.newWallet && !root.showingWords
        primary: true
        text: qsTranslate("NativePage", "Zobrazit mých 25 slov")
        onClicked: root.core.revealNew()
    }

    Paragraph {
        visible: !root.core.newWallet || root.showingWords
        text: root.personalBook
              ? qsTranslate("NativePage", "Tato peněženka používá tvá vlastní slova a šifrovaný soubor .zarnkeys. Pro obnovu potřebuješ obojí.")
              : qsTranslate("NativePage", "Boží slova jsou obnovovací fráze tvé peněženky. Kdo je zná, může utratit její mince. Opiš si je v uvedeném pořadí.")
    }

    Paragraph {
        visible: !root.showingWords && !root.core.newWallet
        font.italic: true
        text: qsTranslate("NativePage", "Ani farář je po tobě chtít nebude.")
    }

    SecretField {
        id: verifyPassword

        visible: !root.showingWords && !root.core.newWallet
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
        visible: !root.showingWords && !root.core.newWallet
        primary: true
        text: qsTranslate("NativePage", "Zobrazit Boží slova")
        onClicked: root.reveal(root.personalBook)
    }

    BookButton {
        Layout.fillWidth: true
        visible: !root.showingWords && !root.core.newWallet && root.personalBook
        text: qsTranslate("NativePage", "Zobrazit nativních 25 slov")
        onClicked: root.reveal(false)
    }

    Paragraph {
        id: shown

        objectName: "holyWordsText"
        visible: root.showingWords
        color: "#421e18"
        font.pixelSize: 18
        text: root.showingWords ? root.numbered(root.core.words) : ""
    }

    BookButton {
        Layout.fillWidth: true
        visible: root.showingWords
        text: qsTranslate("NativePage", "Skrýt Boží slova")
        onClicked: root.core.hideWords()
    }

    Paragraph {
        objectName: "holyWordsCountdown"
        visible: root.showingWords
        text: qsTranslate("NativePage", "Slova se sama skryjí za %1 s.").arg(root.secondsLeft)
    }
}
