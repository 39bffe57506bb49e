import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// A received payment's clip while it plays: that it plays, how long it is
// and how far it has got, and a way to stop it, as the message of a payment
// has its dialog. It asks nothing of the reader, so it takes neither the
// focus nor the keys; it goes when the clip ends.
Popup {
    id: root

    function seconds(milliseconds) {
        return (milliseconds / 1000).toLocaleString(Qt.locale(), "f", 1)
    }

    objectName: "voicePlayback"
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    visible: wallet.receivedPlaying
    padding: 14
    // The content's height, which the popup does not follow by itself.
    height: contentItem.implicitHeight + topPadding + bottomPadding

    background: Rectangle {
        color: "#fff8e9"
        border.color: "#83694b"
        radius: 8
    }

    contentItem: ColumnLayout {
        spacing: 8

        Text {
            objectName: "voicePlaybackHeading"
            Layout.fillWidth: true
            text: qsTranslate("NativePage", "Přehrávám zvuk k platbě")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#30221b"
            font.bold: true
            font.pixelSize: 16
            Accessible.role: Accessible.Heading
        }
        Text {
            objectName: "voicePlaybackTime"
            Layout.fillWidth: true
            text: wallet.playLengthMs > 0
                  ? qsTranslate("NativePage", "%1 s z %2 s").arg(root.seconds(wallet.playedMs))
                    .arg(root.seconds(wallet.playLengthMs))
                  : qsTranslate("NativePage", "%1 s").arg(root.seconds(wallet.playedMs))
            textFormat: Text.PlainText
            color: "#564538"
            font.pixelSize: 15
        }
        ProgressBar {
            objectName: "voicePlaybackProgress"
            Layout.fillWidth: true
            from: 0
            to: Math.max(1, wallet.playLengthMs)
            value: Math.min(wallet.playedMs, wallet.playLengthMs)
            Accessible.name: qsTranslate("NativePage", "Přehrávání zvuku k platbě")
        }
        BookButton {
            objectName: "voicePlaybackStop"
            Layout.fillWidth: true
            focusPolicy: Qt.NoFocus
            text: qsTranslate("NativePage", "Zastavit přehrávání")
            onClicked: wallet.stopPlayback()
        }
    }
}
