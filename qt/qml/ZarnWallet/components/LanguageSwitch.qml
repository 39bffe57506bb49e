import QtQuick
import QtQuick.Layouts

// The three interface languages. In the header the buttons are narrow and
// dark with the code; in the settings chapter they share the row with the
// language's name. A click switches the whole interface at once.
RowLayout {
    id: selector

    property bool inHeader: false

    // The names are the languages' own and stay untranslated.
    readonly property var languages: [
        { code: "cs", name: "Čeština", short: "CS" },
        { code: "en", name: "English", short: "EN" },
        { code: "de", name: "Deutsch", short: "DE" }
    ]

    spacing: inHeader ? 3 : 6

    Repeater {
        model: selector.languages

        FrameButton {
            required property var modelData
            readonly property bool current: preferences.language === modelData.code

            objectName: (selector.inHeader ? "headerLanguage_" : "settingsLanguage_") + modelData.code
            text: selector.inHeader ? modelData.short : modelData.name
            selected: current
            coverAction: selector.inHeader && !current
            leftPadding: 4
            rightPadding: 4
            Layout.preferredWidth: selector.inHeader ? 47 : 1
            Layout.minimumWidth: selector.inHeader ? 44 : 0
            Layout.fillWidth: !selector.inHeader
            Accessible.name: selector.inHeader ? modelData.name + " (" + modelData.short + ")" : modelData.name
            Accessible.checkable: true
            Accessible.checked: current
            onClicked: preferences.language = modelData.code
        }
    }
}
