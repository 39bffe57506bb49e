import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import ZarnWallet

// The optional message and voice clip of a single payment. The recorder
// holds the clip and checks it; the wallet core seals both for the
// recipient and enforces their limits.
ColumnLayout {
    id: root

    readonly property alias message: sendMessage

    spacing: 10

    function seconds(milliseconds) {
        return (milliseconds / 1000).toLocaleString(Qt.locale(), "f", 1)
    }

    Paragraph {
        text: qsTranslate("NativePage", "Zpráva pro příjemce (nepovinná)")
    }

    TextArea {
        id: sendMessage

        objectName: "sendPaymentMessage"
        Layout.fillWidth: true
        Layout.preferredHeight: 96
        placeholderText: qsTranslate("NativePage", "Zpráva se příjemci doručí šifrovaně k této platbě.")
        Accessible.name: qsTranslate("NativePage", "Zpráva pro příjemce")
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: "#30221b"
        selectByMouse: true
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        background: Rectangle {
            radius: 4
            color: "#fffaee"
            border.color: "#cabb9d"
        }
    }

    Paragraph {
        font.pixelSize: 12
        text: qsTranslate("NativePage", "Nejvýše 4096 bajtů v UTF-8. Příjemce potřebuje peněženku s podporou zpráv.")
    }

    BookButton {
        objectName: "recordPaymentVoice"
        Layout.fillWidth: true
        enabled: !nativeWallet.busy
        text: wallet.recording ? qsTranslate("NativePage", "Ukončit nahrávání")
                               : qsTranslate("NativePage", "Nahrát zvuk k platbě")
        onClicked: {
            if (wallet.recording)
                wallet.stopVoice()
            else
                wallet.startVoice()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: wallet.recording
        spacing: 10

        Paragraph {
            objectName: "recordingTime"
            Layout.fillWidth: false
            text: qsTranslate("NativePage", "Nahrávám: %1 s z 30 s").arg(root.seconds(wallet.recordedMs))
        }
        Rectangle {
            objectName: "recordingLevel"
            Layout.fillWidth: true
            implicitHeight: 12
            radius: 3
            color: "#fffaee"
            border.color: "#cabb9d"
            Accessible.role: Accessible.ProgressBar
            Accessible.name: qsTranslate("NativePage", "Hlasitost mikrofonu")

            Rectangle {
                objectName: "recordingLevelBar"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 2
                width: Math.max(0, parent.width - 4) * Math.min(1, Math.max(0, wallet.level))
                radius: 2
                color: "#8a5a2b"
            }
        }
    }

    Paragraph {
        text: qsTranslate("NativePage", "Zvuk: nejvýše 30 sekund. Mikrofon 256 kB, MP3 512 kB.")
    }

    BookButton {
        objectName: "attachPaymentMp3"
        Layout.fillWidth: true
        enabled: !nativeWallet.busy && !wallet.recording
        text: qsTranslate("NativePage", "Přiložit MP3")
        onClicked: paymentMp3.open()
    }

    FileDialog {
        id: paymentMp3

        title: qsTranslate("NativePage", "Vyber MP3 k platbě")
        nameFilters: ["MP3 (*.mp3 *.MP3)"]
        onAccepted: wallet.importMp3(selectedFile)
    }

    Paragraph {
        objectName: "clipSummary"
        visible: wallet.audioReady
        text: wallet.clipName !== ""
              ? qsTranslate("NativePage", "Přiložené MP3: %1 (%2 s)").arg(wallet.clipName).arg(root.seconds(wallet.clipDurationMs))
              : qsTranslate("NativePage", "Nahrávka z mikrofonu (%1 s)").arg(root.seconds(wallet.clipDurationMs))
    }

    RowLayout {
        Layout.fillWidth: true
        visible: wallet.audioReady

        BookButton {
            Layout.fillWidth: true
            text: qsTranslate("NativePage", "Přehrát nahrávku")
            onClicked: wallet.playVoice()
        }
        BookButton {
            text: qsTranslate("NativePage", "Odebrat")
            onClicked: wallet.clearVoice()
        }
    }

    Paragraph {
        objectName: "audioStatus"
        visible: wallet.audioStatus !== ""
        text: wallet.audioStatus
    }

    Paragraph {
        objectName: "audioError"
        visible: wallet.audioError !== ""
        text: wallet.audioError
    }
}
