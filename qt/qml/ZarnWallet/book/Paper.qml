import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The page of the open book: the chapter title, a rule and the chapter's
// page, in one scrolling column.
Rectangle {
    id: root

    required property bool compact
    required property string title
    required property color wine
    required property string displaySerif
    required property bool pageActive
    // {url, properties}: the page's file and its initial properties.
    required property var pageSource
    readonly property Item pageItem: loader.item

    function scrollToTop() {
        scroll.cancelFlick()
        scroll.contentY = scroll.originY
    }

    // Brings the whole of an item of the page into view, its last line with
    // the room below it, when the page's edge cuts it. The item has just been shown or changed: it has its
    // place once the page is laid out, which the next frame does.
    property Item revealTarget: null

    function reveal(item) {
        const window = root.Window.window
        if (!window)
            return
        if (!revealTarget)
            window.frameSwapped.connect(root.revealNow)
        revealTarget = item
        window.requestUpdate()
    }

    function revealNow() {
        root.Window.window.frameSwapped.disconnect(root.revealNow)
        const item = revealTarget
        revealTarget = null
        if (!item || !item.visible || item.height <= 0)
            return
        const top = item.mapToItem(body, 0, 0).y
        const bottom = top + item.height + (root.compact ? 16 : 24)
        // Only a line the reader sees in part, cut by the page's edge: one
        // far from where the reader looks does not pull the page away
        // from under the pointer.
        if (top >= scroll.contentY + scroll.height || bottom <= scroll.contentY)
            return
        const last = Math.max(0, scroll.contentHeight - scroll.height)
        if (bottom > scroll.contentY + scroll.height)
            scroll.contentY = Math.min(last, Math.max(top, bottom - scroll.height))
        else if (top < scroll.contentY)
            scroll.contentY = Math.max(0, top)
    }

    // Keeps the focused field above an on-screen keyboard (Android).
    function revealFocusedItem() {
        const focused = root.Window.activeFocusItem
        let inside = false
        for (let item = focused; item; item = item.parent)
            inside = inside || item === body
        if (!inside)
            return
        const bottom = focused.mapToItem(body, 0, focused.height).y + 12
        if (bottom > scroll.contentY + scroll.height)
            scroll.contentY = Math.min(bottom - scroll.height, Math.max(0, scroll.contentHeight - scroll.height))
    }

    // Only a new file replaces the page: the chapters that share one page
    // keep it.
    function showPage() {
        if (loader.source.toString() !== pageSource.url.toString())
            loader.setSource(pageSource.url, pageSource.properties)
    }

    onPageSourceChanged: showPage()
    Component.onCompleted: showPage()

    objectName: "paper"
    color: "#f8efd9"
    clip: true

    Rectangle {
        visible: !root.compact
        width: 13
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#cbb693" }
            GradientStop { position: 1; color: "#00cbb693" }
        }
    }

    Flickable {
        id: scroll

        objectName: "pageScroll"
        anchors.fill: parent
        anchors.margins: root.compact ? 12 : 33
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        contentWidth: width
        // Room below the last line: its descenders and the accents of a
        // status line at the very end are not cut by the page's edge.
        contentHeight: body.implicitHeight + (root.compact ? 16 : 24)
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        onHeightChanged: {
            if (Qt.platform.os === "android" && Qt.inputMethod.visible)
                root.revealFocusedItem()
        }

        ColumnLayout {
            id: body

            objectName: "pageBody"
            width: scroll.width - 8
            spacing: 11

            Text {
                objectName: "pageTitle"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                color: root.wine
                font.family: root.displaySerif
                font.pixelSize: root.compact ? 30 : 43
                wrapMode: Text.Wrap
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: "#cfbc98"
            }

            Loader {
                id: loader

                objectName: "pageLoader"
                Layout.fillWidth: true
                active: root.pageActive
            }
        }
    }
}
