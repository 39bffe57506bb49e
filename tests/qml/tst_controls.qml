import QtQuick
import QtQuick.Layouts
import QtTest
import ZarnWallet

// The themed controls: the style table of BookButton, its growth and focus
// frame, BookField, and the two forms of LanguageSwitch.
BookTestCase {
    id: controls

    name: "Controls"

    Component {
        id: buttonComponent

        BookButton {
            text: "Kapitola"
        }
    }

    SignalSpy {
        id: languageSpy

        target: preferences
        signalName: "languageChanged"
    }

    Component {
        id: fieldComponent

        BookField {}
    }

    Component {
        id: switchComponent

        ColumnLayout {
            width: 500
            property alias header: headerSwitch
            property alias settings: settingsSwitch

            LanguageSwitch {
                id: headerSwitch
                inHeader: true
            }
            LanguageSwitch {
                id: settingsSwitch
                Layout.fillWidth: true
            }
        }
    }

    function test_buttonStyle_data() {
        const parchment = "#cdbb97"
        const gold = "#b19358"
        return [
            { tag: "normal", props: {}, fill: "#f8efd9", ink: "#471e1b", edge: parchment },
            { tag: "normal hovered", props: {}, hover: true, fill: "#eddfbf", ink: "#471e1b", edge: parchment },
            { tag: "normal pressed", props: {}, press: true, fill: "#eddfbf", ink: "#471e1b", edge: parchment },
            { tag: "selected", props: { selected: true }, fill: "#decca5", ink: "#471e1b", edge: parchment },
            { tag: "selected hovered", props: { selected: true }, hover: true, fill: "#decca5", ink: "#471e1b", edge: parchment },
            { tag: "cover", props: { coverAction: true }, fill: "#401a14", ink: "#fff5dc", edge: gold },
            { tag: "cover hovered", props: { coverAction: true }, hover: true, fill: "#6a2d1d", ink: "#fff5dc", edge: gold },
            { tag: "cover wins over selected", props: { coverAction: true, selected: true }, fill: "#401a14", ink: "#fff5dc", edge: gold },
            { tag: "primary", props: { primary: true }, fill: "#62251e", ink: "#fff5dc", edge: parchment },
            { tag: "primary hovered", props: { primary: true }, hover: true, fill: "#743026", ink: "#fff5dc", edge: parchment },
            { tag: "primary pressed", props: { primary: true }, press: true, fill: "#4b1c17", ink: "#fff5dc", edge: parchment },
            { tag: "primary on leather", props: { primary: true, coverAction: true }, fill: "#62251e", ink: "#fff5dc", edge: gold },
            { tag: "primary wins over selected", props: { primary: true, selected: true }, fill: "#62251e", ink: "#fff5dc", edge: parchment },
            { tag: "disabled", props: { enabled: false }, fill: "#e8ddc5", ink: "#6d5d52", edge: parchment },
            { tag: "disabled primary", props: { enabled: false, primary: true }, hover: true, fill: "#e8ddc5", ink: "#6d5d52", edge: parchment },
            { tag: "disabled cover", props: { enabled: false, coverAction: true }, fill: "#e8ddc5", ink: "#6d5d52", edge: gold },
            { tag: "disabled selected", props: { enabled: false, selected: true }, fill: "#e8ddc5", ink: "#6d5d52", edge: parchment }
        ]
    }

    function test_buttonStyle(data) {
        const button = createTemporaryObject(buttonComponent, controls, data.props)
        verify(button)
        if (data.hover || data.press) {
            mouseMove(button, button.width / 2, button.height / 2)
            if (button.enabled)
                tryVerify(() => button.hovered, 1000, "the pointer is over the button")
        }
        if (data.press)
            mousePress(button)
        compare(String(button.background.color), data.fill)
        compare(String(button.contentItem.color), data.ink)
        compare(String(button.background.border.color), data.edge)
        compare(button.background.border.width, 1)
        compare(button.background.radius, 4)
        if (data.press)
            mouseRelease(button)
    }

    function test_buttonText() {
        const plain = createTemporaryObject(buttonComponent, controls)
        compare(plain.font.pixelSize, 14)
        compare(plain.font.weight, Font.Medium)
        compare(plain.contentItem.horizontalAlignment, Text.AlignHCenter)
        compare(plain.leftPadding, 14)
        compare(plain.rightPadding, 14)
        compare(plain.height, 44)
        const strong = createTemporaryObject(buttonComponent, controls, { selected: true, leftAligned: true })
        compare(strong.font.weight, Font.DemiBold)
        compare(strong.contentItem.horizontalAlignment, Text.AlignLeft)
        // Text from outside the program is never read as markup.
        const marked = createTemporaryObject(buttonComponent, controls, { text: "<b>Kniha</b>" })
        compare(marked.contentItem.textFormat, Text.PlainText)
    }

    function test_buttonGrowsWithWrappedText() {
        const button = createTemporaryObject(buttonComponent, controls, {
            width: 90,
            text: "Obnovit peněženku z Božích slov a zálohy na kartě"
        })
        tryVerify(() => button.contentItem.lineCount > 2)
        verify(button.contentItem.implicitHeight + 10 > 44)
        compare(button.implicitHeight, button.contentItem.implicitHeight + 10)
    }

    function test_buttonFocusFrame() {
        const first = createTemporaryObject(buttonComponent, controls)
        const second = createTemporaryObject(buttonComponent, controls, { y: 60 })
        first.forceActiveFocus(Qt.TabFocusReason)
        verify(first.visualFocus)
        compare(first.background.border.width, 2)
        compare(String(first.background.border.color), "#955619")
        mouseClick(second)
        verify(second.activeFocus)
        verify(!second.visualFocus, "a mouse click shows no focus frame")
        compare(second.background.border.width, 1)
        compare(first.background.border.width, 1)
    }

    function test_field() {
        const field = createTemporaryObject(fieldComponent, controls)
        compare(field.implicitHeight, 46)
        compare(field.leftPadding, 12)
        compare(field.rightPadding, 12)
        compare(field.font.pixelSize, 15)
        compare(String(field.color), "#30221b")
        compare(String(field.placeholderTextColor), "#6b5a4b")
        verify(field.selectByMouse)
        compare(field.background.border.width, 1)
        compare(String(field.background.border.color), "#cabb9d")
        compare(String(field.background.color), "#fffaee")
        mouseClick(field)
        verify(field.activeFocus)
        compare(field.background.border.width, 2)
        compare(String(field.background.border.color), "#965728")
    }

    function test_languageSwitchForms() {
        const row = createTemporaryObject(switchComponent, controls)
        const codes = ["cs", "en", "de"]
        const names = ["Čeština", "English", "Deutsch"]
        waitForRendering(row)
        for (let i = 0; i < 3; ++i) {
            const inHeader = findIn(row.header, "headerLanguage_" + codes[i])
            const inSettings = findIn(row.settings, "settingsLanguage_" + codes[i])
            verify(inHeader && inSettings, codes[i])
            compare(inHeader.text, codes[i].toUpperCase())
            compare(inHeader.Accessible.name, names[i] + " (" + codes[i].toUpperCase() + ")")
            compare(inHeader.width, 47)
            compare(inHeader.leftPadding, 4)
            compare(inSettings.text, names[i])
            compare(inSettings.Accessible.name, names[i])
            fuzzyCompare(inSettings.width, (row.width - 12) / 3, 1)
        }
        compare(row.header.spacing, 3)
        compare(row.settings.spacing, 6)
    }

    function test_languageSwitchFollowsPreferences() {
        const row = createTemporaryObject(switchComponent, controls)
        const czech = findIn(row.header, "headerLanguage_cs")
        const english = findIn(row.header, "headerLanguage_en")
        verify(czech.selected && !czech.coverAction, "the current language is light in the header")
        verify(!english.selected && english.coverAction, "the others are dark")
        verify(czech.Accessible.checked)

        const spy = languageSpy
        spy.clear()
        mouseClick(english)
        compare(preferences.language, "en")
        compare(spy.count, 1)
        verify(english.selected && !english.coverAction, "the styles swap at once")
        verify(!czech.selected && czech.coverAction)
        verify(findIn(row.settings, "settingsLanguage_en").selected)

        mouseClick(english)
        compare(spy.count, 1, "clicking the chosen language changes nothing")
        mouseClick(findIn(row.settings, "settingsLanguage_de"))
        compare(preferences.language, "de")
        verify(findIn(row.header, "headerLanguage_de").selected)
    }

    function test_headerButtonsNeverNarrowerThan44() {
        const row = createTemporaryObject(switchComponent, controls, { width: 100 })
        row.header.Layout.maximumWidth = 100
        waitForRendering(row)
        for (const code of ["cs", "en", "de"])
            verify(findIn(row.header, "headerLanguage_" + code).width >= 44, code)
    }
}
