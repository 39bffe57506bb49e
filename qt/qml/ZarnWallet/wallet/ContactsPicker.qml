import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZarnWallet

// The recipient address book kept in the wallet: search, choose, add, edit
// and delete. The wallet core checks and stores every change; while a change
// waits to be stored nothing else may change.
ColumnLayout {
    id: root

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    required property Item frame
    // The payment form's recipient, copied into a new contact as typed.
    required property string recipientText

    readonly property alias search: contactSearch
    readonly property alias name: contactName
    readonly property alias address: contactAddress
    readonly property alias removeDialog: removeContact

    readonly property bool locked: root.core.contactsSavePending
    readonly property string term: contactSearch.text.trim().toLocaleLowerCase()

    spacing: 10

    BookField {
        id: contactSearch

        objectName: "recipientContactsSearch"
        Layout.fillWidth: true
        placeholderText: qsTranslate("NativePage", "Najít jméno nebo adresu")
        Accessible.name: placeholderText
    }

    Paragraph {
        text: qsTranslate("NativePage", "Kontakty jsou uložené v této peněžence.")
    }

    Paragraph {
        visible: root.core.contactsStatus !== ""
        text: root.core.contactsStatus
    }

    BookButton {
        objectName: "retryRecipientContactsStore"
        Layout.fillWidth: true
        visible: root.core.contactsSavePending
        enabled: !root.core.busy
        text: qsTranslate("NativePage", "Zopakovat uložení adresáře")
        onClicked: root.core.retryContactsStore()
    }

    ListView {
        id: contactsList

        objectName: "recipientContactsList"
        Layout.fillWidth: true
        Layout.preferredHeight: count === 0 ? 0 : Math.max(72, Math.min(276, contentHeight))
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        spacing: 4
        model: root.core.contacts.filter(contact => root.term === ""
                                            || String(contact.name).toLocaleLowerCase().includes(root.term)
                                            || String(contact.address).toLocaleLowerCase().includes(root.term))
        onModelChanged: positionViewAtBeginning()
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: ContactRow {
            width: contactsList.width - 8
            changeAllowed: !root.locked && !root.core.busy
            onChosen: root.frame.chooseContact(modelData.address)
            onEditRequested: {
                root.frame.contactIndex = modelData.index
                contactName.text = modelData.name
                contactAddress.text = modelData.address
                root.frame.editContact = true
            }
            onDeleteRequested: {
                removeContact.index = modelData.index
                removeContact.address = modelData.address
                removeContact.open()
            }
        }
    }

    Paragraph {
        visible: root.term !== "" && contactsList.count === 0
        text: qsTranslate("NativePage", "Žádný odpovídající kontakt.")
    }

    Dialog {
        id: removeContact

        property int index: -1
        property string address: ""

        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        margins: 12
        width: parent ? Math.min(550, parent.width - 24) : 320
        title: qsTranslate("NativePage", "Odstranit kontakt z adresáře?")
        standardButtons: Dialog.Yes | Dialog.No
        onAccepted: root.core.deleteContact(index, address)

        Paragraph {
            width: parent ? parent.width : implicitWidth
            wrapMode: Text.WrapAnywhere
            text: removeContact.address
        }
    }

    BookButton {
        objectName: "addRecipientContact"
        Layout.fillWidth: true
        enabled: !root.core.busy && !root.locked
        text: qsTranslate("NativePage", "Přidat známou adresu")
        onClicked: {
            root.frame.contactIndex = -1
            contactName.clear()
            contactAddress.text = root.recipientText
            root.frame.editContact = true
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: root.frame.editContact
        spacing: 10

        BookField {
            id: contactName

            objectName: "recipientContactName"
            Layout.fillWidth: true
            enabled: !root.locked
            maximumLength: 80
            placeholderText: qsTranslate("NativePage", "Jméno příjemce")
            Accessible.name: placeholderText
        }
        BookField {
            id: contactAddress

            objectName: "recipientContactAddress"
            Layout.fillWidth: true
            enabled: !root.locked
            maximumLength: 106
            placeholderText: qsTranslate("NativePage", "Celá adresa ZARN")
            Accessible.name: placeholderText
        }
        BookButton {
            Layout.fillWidth: true
            primary: true
            enabled: !root.core.busy && !root.locked
            text: qsTranslate("NativePage", "Uložit kontakt")
            onClicked: root.core.saveContact(contactName.text, contactAddress.text, root.frame.contactIndex)
        }
        BookButton {
            Layout.fillWidth: true
            text: qsTranslate("NativePage", "Zavřít úpravu kontaktu")
            onClicked: root.frame.editContact = false
        }
    }
}
