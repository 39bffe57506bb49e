import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The message that came with a received payment, headed by the payment it
// belongs to: its amount, date and sender (a contact's name where the
// address is one of the contacts), as the history lists them.
Popup {
    id: root

    // The payment's transaction id and its opened message; the page that
    // shows the dialog empties both when it closes.
    property string txId: ""
    property string message: ""
    // Looked up only while a message is shown: each row the search passes is
    // converted for script.
    readonly property var payment: root.txId === "" ? null
                                   : nativeWallet.history.find(row => row.id === root.txId) || null

    function senderName() {
        const address = payment ? payment.sourceAddress || "" : ""
        if (address === "")
            return qsTranslate("NativePage", "Odesílatel skrytý")
        const contact = nativeWallet.contacts.find(entry => entry.address === address)
        return contact ? contact.name : address.slice(0, 10) + "\u2026" + address.slice(-8)
    }

    function heading() {
        if (!payment)
            return qsTranslate("NativePage", "Zpráva k přijaté platbě")
        const date = payment.timestamp > 0
                   ? Qt.formatDateTime(new Date(payment.timestamp * 1000), "dd.MM.yyyy HH:mm")
                   : qsTranslate("NativePage", "Čeká na potvrzení")
        return qsTranslate("NativePage", "Zpráva k platbě +%1 ZARN · %2 · %3")
            .arg(payment.amount || "").arg(date).arg(senderName())
    }

    objectName: "paymentMessageDialog"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: parent ? Math.min(600, parent.width - 24) : 320
    height: parent ? Math.min(contentItem.implicitHeight + topPadding + bottomPadding, parent.height - 24) : 500
    padding: 18

    background: Rectangle {
        color: "#fff8e9"
        border.color: "#83694b"
        radius: 8
    }

    contentItem: ColumnLayout {
        spacing: 10

        Text {
            objectName: "paymentMessageHeading"
            Layout.fillWidth: true
            text: root.heading()
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#30221b"
            font.bold: true
            font.pixelSize: 18
            Accessible.role: Accessible.Heading
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 40
            Layout.preferredHeight: Math.min(300, messageBody.implicitHeight + 20)

            TextArea {
                id: messageBody

                objectName: "paymentMessageBody"
                readOnly: true
                text: root.message
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                color: "#30221b"
                Accessible.name: qsTranslate("NativePage", "Zpráva příjemci")
                background: Rectangle {
                    radius: 4
                    color: "#fffaee"
                    border.color: "#cabb9d"
                }
            }
        }
        BookButton {
            objectName: "paymentMessageClose"
            Layout.fillWidth: true
            text: qsTranslate("NativePage", "Zavřít")
            onClicked: root.close()
        }
    }
}
