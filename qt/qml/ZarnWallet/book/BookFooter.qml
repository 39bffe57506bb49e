import QtQuick
import QtQuick.Layouts
import ZarnWallet

// The window's footer: the current ad campaign while there is one with a
// title, else the motto. A campaign's title and text come from outside and
// are shown as plain text only.
Item {
    id: footer

    // The campaign map with the keys "title" and "text"; an empty map
    // means no campaign.
    property var campaign: ({})
    // What became of the last action on the campaign (a link that no
    // browser opened); empty for nothing to say.
    property string notice: ""
    property bool compact: false
    property string displaySerif: "Georgia"
    readonly property string campaignTitle: textOf("title")
    readonly property string campaignText: textOf("text")

    signal openRequested
    signal dismissRequested

    function textOf(key) {
        const value = campaign ? campaign[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    implicitHeight: adCard.visible ? adCard.height : (compact ? 34 : 40)

    Rectangle {
        id: adCard

        objectName: "adCard"
        width: footer.width
        height: adBody.implicitHeight + 16
        visible: footer.campaignTitle !== ""
        color: "#2f231c"

        ColumnLayout {
            id: adBody

            objectName: "adBody"
            x: 10
            y: 8
            width: adCard.width - 20

            Text {
                objectName: "adTitle"
                Layout.fillWidth: true
                text: qsTranslate("Main", "Reklama") + " · " + footer.campaignTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.bold: true
                color: "#f8efd9"
            }
            Text {
                objectName: "adText"
                Layout.fillWidth: true
                text: footer.campaignText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#f8efd9"
            }
            Text {
                objectName: "adNotice"
                Layout.fillWidth: true
                visible: footer.notice !== ""
                text: footer.notice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#f2c7a5"
            }
            RowLayout {
                FrameButton {
                    objectName: "adOpen"
                    coverAction: true
                    text: qsTranslate("Main", "Otevřít")
                    Accessible.name: text
                    onClicked: footer.openRequested()
                }
                FrameButton {
                    objectName: "adDismiss"
                    coverAction: true
                    text: qsTranslate("Main", "Skrýt")
                    Accessible.name: text
                    onClicked: footer.dismissRequested()
                }
            }
        }
    }

    Text {
        objectName: "footerMotto"
        anchors.centerIn: parent
        visible: !adCard.visible
        text: qsTranslate("Main", "Hashrate s tebou.")
        color: "#ba9c7a"
        font.family: footer.displaySerif
        font.italic: true
        font.pixelSize: 15
    }
}
