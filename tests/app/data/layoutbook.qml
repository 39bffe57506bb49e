import QtQuick

// A stand-in for the book window with only the cover, the recovery chapter
// and the frame of the open book; "broken" names the one thing it gets
// wrong. None of the chapters' own controls is here.
Window {
    id: book

    property string broken: ""
    property bool bookOpened: false
    property int page: 0
    readonly property bool spread: width >= 680

    function openBook() {
        if (broken !== "never opens")
            opening.start()
    }
    function turnTo(index) {
        page = index
    }
    function closeBook() {
        if (broken !== "stays open")
            bookOpened = false
    }

    width: 679
    height: 720
    visible: true

    Timer {
        id: opening

        interval: 100
        onTriggered: book.bookOpened = true
    }

    Rectangle {
        objectName: book.broken === "no cover" ? "" : "closedBook"
        anchors.fill: parent
        visible: !book.bookOpened

        Rectangle {
            objectName: "openBook"
            x: book.broken === "button off the window" ? book.width - 60 : 20
            width: 120
            height: 44
        }
    }

    Item {
        objectName: book.broken === "no recovery chapter" ? "" : "revealHolyWords"
    }

    Rectangle {
        objectName: book.broken === "no book frame" ? "" : "openBookFrame"
        anchors.fill: parent
        anchors.margins: 10
        visible: book.bookOpened

        Rectangle {
            id: panel

            objectName: "chapterPanel"
            width: 200
            height: parent.height
            visible: book.spread || book.broken === "contents unfolded"
        }
        Rectangle {
            objectName: "paper"
            x: book.spread ? panel.width + 10 : 0
            width: parent.width - x
            height: parent.height

            Flickable {
                id: scroll

                objectName: "pageScroll"
                anchors.fill: parent
                anchors.margins: 12
                contentHeight: body.implicitHeight

                Column {
                    id: body

                    objectName: "pageBody"
                    width: scroll.width - 8

                    Text {
                        objectName: "pageTitle"
                        text: "Odeslat"
                    }
                    Rectangle {
                        objectName: "unlockPassword"
                        width: parent.width
                        height: 44
                    }
                }
            }
        }
    }
}
