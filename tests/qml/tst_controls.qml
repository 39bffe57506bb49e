import QtQuick
import QtQuick.Layouts
import QtTest
import ZarnWallet

// The themed controls: the style table of BookButton and of FrameButton, its
// twin of plain items, their growth and focus frame, FrameButton's keys,
// BookField, and the two forms of LanguageSwitch.
BookTestCase {
    id: controls

    name: "Controls"

    Component {
        id: buttonComponent

        BookButton {
            text: "Kapitola"
        }
    }

    Component {
        id: frameButtonComponent

        FrameButton {
            text: "Kapitola"
        }
    }

    SignalSpy {
        id: clickSpy

        signalName: "clicked"
    }

    function buttonKind(kind) {
        return kind === "FrameButton" ? frameButtonComponent : buttonComponent
    }

    // The rows once for each of the two buttons, which must look alike.
    function forBothButtons(rows) {
        const both = []
        for (const kind of ["BookButton", "FrameButton"]) {
            for (const row of rows)
                both.push(Object.assign({}, row, { tag: kind + " " + row.tag, kind: kind }))
        }
        return both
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
        return forBothButtons([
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
        ])
    }

    function test_buttonStyle(data) {
        const button = createTemporaryObject(buttonKind(data.kind), controls, data.props)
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

    // A hidden book button keeps what it drew; shown again, it draws its
    // present look.
    function test_hiddenButtonCatchesUp() {
        const button = createTemporaryObject(buttonComponent, controls)
        verify(button)
        button.visible = false
        button.enabled = false
        compare(String(button.background.color), "#f8efd9")
        button.visible = true
        compare(String(button.background.color), "#e8ddc5")
        compare(String(button.contentItem.color), "#6d5d52")
        button.visible = false
        button.enabled = true
        button.primary = true
        button.visible = true
        compare(String(button.background.color), "#62251e")
        compare(String(button.contentItem.color), "#fff5dc")
    }

    function test_buttonText_data() {
        return forBothButtons([{ tag: "text" }])
    }

    function test_buttonText(data) {
        const buttonComponent = buttonKind(data.kind)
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

    function test_buttonGrowsWithWrappedText_data() {
        return forBothButtons([{ tag: "wrapped" }])
    }

    function test_buttonGrowsWithWrappedText(data) {
        const button = createTemporaryObject(buttonKind(data.kind), controls, {
            width: 90,
            text: "Obnovit peněženku z Božích slov a zálohy na kartě"
        })
        tryVerify(() => button.contentItem.lineCount > 2)
        verify(button.contentItem.implicitHeight + 10 > 44)
        compare(button.implicitHeight, button.contentItem.implicitHeight + 10)
    }

    function test_buttonFocusFrame_data() {
        return forBothButtons([{ tag: "focus" }])
    }

    function test_buttonFocusFrame(data) {
        const first = createTemporaryObject(buttonKind(data.kind), controls)
        const second = createTemporaryObject(buttonKind(data.kind), controls, { y: 60 })
        first.forceActiveFocus()
        verify(first.activeFocus)
        verify(!first.visualFocus, "a focus given by the program shows no frame")
        compare(first.background.border.width, 1)
        keyClick(Qt.Key_Tab)
        verify(second.activeFocus)
        verify(second.visualFocus, "Tab shows the focus frame")
        compare(second.background.border.width, 2)
        compare(String(second.background.border.color), "#955619")
        mouseClick(first)
        verify(first.activeFocus)
        verify(!first.visualFocus, "a mouse click shows no focus frame")
        compare(first.background.border.width, 1)
        compare(second.background.border.width, 1)
    }

    function test_frameButtonKeys_data() {
        return [
            { tag: "Space", key: Qt.Key_Space, clicks: 1 },
            { tag: "Enter", key: Qt.Key_Enter, clicks: 1 },
            { tag: "Return", key: Qt.Key_Return, clicks: 1 },
            { tag: "a letter", key: Qt.Key_A, clicks: 0 }
        ]
    }

    function test_frameButtonKeys(data) {
        const button = createTemporaryObject(frameButtonComponent, controls)
        clickSpy.target = button
        clickSpy.clear()
        button.forceActiveFocus()
        keyPress(data.key)
        compare(button.pressed, data.clicks > 0, "the key holds the button down")
        compare(clickSpy.count, 0, "the click comes with the release")
        keyRelease(data.key)
        compare(clickSpy.count, data.clicks)
        verify(!button.pressed)
        button.enabled = false
        keyClick(data.key)
        compare(clickSpy.count, data.clicks, "a disabled button does not answer")
    }

    function test_frameButtonAccessible() {
        const button = createTemporaryObject(frameButtonComponent, controls)
        compare(button.Accessible.role, Accessible.Button)
        compare(button.Accessible.name, "Kapitola")
        verify(button.activeFocusOnTab)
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
