import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// Chapter 6, the scripture: one chapter of the edition in the interface
// language at a time, stepping through chapters and across books, a picker
// for books and chapters, and the reading place kept across runs. The place
// starts tied to the saved one (clamped to the edition); the first move
// makes it a plain value that a change of language keeps.
ColumnLayout {
    id: reader

    signal requestedTop

    property var edition: bibleReader.edition(preferences.language)
    readonly property var sections: edition && Array.isArray(edition.sections) ? edition.sections : []
    readonly property point saved: bibleReader.savedPlace()
    property int bookIndex: sections.length === 0 ? 0 : Math.max(0, Math.min(saved.x, sections.length - 1))
    property int chapterIndex: chapterCount(bookIndex) === 0 ? 0
                                                             : Math.max(0, Math.min(saved.y, chapterCount(bookIndex) - 1))
    readonly property var book: bookIndex >= 0 && bookIndex < sections.length ? sections[bookIndex]
                                                                             : ({ title: "", part: "", chapters: [] })
    readonly property var chapter: chapterIndex >= 0 && chapterIndex < chapterCount(bookIndex)
                                   ? book.chapters[chapterIndex] : ({ title: "", rows: [] })
    readonly property bool hasPrevious: bookIndex > 0 || chapterIndex > 0
    readonly property bool hasNext: bookIndex + 1 < sections.length || chapterIndex + 1 < chapterCount(bookIndex)
    readonly property bool numbered: chapter.number !== undefined && chapter.number !== null
    readonly property color ink: "#30221b"
    readonly property color muted: "#655444"
    readonly property alias picker: picker

    function chapterCount(index) {
        const section = sections[index]
        return section && Array.isArray(section.chapters) ? section.chapters.length : 0
    }

    function selectPlace(b, c) {
        if (b < 0 || b >= sections.length || c < 0 || c >= chapterCount(b))
            return
        bookIndex = b
        chapterIndex = c
        bibleReader.remember(b, c)
        requestedTop()
    }

    function step(direction) {
        const next = chapterIndex + direction
        if (next >= 0 && next < chapterCount(bookIndex))
            selectPlace(bookIndex, next)
        else if (direction > 0 && hasNext)
            selectPlace(bookIndex + 1, 0)
        else if (direction < 0 && hasPrevious)
            selectPlace(bookIndex - 1, chapterCount(bookIndex - 1) - 1)
    }

    function showPicker(books) {
        picker.show(books)
    }

    spacing: 10

    Text {
        objectName: "bibleHeading"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: reader.muted
        font.pixelSize: 13
        text: reader.sections.length > 0 ? reader.edition.title + " · " + reader.edition.version + "\n" + reader.edition.author
                                         : qsTr("Text knihy se nepodařilo načíst.")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    BookButton {
        objectName: "bibleBook"
        Layout.fillWidth: true
        visible: reader.sections.length > 0
        leftAligned: true
        text: qsTr("Kniha · %1").arg(reader.book.title)
        Accessible.name: text
        onClicked: reader.showPicker(true)
    }

    Text {
        objectName: "biblePart"
        Layout.fillWidth: true
        visible: (reader.book.part || "") !== ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: reader.muted
        font.pixelSize: 14
        text: reader.book.part || ""
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RowLayout {
        Layout.fillWidth: true
        visible: reader.sections.length > 0
        spacing: 5

        BookButton {
            objectName: "biblePrevious"
            Layout.preferredWidth: 48
            leftPadding: 3
            rightPadding: 3
            font.pixelSize: 24
            enabled: reader.hasPrevious
            text: "\u2039"
            Accessible.name: qsTr("Předchozí kapitola")
            onClicked: reader.step(-1)
        }
        BookButton {
            objectName: "bibleChapter"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            leftPadding: 6
            rightPadding: 6
            enabled: reader.numbered
            text: reader.numbered ? qsTr("Kapitola %1 · %2").arg(reader.chapter.number).arg(reader.chapter.title)
                                  : reader.chapter.title
            Accessible.name: text
            onClicked: reader.showPicker(false)
        }
        BookButton {
            objectName: "bibleNext"
            Layout.preferredWidth: 48
            leftPadding: 3
            rightPadding: 3
            font.pixelSize: 24
            enabled: reader.hasNext
            text: "\u203a"
            Accessible.name: qsTr("Další kapitola")
            onClicked: reader.step(1)
        }
    }

    Repeater {
        objectName: "bibleRows"
        model: reader.chapter.rows || []

        Text {
            required property var modelData

            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: "serif"
            font.pixelSize: 18
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.22
            color: reader.ink
            text: modelData.term !== undefined ? modelData.term + "\n" + modelData.text
                                               : modelData.number !== undefined ? modelData.number + ". " + modelData.text
                                                                                : modelData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Image {
        objectName: "bibleImage"
        readonly property real shownWidth: Math.min(480, reader.width)

        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: shownWidth
        Layout.preferredHeight: status === Image.Ready && implicitWidth > 0 ? shownWidth * implicitHeight / implicitWidth : 0
        visible: (reader.chapter.image || "") !== ""
        source: visible ? bibleReader.assetBase() + reader.chapter.image : ""
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        Accessible.role: Accessible.Graphic
        Accessible.name: reader.chapter.caption || ""
    }

    BookButton {
        objectName: "bibleContinue"
        Layout.fillWidth: true
        visible: reader.hasNext
        text: qsTr("Pokračovat ve čtení")
        onClicked: reader.step(1)
    }

    BiblePicker {
        id: picker

        sections: reader.sections
        bookIndex: reader.bookIndex
        chapterIndex: reader.chapterIndex
        muted: reader.muted
        onChosen: (b, c) => reader.selectPlace(b, c)
    }
}
