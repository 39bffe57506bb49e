import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The per-wallet choice whether amounts of future post-quantum transfers
// may be public. Only stored: nothing is sent. What is shown always comes
// from reading the store back, never from what was clicked.
ColumnLayout {
    id: root

    required property string walletAddress
    required property var preferenceStore
    property string savedChoice: ""
    property bool saveFailed: false

    component Note: Text {
        Layout.fillWidth: true
        color: "#49392f"
        wrapMode: Text.WordWrap
    }

    function reload() {
        savedChoice = preferenceStore && walletAddress !== "" ? preferenceStore.readAmountVisibility(walletAddress) : ""
        // A click checks a button by itself; what shows is what was stored.
        privateChoice.checked = Qt.binding(() => root.savedChoice === "private")
        publicChoice.checked = Qt.binding(() => root.savedChoice === "public")
    }

    function choose(value) {
        saveFailed = !preferenceStore.writeAmountVisibility(walletAddress, value)
        reload()
    }

    spacing: 6

    onWalletAddressChanged: {
        saveFailed = false
        reload()
    }
    Component.onCompleted: reload()

    Connections {
        target: root.preferenceStore

        function onAmountVisibilityChanged() {
            root.reload()
        }
    }

    ButtonGroup {
        id: choices
    }

    Note {
        text: qsTr("Viditelnost částky při postkvantovém převodu")
        font.bold: true
        Accessible.role: Accessible.Heading
    }
    Note {
        text: qsTr("Tato volba platí pro budoucí převody z této peněženky. Jejím uložením se nic neodesílá ani nezveřejňuje.")
    }
    RadioButton {
        id: privateChoice

        objectName: "pqVisibilityPrivate"
        Layout.fillWidth: true
        ButtonGroup.group: choices
        enabled: root.walletAddress !== ""
        checked: root.savedChoice === "private"
        text: qsTr("Zachovat částku soukromou")
        Accessible.description: privateNote.text
        onClicked: root.choose("private")
    }
    Note {
        id: privateNote

        text: qsTr("Hodí se pro osobní úspory nebo výplaty. Ostatní částku na řetězci neuvidí. Dokud síť nepodporuje soukromý postkvantový převod, mince zůstanou pod dosavadní ochranou.")
    }
    RadioButton {
        id: publicChoice

        objectName: "pqVisibilityPublic"
        Layout.fillWidth: true
        ButtonGroup.group: choices
        enabled: root.walletAddress !== ""
        checked: root.savedChoice === "public"
        text: qsTr("Povolit veřejnou částku")
        Accessible.description: publicNote.text
        onClicked: root.choose("public")
    }
    Note {
        id: publicNote

        text: qsTr("Hodí se pro sbírku nebo veřejný rozpočet. Každý si může ověřit částku a sledovat další pohyb těchto mincí. Před převodem částku ještě potvrdíš. Po zveřejnění ji už nelze skrýt.")
    }
    BookButton {
        objectName: "pqVisibilityClear"
        Layout.fillWidth: true
        visible: root.savedChoice !== ""
        text: qsTr("Odložit rozhodnutí")
        Accessible.name: text
        onClicked: root.choose("")
    }
    Note {
        objectName: "pqVisibilityLocked"
        visible: root.walletAddress === ""
        text: qsTr("Pro změnu volby odemkni peněženku.")
    }
    Note {
        objectName: "pqVisibilityFailed"
        visible: root.saveFailed
        color: "#7e1822"
        text: qsTr("Volbu se nepodařilo uložit.")
    }
}
