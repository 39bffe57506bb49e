import QtQuick
import QtTest

// The scripture chapter against a small edition: opening at the saved place
// (clamped), stepping within and across books, the ends of the book,
// unnumbered chapters, the three kinds of rows, the picker and its search,
// the scroll to the top on every move, a language change and a missing
// edition.
BookTestCase {
    name: "Bible"

    // Preface, two numbered books of two and one chapters, glossary, notes.
    function makeEdition(language) {
        const mark = language.toUpperCase()
        return {
            title: "Kniha " + mark, version: "1.0.0", author: "Autor " + mark, language: language,
            sections: [
                { key: "preface", title: "Předmluva " + mark, part: "", chapters: [
                    { title: "Úvod " + mark, rows: [{ text: "Slovo úvodem " + mark }] }] },
                { key: "001", title: "Genesis Bloku " + mark, part: "Starý řetězec " + mark, chapters: [
                    { number: 1, title: "První blok", image: "", rows: [
                        { id: "ZARN.001.001.001", number: 1, text: "Na počátku byl blok." },
                        { id: "ZARN.001.001.002", number: 2, text: "A blok byl prázdný." }] },
                    { number: 2, title: "Druhý blok", rows: [
                        { id: "ZARN.001.002.001", number: 1, text: "Přišla odměna." }] }] },
                { key: "002", title: "Kniha Těžařů " + mark, part: "Nový řetězec " + mark, chapters: [
                    { number: 1, title: "Kopání", image: "file0.jpg", caption: "Těžař u pece", rows: [
                        { id: "ZARN.002.001.001", number: 1, text: "Těžaři kopali dnem i nocí." }] }] },
                { key: "glossary", title: "Slovníček " + mark, part: "", chapters: [
                    { title: "Pojmy", rows: [{ term: "Mana", text: "Milost, která se počítá." }] }] },
                { key: "notes", title: "Poznámky " + mark, part: "", chapters: [
                    { title: "K vydání", rows: [{ text: "Poznámka bez čísla." }] }] }]
        }
    }

    function biblePage(saved, editions) {
        fakes.set("bibleReader", "editions", editions === undefined
                  ? { cs: makeEdition("cs"), en: makeEdition("en"), de: makeEdition("de") } : editions)
        if (saved !== undefined)
            fakes.set("bibleReader", "savedPlace", saved)
        const book = createBook()
        openNow(book)
        book.turnTo(6)
        const page = pageItem(book)
        compare(typeOf(page), "BiblePage")
        fakes.clearCalls()
        return { book: book, page: page }
    }

    function rowTexts(page) {
        const rows = findIn(page, "bibleRows")
        const texts = []
        for (let i = 0; i < rows.count; ++i)
            texts.push(rows.itemAt(i).text)
        return texts
    }

    function press(page, name) {
        const button = findIn(page, name)
        verify(button, name + " exists")
        verify(button.enabled, name + " is enabled")
        mouseClick(button)
    }

    function test_opensAtTheSavedPlace_data() {
        return [
            { tag: "default place", saved: undefined, book: 1, chapter: 0 },
            { tag: "stored place", saved: Qt.point(1, 1), book: 1, chapter: 1 },
            { tag: "book past the end", saved: Qt.point(40, 0), book: 4, chapter: 0 },
            { tag: "chapter past the end", saved: Qt.point(2, 9), book: 2, chapter: 0 },
            { tag: "negative place", saved: Qt.point(-3, -1), book: 0, chapter: 0 }
        ]
    }

    function test_opensAtTheSavedPlace(data) {
        const { page } = biblePage(data.saved)
        compare(page.bookIndex, data.book)
        compare(page.chapterIndex, data.chapter)
        // A clamped place is not written back until the user moves.
        compare(fakes.calls(), [])
    }

    function test_stepping_data() {
        return [
            { tag: "within a book", from: Qt.point(1, 0), direction: 1, to: [1, 1] },
            { tag: "into the next book", from: Qt.point(1, 1), direction: 1, to: [2, 0] },
            { tag: "back into the previous book's last chapter", from: Qt.point(2, 0), direction: -1, to: [1, 1] },
            { tag: "back to the preface", from: Qt.point(1, 0), direction: -1, to: [0, 0] },
            { tag: "into the notes", from: Qt.point(3, 0), direction: 1, to: [4, 0] }
        ]
    }

    function test_stepping(data) {
        const { book, page } = biblePage(data.from)
        const scroll = findIn(book.contentItem, "pageScroll")
        scroll.contentY = 40
        press(page, data.direction > 0 ? "bibleNext" : "biblePrevious")
        compare([page.bookIndex, page.chapterIndex], data.to)
        compare(fakes.calls(), ["bibleReader.remember"])
        compare(fakes.argumentsOf("bibleReader.remember"), data.to)
        compare(scroll.contentY, scroll.originY)
    }

    function test_endsOfTheBook() {
        const { page } = biblePage(Qt.point(0, 0))
        compare(findIn(page, "biblePrevious").enabled, false)
        verify(findIn(page, "bibleContinue").visible)
        page.step(-1)
        compare([page.bookIndex, page.chapterIndex], [0, 0])

        page.selectPlace(4, 0)
        compare(findIn(page, "bibleNext").enabled, false)
        compare(findIn(page, "bibleContinue").visible, false)
        verify(findIn(page, "biblePrevious").enabled)
        fakes.clearCalls()
        page.step(1)
        compare([page.bookIndex, page.chapterIndex], [4, 0])
        compare(fakes.calls(), [])
    }

    function test_continueReading() {
        const { page } = biblePage(Qt.point(1, 1))
        press(page, "bibleContinue")
        compare([page.bookIndex, page.chapterIndex], [2, 0])
    }

    function test_placesOutsideTheEditionAreIgnored_data() {
        return [
            { tag: "book below", book: -1, chapter: 0 },
            { tag: "book above", book: 5, chapter: 0 },
            { tag: "chapter above", book: 2, chapter: 1 },
            { tag: "chapter below", book: 1, chapter: -1 }
        ]
    }

    function test_placesOutsideTheEditionAreIgnored(data) {
        const { page } = biblePage(Qt.point(1, 1))
        page.selectPlace(data.book, data.chapter)
        compare([page.bookIndex, page.chapterIndex], [1, 1])
        compare(fakes.calls(), [])
    }

    function test_chapterButtonAndRows_data() {
        return [
            { tag: "preface", place: Qt.point(0, 0), button: "Úvod CS", enabled: false,
              rows: ["Slovo úvodem CS"], part: "" },
            { tag: "verses", place: Qt.point(1, 0), button: "Kapitola 1 · První blok", enabled: true,
              rows: ["1. Na počátku byl blok.", "2. A blok byl prázdný."], part: "Starý řetězec CS" },
            { tag: "glossary", place: Qt.point(3, 0), button: "Pojmy", enabled: false,
              rows: ["Mana\nMilost, která se počítá."], part: "" },
            { tag: "notes", place: Qt.point(4, 0), button: "K vydání", enabled: false,
              rows: ["Poznámka bez čísla."], part: "" }
        ]
    }

    function test_chapterButtonAndRows(data) {
        const { page } = biblePage(data.place)
        const chapterButton = findIn(page, "bibleChapter")
        compare(chapterButton.text, data.button)
        compare(chapterButton.enabled, data.enabled)
        compare(rowTexts(page), data.rows)
        const partLine = findIn(page, "biblePart")
        compare(partLine.visible, data.part !== "")
        compare(partLine.text, data.part)
        compare(findIn(page, "bibleHeading").text, "Kniha CS · 1.0.0\nAutor CS")
        compare(findIn(page, "bibleBook").text, "Kniha · " + page.book.title)
    }

    function test_chapterPicture() {
        const { page } = biblePage(Qt.point(1, 0))
        const picture = findIn(page, "bibleImage")
        compare(picture.visible, false)
        page.step(1)
        page.step(1)
        verify(picture.visible)
        compare(String(picture.source), "qrc:/biblia/file0.jpg")
        compare(picture.Accessible.name, "Těžař u pece")
    }

    function test_pickerSearchesBooks_data() {
        return [
            { tag: "any letter case", query: "  KNIHA těŽAŘŮ ", titles: ["Kniha Těžařů CS"] },
            { tag: "one word", query: "bloku", titles: ["Genesis Bloku CS"] },
            { tag: "all", query: "", titles: ["Předmluva CS", "Genesis Bloku CS", "Kniha Těžařů CS",
                                               "Slovníček CS", "Poznámky CS"] },
            { tag: "nothing", query: "zjevení", titles: [] }
        ]
    }

    function test_pickerSearchesBooks(data) {
        const { page } = biblePage()
        press(page, "bibleBook")
        const picker = page.picker
        tryCompare(picker, "opened", true)
        compare(picker.title, "Vyber knihu")
        picker.search.text = data.query
        compare(picker.choices.map(choice => choice.title), data.titles)
        compare(findIn(picker.contentItem, "bibleNoResults").visible, data.titles.length === 0)
        picker.close()
    }

    function test_pickerSearchTakesTheFocus_data() {
        return [
            { tag: "books", button: "bibleBook", typed: "gen", titles: ["Genesis Bloku CS"] },
            { tag: "chapters", button: "bibleChapter", typed: "druh", titles: ["2 · Druhý blok"] }
        ]
    }

    function test_pickerSearchTakesTheFocus(data) {
        const { page } = biblePage(Qt.point(1, 0))
        press(page, data.button)
        const picker = page.picker
        tryCompare(picker, "opened", true)
        tryCompare(picker.search, "activeFocus", true)
        // Typing right away goes into the search.
        for (const letter of data.typed)
            keyClick(letter)
        compare(picker.search.text, data.typed)
        compare(picker.choices.map(choice => choice.title), data.titles)
        keyClick(Qt.Key_Escape)
        tryCompare(picker, "opened", false)
    }

    function test_choosingFromAFilteredList() {
        const { book, page } = biblePage(Qt.point(1, 1))
        const scroll = findIn(book.contentItem, "pageScroll")
        scroll.contentY = 40
        page.showPicker(true)
        const picker = page.picker
        tryCompare(picker, "opened", true)
        picker.search.text = "těžař"
        const entries = picker.entries
        tryCompare(entries, "count", 1)
        waitForRendering(entries)
        mouseClick(entries.itemAtIndex(0))
        tryCompare(picker, "opened", false)
        compare([page.bookIndex, page.chapterIndex], [2, 0])
        compare(fakes.argumentsOf("bibleReader.remember"), [2, 0])
        compare(scroll.contentY, scroll.originY)
    }

    function test_chapterList() {
        const { page } = biblePage(Qt.point(1, 0))
        press(page, "bibleChapter")
        const picker = page.picker
        tryCompare(picker, "opened", true)
        compare(picker.title, "Vyber kapitolu")
        compare(picker.choices.map(choice => choice.title), ["1 · První blok", "2 · Druhý blok"])
        picker.search.text = "druh"
        tryCompare(picker.entries, "count", 1)
        waitForRendering(picker.entries)
        verify(!picker.entries.itemAtIndex(0).selected)
        mouseClick(picker.entries.itemAtIndex(0))
        tryCompare(picker, "opened", false)
        compare([page.bookIndex, page.chapterIndex], [1, 1])
        // Opened again, the search is empty and the shown chapter is marked.
        page.showPicker(false)
        tryCompare(picker, "opened", true)
        compare(picker.search.text, "")
        tryCompare(picker.entries, "count", 2)
        verify(picker.entries.itemAtIndex(1).selected)
        press(picker.contentItem, "bibleCloseList")
        tryCompare(picker, "opened", false)
    }

    function test_placeSurvivesANewPage() {
        const { book, page } = biblePage(Qt.point(1, 0))
        page.step(1)
        page.step(1)
        book.turnTo(5)
        book.turnTo(6)
        const again = pageItem(book)
        compare([again.bookIndex, again.chapterIndex], [2, 0])
    }

    function test_languageChangeKeepsThePlace_data() {
        return [
            { tag: "after a move", move: true, place: [2, 0] },
            { tag: "before a move", move: false, place: [1, 1] }
        ]
    }

    function test_languageChangeKeepsThePlace(data) {
        const { page } = biblePage(Qt.point(1, 1))
        if (data.move)
            page.step(1)
        preferences.language = "de"
        compare(page.edition.title, "Kniha DE")
        compare([page.bookIndex, page.chapterIndex], data.place)
        compare(page.book.title, data.move ? "Kniha Těžařů DE" : "Genesis Bloku DE")
    }

    function test_savedPlaceFollowsAShorterEdition() {
        const shorter = makeEdition("en")
        shorter.sections = shorter.sections.slice(0, 2)
        const { page } = biblePage(Qt.point(3, 0), { cs: makeEdition("cs"), en: shorter })
        compare([page.bookIndex, page.chapterIndex], [3, 0])
        preferences.language = "en"
        compare([page.bookIndex, page.chapterIndex], [1, 0])
    }

    function test_missingEdition() {
        const { page } = biblePage(undefined, {})
        compare(findIn(page, "bibleHeading").text, "Text knihy se nepodařilo načíst.")
        compare(findIn(page, "bibleBook").visible, false)
        compare(findIn(page, "bibleContinue").visible, false)
        compare(findIn(page, "bibleChapter").parent.visible, false)
        compare(rowTexts(page), [])
        compare(findIn(page, "bibleImage").visible, false)
        page.step(1)
        page.selectPlace(0, 0)
        compare(fakes.calls(), [])
    }
}
