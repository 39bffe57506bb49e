import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import ZarnWallet

// The scripture's list of books, or of the shown book's chapters, with a
// search that keeps the entries whose title holds the typed text in any
// letter case. Each entry remembers its place in the unfiltered list.
Dialog {
    id: picker

    required property var sections
    required property int bookIndex
    required property int chapterIndex
    required property color muted
    property bool books: true
    readonly property alias search: search
    readonly property alias entries: entries
    readonly property var choices: {
        const query = search.text.toLocaleLowerCase().trim()
        const section = sections[bookIndex]
        const items = books ? sections : section && Array.isArray(section.chapters) ? section.chapters : []
        const kept = []
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            const numbered = !books && item.number !== undefined && item.number !== null
            const title = numbered ? item.number + " · " + item.title : String(item.title)
            if (query === "" || title.toLocaleLowerCase().includes(query))
                kept.push({ title: title, index: i })
        }
        return kept
    }

    signal chosen(int book, int chapter)

    function show(listBooks) {
        books = listBooks
        search.clear()
        open()
        Qt.callLater(() => entries.positionViewAtIndex(books ? bookIndex : chapterIndex, ListView.Center))
    }

    objectName: "biblePicker"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(525, parent.width - 24) : 320
    height: parent ? Math.min(620, parent.height * 0.8) : 440
    padding: 12
    title: books ? qsTranslate("BiblePage", "Vyber knihu") : qsTranslate("BiblePage", "Vyber kapitolu")
    // The search takes the keys as soon as the list opens.
    onOpened: search.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 5

        BookField {
            id: search

            objectName: "bibleSearch"
            Layout.fillWidth: true
            placeholderText: qsTranslate("BiblePage", "Hledat v seznamu")
            Accessible.name: placeholderText
            onTextChanged: entries.positionViewAtBeginning()
        }

        ListView {
            id: entries

            objectName: "bibleEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 3
            model: picker.choices
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: BookButton {
                required property var modelData

                width: entries.width - 8
                leftAligned: true
                text: modelData.title
                selected: modelData.index === (picker.books ? picker.bookIndex : picker.chapterIndex)
                onClicked: {
                    if (picker.books)
                        picker.chosen(modelData.index, 0)
                    else
                        picker.chosen(picker.bookIndex, modelData.index)
                    picker.close()
                }
            }

            Text {
                objectName: "bibleNoResults"
                anchors.centerIn: parent
                visible: entries.count === 0
                textFormat: Text.PlainText
                color: picker.muted
                text: qsTranslate("BiblePage", "Žádné výsledky")
            }
        }

        BookButton {
            objectName: "bibleCloseList"
            Layout.fillWidth: true
            text: qsTranslate("BiblePage", "Zavřít seznam")
            onClicked: picker.close()
        }
    }
}
