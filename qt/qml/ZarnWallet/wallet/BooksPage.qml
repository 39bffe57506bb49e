import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import ZarnWallet

// The panel that adds a wallet book: new random words, own words with an
// encrypted backup file, a restore from such a file, or a restore from 25
// recovery words. It only checks that repeated entries match; the books
// controller judges everything else and answers through its status, and the
// typed entries stay until a book was added or the panel is reset. The
// wallet page decides when the panel shows and closes it on finished().
ColumnLayout {
    id: pane

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // Empty while the user chooses; then "random", "personal", "backup" or
    // "seed".
    property string mode: ""
    property url chosenFile
    // The panel's own check, as its Czech source text.
    property string inputError: ""
    readonly property bool personal: mode === "personal" || mode === "backup"
    readonly property bool choosing: !walletBooks.busy && !pane.core.busy

    // A wallet book was added and selected.
    signal finished

    component Line: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        color: "#564538"
        font.pixelSize: 15
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component Secret: BookField {
        Layout.fillWidth: true
        echoMode: TextInput.Password
        maximumLength: 2048
        selectByMouse: false
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.name: placeholderText
    }

    function clearSecrets() {
        password.clear()
        passwordAgain.clear()
        custom.clear()
        customAgain.clear()
        seedWords.clear()
    }

    function reset() {
        mode = ""
        chosenFile = ""
        inputError = ""
        clearSecrets()
    }

    function begin(choice) {
        reset()
        mode = choice
    }

    function submit() {
        if ((!pane.core.exists && password.text !== passwordAgain.text)
                || (mode === "personal" && custom.text !== customAgain.text)) {
            inputError = QT_TRANSLATE_NOOP("Runtime", "Zadané údaje se při opakování neshodují.")
            return
        }
        inputError = ""
        // The fields keep their text until the book is added: a refusal
        // names what to mend, and the rest stays typed.
        walletBooks.add(mode, password.text, mode === "seed" ? seedWords.text : custom.text, chosenFile)
        Qt.inputMethod.hide()
    }

    spacing: 8

    Connections {
        target: walletBooks

        function onAdded() {
            pane.reset()
            pane.finished()
        }
    }

    Connections {
        target: Qt.application

        function onStateChanged(state) {
            if (state !== Qt.ApplicationActive)
                pane.clearSecrets()
        }
    }

    BookButton {
        Layout.fillWidth: true
        visible: pane.mode === "" && pane.core.open
        enabled: pane.choosing
        text: qsTr("Vygenerovat nová Boží slova")
        onClicked: pane.begin("random")
    }

    BookButton {
        Layout.fillWidth: true
        visible: pane.mode === ""
        enabled: pane.choosing
        text: qsTr("Použít vlastní slova")
        onClicked: pane.begin("personal")
    }

    BookButton {
        Layout.fillWidth: true
        visible: pane.mode === ""
        enabled: pane.choosing
        text: qsTr("Obnovit z vlastních slov a souboru")
        onClicked: pane.begin("backup")
    }

    BookButton {
        Layout.fillWidth: true
        visible: pane.mode === "" && pane.core.open
        enabled: pane.choosing
        text: qsTr("Použít jinou 25slovnou frázi")
        onClicked: pane.begin("seed")
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: pane.mode !== ""
        spacing: 8

        Line {
            text: pane.mode === "random"
                  ? qsTr("Vznikne nová adresa s náhodnými 25 slovy. Předchozí adresu a její mince najdeš v Přehledu.")
                  : pane.mode === "personal"
                    ? qsTr("Zvol vlastní slova v libovolném jazyce. Vznikne nová adresa. Pro obnovu si uschovej svá slova a šifrovaný soubor .zarnkeys.")
                    : pane.mode === "backup"
                      ? qsTr("Vyber šifrovaný soubor .zarnkeys a zadej vlastní slova, která jsi při jeho uložení použil.")
                      : qsTr("Zadej původních 25 slov ve stejném pořadí. Obnovená adresa se přidá do Přehledu.")
        }

        Line {
            objectName: "newBookWordsHint"
            visible: pane.mode === "random"
            font.bold: true
            text: qsTr("Hned po vytvoření ti ukážu jejích 25 Božích slov. Opiš si je na papír: jsou jediná cesta zpět k penězům nové peněženky.")
        }

        BookButton {
            Layout.fillWidth: true
            visible: pane.personal
            text: pane.mode === "backup" ? qsTr("Vybrat šifrovanou zálohu")
                                         : qsTr("Zvolit místo pro šifrovanou zálohu")
            onClicked: filePicker.open()
        }

        FileDialog {
            id: filePicker

            // A book restored from a backup reads an existing file; a new
            // book with own words writes its backup to a new one.
            fileMode: pane.mode === "backup" ? FileDialog.OpenFile : FileDialog.SaveFile
            nameFilters: [qsTr("Záloha peněženky (*.zarnkeys)")]
            defaultSuffix: "zarnkeys"
            onAccepted: pane.chosenFile = selectedFile
        }

        Line {
            visible: pane.personal && pane.chosenFile.toString() !== ""
            text: qsTr("Záložní soubor je vybraný.")
        }

        Secret {
            id: custom

            visible: pane.personal
            placeholderText: qsTr("Moje vlastní slova")
        }

        RecoveryWordsField {
            id: seedWords

            objectName: "bookSeedWords"
            visible: pane.mode === "seed"
            hint: qsTr("Původních 25 slov")
        }

        Secret {
            id: customAgain

            visible: pane.mode === "personal"
            placeholderText: qsTr("Zopakuj vlastní slova")
        }

        Secret {
            id: password

            maximumLength: 256
            placeholderText: pane.core.exists ? qsTr("Potvrď heslo peněženky") : qsTr("Nové heslo peněženky")
        }

        Secret {
            id: passwordAgain

            maximumLength: 256
            visible: !pane.core.exists
            placeholderText: qsTr("Zopakuj nové heslo")
        }

        BookButton {
            Layout.fillWidth: true
            primary: true
            enabled: pane.mode !== "" && password.text !== "" && pane.choosing
                     && (!pane.personal || pane.chosenFile.toString() !== "")
                     && (pane.mode === "random" || (pane.mode === "seed" ? seedWords.text.trim() !== "" : custom.text !== ""))
            text: pane.mode === "backup" || pane.mode === "seed" ? qsTr("Obnovit a vybrat peněženku")
                                                                  : qsTr("Vytvořit a vybrat novou peněženku")
            onClicked: pane.submit()
        }

        BookButton {
            Layout.fillWidth: true
            enabled: !walletBooks.busy
            text: qsTr("Zpět")
            onClicked: pane.reset()
        }
    }

    Line {
        readonly property string message: pane.inputError !== "" ? pane.inputError : walletBooks.status

        visible: message !== ""
        text: qsTranslate("Runtime", message)
    }
}
