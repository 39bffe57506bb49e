import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZarnWallet

// The parts of the book window that its first frame does not show: the open
// book, the protection notice and its wizard, the payment notice and the
// privacy overlay. The window loads them by their file once that frame is
// out, so that neither their types nor their objects delay it.
Item {
    id: parts

    required property Main window
    readonly property alias openedBook: openedBook
    readonly property alias protection: protection
    readonly property alias setupWizard: setupWizard
    // A wallet made a moment ago: its words come before anything else.
    readonly property bool newWallet: nativeWallet.newWallet

    // Turned after this change has been told to all: the turn ends the
    // status line, which the wallet core announces with the same signal.
    onNewWalletChanged: {
        if (newWallet && window.bookOpened)
            Qt.callLater(window.turnTo, 4)
    }

    OpenBook {
        id: openedBook

        anchors.fill: parent
        anchors.margins: window.compact ? 10 : 26
        visible: window.bookOpened
        compact: window.compact
        narrow: window.width < 350
        panelShown: !window.compact || window.toolbarOpen
        page: window.page
        chapters: window.chapters
        hints: window.hints
        wine: window.wine
        displaySerif: window.displaySerif
        pageActive: window.bookOpened
        pageSource: window.pageSource
        onChosen: index => window.turnTo(index)
        onCloseRequested: window.closeBook()
    }

    Connections {
        target: window

        function onPageChanged() {
            protection.chapterTurned()
        }
    }

    // What the pages ask of the window; each signal belongs to one kind of
    // page, except requestedTop, which the wallet and Bible pages share.
    Connections {
        target: openedBook.pageItem
        ignoreUnknownSignals: true

        function onRequestedTop() {
            openedBook.scrollToTop()
        }
        function onRevealRequested(item) {
            openedBook.reveal(item)
        }
        function onReturnToAltar() {
            window.turnTo(10)
        }
        function onAdsRequested() {
            window.turnTo(11)
        }
        function onNodeRequested() {
            window.turnTo(12)
        }
        function onProtectionRequested() {
            protection.openFromSettings()
        }
        function onUnlockRequested() {
            window.turnTo(0)
        }
        function onReviewRequested() {
            Qt.callLater(window.reviewFromAltar)
        }
    }

    // The overlays lie above the header, the pages and the footer alike.
    // The one post-quantum protection notice; the settings chapter opens it.
    PostQuantumProtection {
        id: protection

        parent: T.Overlay.overlay
        // Waits while a new wallet's words are still to be shown or on screen.
        eligible: window.bookOpened && nativeWallet.open && !mobile.locked && !nativeWallet.newWallet
                  && nativeWallet.words === ""
        reminderEnabled: preferences.showProtectionReminder
        // Asked while the notice shows: the answer starts the crypto
        // library, which the first frame does not need.
        setupAvailable: visible && pqSetup.available
        setupUnlocked: pqSetup.unlocked
        backupState: pqSetup.backupState
        typing: {
            const item = window.activeFocusItem
            return !!item && item.visible && item.cursorPosition !== undefined && item.readOnly === false
        }
        onSetupRequested: {
            close()
            setupWizard.open()
        }
        onDismissReminder: preferences.showProtectionReminder = false
    }

    // Opened only from the notice's wizard button.
    PostQuantumSetup {
        id: setupWizard

        parent: T.Overlay.overlay
        controller: pqSetup
    }

    // Announces a newly received payment for six seconds after the last
    // one; the wallet's closing takes it away at once.
    Popup {
        id: paymentNoticePopup

        property string message: ""
        // The notification sound of this notice could not be played.
        property bool soundFailed: false
        readonly property string soundFailure:
            qsTranslate("MobileTools", "Vybraný zvuk oznámení se nepodařilo přehrát.")

        objectName: "paymentNotice"
        parent: T.Overlay.overlay
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        width: Math.min(window.width - 24, 440)
        x: Math.max(12, (window.width - width) / 2)
        y: 12
        padding: 12
        background: Rectangle {
            color: "#f7edd6"
            border.color: "#83694b"
            radius: 8
        }
        contentItem: ColumnLayout {
            spacing: 4

            Text {
                objectName: "paymentNoticeText"
                Layout.fillWidth: true
                text: paymentNoticePopup.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#30221b"
                font.pixelSize: 16
            }
            Text {
                objectName: "paymentNoticeSound"
                Layout.fillWidth: true
                visible: paymentNoticePopup.soundFailed
                text: paymentNoticePopup.soundFailure
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#6d3327"
                font.pixelSize: 14
            }
        }
        onClosed: {
            noticeTimer.stop()
            message = ""
            soundFailed = false
        }

        Timer {
            id: noticeTimer

            objectName: "noticeTimer"
            interval: 6000
            repeat: false
            onTriggered: paymentNoticePopup.close()
        }

        Connections {
            target: mobile

            function onPaymentNotice(text) {
                if (mobile.android)
                    return
                paymentNoticePopup.message = text
                paymentNoticePopup.soundFailed = false
                paymentNoticePopup.open()
                noticeTimer.restart()
            }

            // The sound is reported through the device status, right after
            // the notice or later from the player.
            function onChanged() {
                if (paymentNoticePopup.visible && mobile.status === paymentNoticePopup.soundFailure)
                    paymentNoticePopup.soundFailed = true
            }
        }
        Connections {
            target: nativeWallet

            function onClosed() {
                paymentNoticePopup.close()
            }
        }
    }

    // A received payment's clip while it plays, on whatever chapter it
    // started: the reader asked for it in the history, or it came by itself.
    VoicePlayback {
        parent: T.Overlay.overlay
        // At the foot of the area the popup lies in, clear of the payment
        // notice at its head.
        width: Math.min((parent ? parent.width : window.width) - 24, 420)
        x: Math.max(12, ((parent ? parent.width : window.width) - width) / 2)
        y: Math.max(12, (parent ? parent.height : window.height) - height - 12)
    }

    // Hides the whole window while the application is locked; only the
    // unlock takes it away.
    Popup {
        id: privacy

        objectName: "privacyOverlay"
        parent: T.Overlay.overlay
        x: 0
        y: 0
        z: 10000
        width: window.width
        height: window.height
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        visible: mobile.locked
        background: Rectangle { color: "#fff8e9" }
        contentItem: Item {
            ColumnLayout {
                objectName: "privacyContent"
                anchors.centerIn: parent
                width: Math.min(330, window.width - 28)
                spacing: 10

                Text {
                    objectName: "privacyTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Peněženka je zamčená")
                    wrapMode: Text.Wrap
                    font.bold: true
                    font.pixelSize: 20
                    color: "#30221b"
                }
                BookButton {
                    objectName: "deviceUnlock"
                    Layout.fillWidth: true
                    text: qsTr("Odemknout biometrií")
                    Accessible.name: text
                    onClicked: mobile.unlock()
                }
                BookField {
                    id: resumePass

                    objectName: "resumePass"
                    Layout.fillWidth: true
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    placeholderText: qsTr("Heslo peněženky")
                    Accessible.name: placeholderText
                    onAccepted: passwordUnlock.clicked()
                }
                BookButton {
                    id: passwordUnlock

                    objectName: "passwordUnlock"
                    Layout.fillWidth: true
                    text: qsTr("Odemknout heslem")
                    Accessible.name: text
                    onClicked: {
                        mobile.passwordUnlock(resumePass.text)
                        resumePass.clear()
                    }
                }
                Text {
                    objectName: "privacyStatus"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: mobile.status
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#30221b"
                }
            }
        }
        onClosed: resumePass.clear()
    }
}
