import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The book window: a closed cover that opens into the chapters. It keeps the
// current chapter, holds the one page of that chapter, and is the only place
// where turning pages acts on the wallet: leaving the send chapter stops the
// voice recorder, every change of chapter hides revealed recovery words, and
// closing the book locks the wallet.
ApplicationWindow {
    id: window

    property bool bookOpened: false
    property bool opening: false
    property bool toolbarExpanded: false
    readonly property bool foldableToolbar: compact || Qt.platform.os === "android"
    readonly property bool toolbarOpen: !bookOpened || !foldableToolbar || toolbarExpanded
    property bool compact: width < 680
    property int page: 0
    readonly property color wine: "#68291f"
    readonly property string displaySerif: "Georgia"
    readonly property var chapters: [qsTr("Přehled"), qsTr("Odeslat"), qsTr("Přijmout"), qsTr("Historie"),
        qsTr("Boží slova"), qsTr("Těžba"), qsTr("Bible"), qsTr("Nastavení"), qsTr("Staking"), qsTr("Zpovědnice"),
        qsTr("Oltář"), qsTr("Reklamy"), qsTr("Vlastní uzel")]
    // Chapter 7 has no button in the contents, so its hint is never shown.
    readonly property var hints: [qsTr("Zůstatek a síť"), qsTr("Platby ZARN"), qsTr("Příjem plateb"),
        qsTr("Pohyb mincí"), qsTr("Obnovovací fráze peněženky"), qsTr("Těžba na CPU"), qsTr("Biblia Veradica"), "",
        qsTr("Vklady a výběry ZARN"), qsTr("Globální chat ZARN"), qsTr("Satirické příspěvky v ZARN"),
        qsTr("Nastavení příjmu reklam"), qsTr("Vlastní synchronizovaný blockchain")]
    // The current chapter's page by the file that holds it, and what the
    // window sets on it: a page's type, with the modules it imports, loads
    // when its chapter is first shown instead of with the window.
    readonly property var pageSource: {
        const file = page === 12 ? "node/NodePage.qml"
                   : page === 11 ? "ads/AdsPage.qml"
                   : page === 7 ? "settings/SettingsPage.qml"
                   : page === 6 ? "bible/BiblePage.qml"
                   : page === 5 ? "mining/MiningPage.qml"
                   : page === 9 ? "confessional/ConfessionalPage.qml"
                   : page === 10 ? "altar/AltarPage.qml" : "wallet/NativePage.qml"
        const properties = file === "wallet/NativePage.qml" ? { page: Qt.binding(() => window.page) } : {}
        return { url: Qt.resolvedUrl(file), properties: properties }
    }

    function turnTo(index) {
        if (!Number.isInteger(index) || index < 0 || index >= chapters.length)
            return
        if (page === 1 && index !== 1)
            wallet.stopVoice()
        if (index !== page)
            nativeWallet.hideWords()
        page = index
        openedBook.scrollToTop()
    }

    function openBook() {
        if (bookOpened || opening)
            return
        opening = true
        closedBook.turnCover()
    }

    function closeBook() {
        // The lock comes first, while the page still exists to see the
        // wallet close; the page goes when bookOpened turns false.
        nativeWallet.lock()
        wallet.stopVoice()
        bookOpened = false
        closedBook.focusCoverButton()
    }

    // The back key: an open wizard first, then the protection notice, and
    // only then the book.
    function goBack() {
        if (setupWizard.visible)
            setupWizard.close()
        else if (protection.visible)
            protection.close()
        else
            closeBook()
    }

    function finishOpening() {
        toolbarExpanded = false
        bookOpened = true
        opening = false
        closedBook.resetCover()
        if (foldableToolbar)
            bookHeader.focusToggle()
        else
            openedBook.focusFirstChapter()
    }

    // The altar asks for the review later; by then the reader may have left.
    function reviewFromAltar() {
        if (page === 10)
            turnTo(1)
    }

    width: 1180
    height: 780
    minimumWidth: 300
    minimumHeight: 420
    visible: true
    color: "#191311"
    title: qsTr("ZARN Wallet · Svatá pokladnice")

    header: BookHeader {
        id: bookHeader

        compact: window.compact
        bookOpened: window.bookOpened
        toolbarOpen: window.toolbarOpen
        toggleVisible: window.foldableToolbar && window.bookOpened
        toolbarExpanded: window.toolbarExpanded
        displaySerif: window.displaySerif
        onSettingsRequested: {
            window.turnTo(7)
            window.openBook()
        }
        onCloseRequested: window.closeBook()
        onToggleRequested: window.toolbarExpanded = !window.toolbarExpanded
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#2d2019" }
            GradientStop { position: 1; color: "#171210" }
        }
    }

    ClosedBook {
        id: closedBook

        anchors.fill: parent
        visible: !window.bookOpened
        title: qsTr("Svatá\npokladnice")
        displaySerif: window.displaySerif
        onOpenRequested: window.openBook()
        onCoverTurned: window.finishOpening()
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

    // What the pages ask of the window; each signal belongs to one kind of
    // page, except requestedTop, which the wallet and Bible pages share.
    Connections {
        target: openedBook.pageItem
        ignoreUnknownSignals: true

        function onRequestedTop() {
            openedBook.scrollToTop()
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

    footer: BookFooter {
        id: bookFooter

        compact: window.compact
        displaySerif: window.displaySerif
        campaign: walletAds.current
        onOpenRequested: walletAds.openAd()
        onDismissRequested: walletAds.dismissAd()
    }

    // The overlays lie above the header, the pages and the footer alike.
    // The one post-quantum protection notice; the settings chapter opens it.
    PostQuantumProtection {
        id: protection

        parent: window.overlay
        eligible: window.bookOpened && nativeWallet.open && !mobile.locked
        reminderEnabled: preferences.showProtectionReminder
        // Asked while the notice shows: the answer starts the crypto
        // library, which the first frame does not need.
        setupAvailable: visible && pqSetup.available
        setupUnlocked: pqSetup.unlocked
        backupState: pqSetup.backupState
        onSetupRequested: {
            close()
            setupWizard.open()
        }
        onDismissReminder: preferences.showProtectionReminder = false
    }

    // Opened only from the notice's wizard button.
    PostQuantumSetup {
        id: setupWizard

        parent: window.overlay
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
        parent: window.overlay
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

    // Hides the whole window while the application is locked; only the
    // unlock takes it away.
    Popup {
        id: privacy

        objectName: "privacyOverlay"
        parent: window.overlay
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

    Connections {
        target: Qt.application

        function onStateChanged(state) {
            if (state !== Qt.ApplicationActive && wallet.recording)
                wallet.stopVoice()
        }
    }

    // Android: the back key and the window's close button close the book
    // first; with the book closed the window closes normally.
    Shortcut {
        sequence: "Back"
        enabled: Qt.platform.os === "android" && window.bookOpened && !Qt.inputMethod.visible
        onActivated: window.goBack()
    }
    onClosing: close => {
        if (Qt.platform.os === "android" && bookOpened) {
            close.accepted = false
            goBack()
        }
    }

    Component.onCompleted: {
        closedBook.focusCoverButton()
        walletAds.refresh()
    }
}
