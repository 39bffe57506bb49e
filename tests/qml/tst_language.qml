import QtQuick
import QtTest

// A click on a language button changes every visible text of the window at
// once: header, cover, contents, chapter title and the page.
BookTestCase {
    name: "Language"

    function test_switchTranslatesAtOnce_data() {
        return [
            { tag: "English", code: "en", window: "ZARN Wallet · Holy Treasury", cover: "Open wallet",
              settings: "Settings", send: "Send", hint: "ZARN payments", installed: "Installed version ",
              toggle: "Show toolbar" },
            { tag: "German", code: "de", window: "ZARN Wallet · Heilige Schatzkammer", cover: "Wallet öffnen",
              settings: "Einstellungen", send: "Senden", hint: "ZARN-Zahlungen", installed: "Installierte Version ",
              toggle: "Leiste einblenden" },
            { tag: "Czech", code: "cs", window: "ZARN Wallet · Svatá pokladnice", cover: "Otevřít peněženku",
              settings: "Nastavení", send: "Odeslat", hint: "Platby ZARN", installed: "Nainstalovaná verze ",
              toggle: "Zobrazit lištu" }
        ]
    }

    function test_switchTranslatesAtOnce(data) {
        // Start from another language than the one under test.
        if (data.code === "cs")
            preferences.language = "en"
        const book = createBook()

        mouseClick(part(book, "headerLanguage_" + data.code))
        compare(preferences.language, data.code)
        compare(book.title, data.window)
        compare(part(book, "openBook").text, data.cover)
        compare(part(book, "openSettings").text, data.settings)
        verify(part(book, "headerLanguage_" + data.code).selected)

        openNow(book)
        book.turnTo(1)
        compare(part(book, "pageTitle").text, data.send)
        compare(part(book, "chapter1").text, data.send)
        compare(part(book, "chapter1").Accessible.description, data.hint)

        // The settings form switches too, and the open page follows.
        book.turnTo(7)
        const other = data.code === "de" ? "en" : "de"
        mouseClick(inView(book, part(book, "settingsLanguage_" + other)))
        compare(preferences.language, other)
        mouseClick(inView(book, part(book, "settingsLanguage_" + data.code)))
        compare(part(book, "pageTitle").text, data.settings)
        verify(part(book, "installedWalletVersion").text.startsWith(data.installed))
        verify(part(book, "settingsLanguage_" + data.code).selected)

        book.width = 679
        tryCompare(book, "compact", true)
        compare(part(book, "toolbarToggle").text, data.toggle)
    }
}
