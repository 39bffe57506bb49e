import QtQuick

// The book window: a closed cover that opens into the chapters. It keeps the
// current chapter, holds the one page of that chapter, and is the only place
// where turning pages acts on the wallet: leaving the send chapter stops the
// voice recorder, every change of chapter hides revealed recovery words and
// ends the status line of a finished action, and
// closing the book locks the wallet. A plain window with its header and
// footer laid out by anchors, so that its first frame loads no Controls
// templates: they load with the first page or overlay that needs them,
// after that frame.
Window {
    id: window

    readonly property alias header: bookHeader
    readonly property alias footer: bookFooter

    // Set by the program once the window has shown its first frame: the
    // parts that frame does not show (the open book, the protection notice
    // and its wizard, the payment notice and the privacy overlay) are made
    // only then.
    property bool started: false
    property bool bookOpened: false
    property bool opening: false
    property bool toolbarExpanded: false
    readonly property bool foldableToolbar: compact || Qt.platform.os === "android"
    readonly property bool toolbarOpen: !bookOpened || !foldableToolbar || toolbarExpanded
    property bool compact: width < 680
    property int page: 0
    readonly property color wine: "#68291f"
    readonly property string displaySerif: "Georgia"
    // The program sets the cover's picture decoded ahead of the window.
    property url coverPicture: Qt.resolvedUrl("assets/bible-cover.jpg")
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
        if (index !== page) {
            nativeWallet.hideWords()
            nativeWallet.clearAttachmentStatus()
            nativeWallet.dismissStatus()
        }
        page = index
        if (later.item)
            later.item.openedBook.scrollToTop()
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
        const parts = later.item
        if (parts && parts.setupWizard.visible)
            parts.setupWizard.close()
        else if (parts && parts.protection.visible)
            parts.protection.close()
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
        else if (later.item)
            later.item.openedBook.focusFirstChapter()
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

    // The pages lie between the header and the footer. Sized by the window,
    // whose content item takes its size only once the window is shown.
    Item {
        id: pages

        y: bookHeader.height
        width: window.width
        height: window.height - bookHeader.height - bookFooter.height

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
            picture: window.coverPicture
            onOpenRequested: window.openBook()
            onCoverTurned: window.finishOpening()
        }

        Loader {
            id: later

            objectName: "laterParts"
            anchors.fill: parent
        }
    }

    BookHeader {
        id: bookHeader

        width: window.width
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

    BookFooter {
        id: bookFooter

        y: window.height - height
        width: window.width
        height: implicitHeight
        compact: window.compact
        displaySerif: window.displaySerif
        campaign: walletAds.current
        notice: walletAds.status
        onOpenRequested: walletAds.openAd()
        onDismissRequested: walletAds.dismissAd()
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

    function makeLaterParts() {
        if (started && !later.item)
            later.setSource(Qt.resolvedUrl("book/LaterParts.qml"), { window: window })
    }

    onStartedChanged: makeLaterParts()

    Component.onCompleted: {
        makeLaterParts()
        closedBook.focusCoverButton()
        walletAds.refresh()
    }
}
