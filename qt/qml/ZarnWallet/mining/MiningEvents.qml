import QtQuick
import QtQuick.Layouts

// The miner's messages, newest first: the time, the message and its detail,
// each translated in the context "Runtime" and shown as plain text.
ColumnLayout {
    id: root

    required property var events

    spacing: 9

    component LabelText: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: "#44362c"
        font.pixelSize: 15
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    LabelText {
        font.bold: true
        text: qsTranslate("MiningPage", "Hlášky těžaře")
    }
    LabelText {
        visible: root.events.length === 0
        text: qsTranslate("MiningPage", "Po spuštění se zde zobrazí odpovědi poolu.")
    }
    Repeater {
        model: root.events
        LabelText {
            required property var modelData
            text: modelData.time + "  " + qsTranslate("Runtime", modelData.message)
                  + (modelData.detail !== "" ? " · " + qsTranslate("Runtime", modelData.detail) : "")
        }
    }
}
