import QtQuick
import QtTest
import ZarnWallet

// The settings chapter against the fakes: the update check with what it
// found, starting at sign-in and its error, the desktop notices with their
// sound, automatic playback, and the mobile panel that only Android shows.
BookTestCase {
    id: test

    name: "Settings"

    function settingsPage(state) {
        for (const controller in state || {})
            for (const key in state[controller])
                fakes.set(controller, key, state[controller][key])
        const book = createBook()
        openNow(book)
        book.turnTo(7)
        const page = pageItem(book)
        compare(typeOf(page), "SettingsPage")
        fakes.clearCalls()
        return { book: book, page: page }
    }

    function all(root, test, into) {
        const found = into || []
        if (test(root))
            found.push(root)
        for (let i = 0; i < root.children.length; ++i)
            all(root.children[i], test, found)
        return found
    }

    function shown(item, root) {
        for (let at = item; at && at !== root.parent; at = at.parent)
            if (!at.visible)
                return false
        return true
    }

    function byName(root, name) {
        const found = all(root, item => item.objectName === name)[0]
        verify(found, name + " exists")
        return found
    }

    function byType(root, type) {
        const found = all(root, item => typeOf(item) === type)[0]
        verify(found, type + " exists")
        return found
    }

    function withText(root, text) {
        return all(root, item => item.text === text && shown(item, root))[0] || null
    }

    // Most of the chapter lies below the fold of the page area: press and
    // flip as a click would.
    function press(item) {
        verify(item && item.visible && item.enabled, "a button that can be pressed")
        item.clicked()
    }

    function flip(control) {
        verify(control.visible && control.enabled, control.text + " can be toggled")
        control.toggle()
        control.toggled()
    }

    function test_updateCheck_data() {
        return [
            { tag: "never checked", updates: {}, status: "", download: false, check: true },
            { tag: "checking", updates: { checking: true, status: "Kontroluji aktualizace…" },
              status: "Kontroluji aktualizace…", download: false, check: false },
            { tag: "newer version found", updates: { availableVersion: "1.0.24" },
              status: "Je dostupná verze 1.0.24.", download: true, check: true },
            { tag: "nothing newer", updates: { status: "Novější verze peněženky není dostupná." },
              status: "Novější verze peněženky není dostupná.", download: false, check: true },
            { tag: "found, then the page could not open",
              updates: { availableVersion: "1.0.24", status: "Stránku vydání se nepodařilo otevřít." },
              status: "Stránku vydání se nepodařilo otevřít.", download: true, check: true }
        ]
    }

    function test_updateCheck(data) {
        const { page } = settingsPage({ walletUpdates: data.updates })
        const check = byName(page, "checkWalletUpdates")
        compare(check.text, "Zkontrolovat aktualizace")
        compare(check.enabled, data.check)
        const status = byName(page, "walletUpdateStatus")
        compare(shown(status, page), data.status !== "")
        compare(status.text, data.status)
        compare(status.textFormat, Text.PlainText)
        const download = byName(page, "openWalletDownload")
        compare(shown(download, page), data.download)
        compare(download.text, "Otevřít oficiální stažení")
        compare(withText(page, "Stáhnout ověřenou aktualizaci"), null, "no in-app update on the desktop")
        if (data.check) {
            press(check)
            compare(fakes.calls(), ["walletUpdates.checkNow"])
        }
        if (data.download) {
            fakes.clearCalls()
            press(download)
            compare(fakes.calls(), ["walletUpdates.openDownload"])
        }
    }

    function test_updateCheckFinds() {
        const { page } = settingsPage()
        fakes.set("walletUpdates", "checking", true)
        verify(!byName(page, "checkWalletUpdates").enabled)
        fakes.set("walletUpdates", "availableVersion", "2.0.0")
        fakes.set("walletUpdates", "checking", false)
        verify(byName(page, "checkWalletUpdates").enabled)
        compare(byName(page, "walletUpdateStatus").text, "Je dostupná verze 2.0.0.")
        verify(shown(byName(page, "openWalletDownload"), page))
    }

    function test_automaticUpdates() {
        const { page } = settingsPage()
        const automatic = byName(page, "automaticWalletUpdates")
        compare(automatic.text, "Automaticky hledat aktualizace")
        verify(automatic.enabled)
        verify(!automatic.checked)
        flip(automatic)
        verify(walletUpdates.automatic, "the switch writes the setting")
        flip(automatic)
        verify(!walletUpdates.automatic)
        fakes.set("walletUpdates", "automatic", true)
        verify(automatic.checked, "the switch follows the stored setting")
    }

    function test_inAppUpdate_data() {
        return [
            { tag: "not downloaded", ready: false, busy: false, text: "Stáhnout ověřenou aktualizaci",
              call: "walletUpdates.downloadUpdate" },
            { tag: "ready", ready: true, busy: false, text: "Nainstalovat ověřenou aktualizaci",
              call: "walletUpdates.installUpdate" },
            { tag: "downloading", ready: false, busy: true, text: "Stáhnout ověřenou aktualizaci", call: "" }
        ]
    }

    function test_inAppUpdate(data) {
        const { page } = settingsPage({ walletUpdates: { inAppInstallSupported: true, availableVersion: "1.1.0",
                                                         updateReady: data.ready, downloading: data.busy } })
        compare(byName(page, "automaticWalletUpdates").text, "Automaticky hledat a stahovat aktualizace")
        const action = withText(page, data.text)
        verify(action, "'" + data.text + "' shows")
        compare(action.enabled, !data.busy)
        compare(byName(page, "checkWalletUpdates").enabled, !data.busy)
        if (data.call !== "") {
            press(action)
            compare(fakes.calls(), [data.call])
        }
    }

    function test_startAtLogin() {
        const { page } = settingsPage()
        const start = byName(page, "walletStartAtLogin")
        const error = byName(page, "walletStartAtLoginError")
        verify(shown(start, page))
        verify(!shown(error, page))
        flip(start)
        verify(desktopStartup.enabled)
        verify(start.checked)
        fakes.set("desktopStartup", "refuses", true)
        flip(start)
        verify(desktopStartup.enabled, "the refused write left the entry")
        verify(start.checked, "the switch shows the stored state again")
        verify(shown(error, page))
        compare(error.text, "Nastavení spuštění se systémem se nepodařilo uložit.")
        compare(error.color, "#68291f")
    }

    function test_notifications_data() {
        return [
            { tag: "defaults", mobile: {}, soundEnabled: true, choose: true, selected: "Vybraný zvuk: ZARN",
              zarn: false, test: true },
            { tag: "custom sound", mobile: { customSound: true }, soundEnabled: true, choose: true,
              selected: "Vybraný zvuk: vlastní soubor", zarn: true, test: true },
            { tag: "no sound", mobile: { sound: false }, soundEnabled: true, choose: false, selected: "",
              zarn: false, test: true },
            { tag: "notices off", mobile: { alerts: false }, soundEnabled: false, choose: false, selected: "",
              zarn: false, test: false },
            { tag: "notices off, custom sound kept", mobile: { alerts: false, customSound: true },
              soundEnabled: false, choose: false, selected: "", zarn: true, test: false }
        ]
    }

    function test_notifications(data) {
        const { page } = settingsPage({ mobile: data.mobile })
        const block = byType(page, "DesktopNotifications")
        verify(shown(block, page))
        verify(shown(withText(block, "Oznámení a zvuky"), block))
        compare(byName(block, "paymentAlerts").checked, mobile.alerts)
        compare(byName(block, "paymentAlertSound").enabled, data.soundEnabled)
        compare(byName(block, "chooseAlertSound").enabled, data.choose)
        const selected = byName(block, "selectedAlertSound")
        compare(shown(selected, block), data.selected !== "")
        if (data.selected !== "")
            compare(selected.text, data.selected)
        compare(shown(byName(block, "useZarnAlertSound"), block), data.zarn)
        compare(byName(block, "testPaymentAlert").enabled, data.test)
        verify(withText(block, "Oznámení jsou zobrazena v otevřené desktopové aplikaci. "
                        + "Po ukončení peněženky nejsou doručována."))
    }

    function test_notificationActions() {
        const { page } = settingsPage({ mobile: { customSound: true } })
        const block = byType(page, "DesktopNotifications")
        press(byName(block, "testPaymentAlert"))
        press(byName(block, "useZarnAlertSound"))
        compare(fakes.calls(), ["mobile.testNotification", "mobile.useBuiltInSound"])
        compare(fakes.argumentsOf("mobile.useBuiltInSound"), [true])

        flip(byName(block, "paymentAlertSound"))
        verify(!mobile.sound)
        flip(byName(block, "paymentAlerts"))
        verify(!mobile.alerts)

        const status = byName(block, "alertSoundStatus")
        verify(!shown(status, block))
        fakes.set("mobile", "status", "Zvol podporovaný místní zvukový soubor do 20 MB.")
        verify(shown(status, block))
        compare(status.text, "Zvol podporovaný místní zvukový soubor do 20 MB.")
        compare(status.color, "#68291f")
    }

    function test_soundDialog() {
        const { page } = settingsPage()
        const block = byType(page, "DesktopNotifications")
        let picker = null
        for (let i = 0; i < block.data.length; ++i)
            if (block.data[i].objectName === "alertSoundDialog")
                picker = block.data[i]
        verify(picker, "the sound dialog exists")
        compare(picker.title, "Vybrat vlastní zvuk")
        compare(picker.nameFilters, ["Zvuk (*.wav *.mp3 *.ogg *.flac *.m4a)"])
        // The dialog takes only a file that exists; the device services
        // judge whether it is a sound.
        const chosen = Qt.resolvedUrl("tst_settings.qml")
        picker.selectedFile = chosen
        picker.accepted()
        compare(fakes.calls(), ["mobile.setDesktopSound"])
        compare(fakes.argumentsOf("mobile.setDesktopSound"), [chosen])
    }

    function test_automaticPaymentVoice() {
        const { page } = settingsPage({ nativeWallet: { autoVoice: false } })
        const voice = byName(page, "automaticPaymentVoice")
        compare(voice.text, "Automaticky přehrát zvuk nové platby")
        verify(!voice.checked)
        flip(voice)
        verify(nativeWallet.autoVoice)
        fakes.set("nativeWallet", "autoVoice", false)
        verify(!voice.checked)
    }

    // On the desktop build the mobile panel takes no room, and the
    // screenshot switch of Android does not show.
    function test_desktopLeavesOutTheMobileParts() {
        const { page } = settingsPage()
        const panel = byType(page, "MobileSettings")
        verify(!panel.visible)
        verify(shown(byType(page, "DesktopNotifications"), page))
        compare(all(page, item => item.text === "Povolit snímky obrazovky")[0].visible, false)
    }

    function mobilePanel(state) {
        const { page } = settingsPage({ mobile: Object.assign({ android: true }, state.mobile || {}),
                                        nativeWallet: state.nativeWallet || {} })
        const panel = byType(page, "MobileSettings")
        verify(shown(panel, page))
        verify(!shown(byType(page, "DesktopNotifications"), page), "Android has no desktop notices")
        return panel
    }

    function shownButtonTexts(root) {
        return all(root, item => typeof item.primary === "boolean" && shown(item, root)).map(item => item.text)
    }

    function field(root, placeholder) {
        const found = all(root, item => item.placeholderText === placeholder)[0]
        verify(found, "field '" + placeholder + "' exists")
        return found
    }

    function test_mobileOffers_data() {
        return [
            { tag: "no wallet, no card reader", state: {},
              buttons: ["Vybrat vlastní zvuk", "Obnovit systémový zvuk", "Vyzkoušet oznámení"], note: "Nejdřív vytvoř nebo obnov peněženku." },
            { tag: "no wallet, card reader", state: { mobile: { nfc: true } },
              buttons: ["Vybrat vlastní zvuk", "Obnovit systémový zvuk", "Vyzkoušet oznámení", "Obnovit peněženku z NFC karty"],
              note: "Nejdřív vytvoř nebo obnov peněženku." },
            { tag: "locked wallet, biometrics ready", state: { mobile: { nfc: true, biometricState: 0 },
                                                              nativeWallet: { exists: true } },
              buttons: ["Vybrat vlastní zvuk", "Obnovit systémový zvuk", "Vyzkoušet oznámení", "Zapnout biometrický zámek"], note: "" },
            { tag: "open wallet, enrolled", state: { mobile: { nfc: true, enrolled: true, biometricState: 11 },
                                                     nativeWallet: { exists: true, open: true } },
              buttons: ["Vybrat vlastní zvuk", "Obnovit systémový zvuk", "Vyzkoušet oznámení", "Vypnout biometrický zámek",
                        "Zálohovat 25 slov na NFC kartu", "Obnovit peněženku z NFC karty"], note: "" },
            { tag: "no fingerprint", state: { mobile: { biometricState: 11 }, nativeWallet: { exists: true } },
              buttons: ["Vybrat vlastní zvuk", "Obnovit systémový zvuk", "Vyzkoušet oznámení", "Otevřít zabezpečení telefonu"],
              note: "V Androidu nejdřív zaregistruj otisk nebo jinou silnou biometrii." },
            { tag: "system sound, notices not allowed",
              state: { mobile: { bundledSound: false, notificationsAllowed: false, biometricState: 3 },
                       nativeWallet: { exists: true } },
              buttons: ["Vybrat vlastní zvuk", "Použít zvuk ZARN", "Povolit oznámení v Androidu",
                        "Otevřít zabezpečení telefonu"],
              note: "Biometrie je dočasně nedostupná. Zkontroluj zabezpečení telefonu." }
        ]
    }

    function test_mobileOffers(data) {
        const panel = mobilePanel(data.state)
        compare(shownButtonTexts(panel), data.buttons)
        const notes = ["Nejdřív vytvoř nebo obnov peněženku.",
                       "V Androidu nejdřív zaregistruj otisk nebo jinou silnou biometrii.",
                       "Telefon neposkytuje silnou biometrii pro odemčení peněženky.",
                       "Biometrie je dočasně nedostupná. Zkontroluj zabezpečení telefonu."]
        compare(notes.filter(note => withText(panel, note) !== null), data.note === "" ? [] : [data.note])
    }

    function test_mobileRestoreAsksTwice() {
        const panel = mobilePanel({ mobile: { nfc: true } })
        press(withText(panel, "Obnovit peněženku z NFC karty"))
        const pass = field(panel, "Nové heslo peněženky")
        const repeat = field(panel, "Zopakuj nové heslo")
        const card = field(panel, "Heslo ke kartě (alespoň 12 znaků)")
        for (const secret of [pass, repeat, card]) {
            verify(shown(secret, panel))
            compare(secret.echoMode, TextInput.Password)
            compare(secret.maximumLength, 256)
            verify(secret.inputMethodHints & Qt.ImhSensitiveData)
        }
        verify(!shown(field(panel, "Zopakuj heslo ke kartě"), panel))
        const go = withText(panel, "Pokračovat")
        verify(!go.enabled, "nothing typed yet")
        pass.text = "heslo-jedna"
        repeat.text = "heslo-dva"
        card.text = "karta-dlouhe-heslo"
        press(go)
        compare(fakes.calls(), [], "mismatched passwords are not sent")
        verify(withText(panel, "Zadaná hesla se neshodují."))
        compare(repeat.text, "heslo-dva", "the form keeps what was typed")
        repeat.text = "heslo-jedna"
        press(go)
        compare(fakes.calls(), ["mobile.readCard"])
        compare(fakes.argumentsOf("mobile.readCard"), ["heslo-jedna", "karta-dlouhe-heslo"])
        compare([pass.text, repeat.text, card.text], ["", "", ""])
        compare(panel.action, "")
        compare(withText(panel, "Zadaná hesla se neshodují."), null)
    }

    function test_mobileCardBackup() {
        const panel = mobilePanel({ mobile: { nfc: true }, nativeWallet: { exists: true, open: true } })
        press(withText(panel, "Zálohovat 25 slov na NFC kartu"))
        const pass = field(panel, "Heslo peněženky")
        const card = field(panel, "Heslo ke kartě (alespoň 12 znaků)")
        const again = field(panel, "Zopakuj heslo ke kartě")
        verify(!shown(field(panel, "Zopakuj nové heslo"), panel))
        pass.text = "heslo"
        card.text = "karta-heslo-1"
        again.text = "karta-heslo-2"
        press(withText(panel, "Pokračovat"))
        verify(withText(panel, "Zadaná hesla se neshodují."))
        again.text = "karta-heslo-1"
        press(withText(panel, "Pokračovat"))
        compare(fakes.calls(), ["mobile.writeCard"])
        compare(fakes.argumentsOf("mobile.writeCard"), ["heslo", "karta-heslo-1"])
        compare([pass.text, card.text, again.text], ["", "", ""])
    }

    function test_mobileFieldsClearOnSwitch() {
        const panel = mobilePanel({ mobile: { biometricState: 0 }, nativeWallet: { exists: true } })
        press(withText(panel, "Zapnout biometrický zámek"))
        verify(!shown(field(panel, "Heslo ke kartě (alespoň 12 znaků)"), panel))
        const pass = field(panel, "Heslo peněženky")
        pass.text = "tajne"
        walletBooks.switching()
        compare(pass.text, "")
        compare(panel.action, "")
        press(withText(panel, "Zapnout biometrický zámek"))
        pass.text = "tajne"
        press(withText(panel, "Zrušit"))
        compare(pass.text, "")
        press(withText(panel, "Zapnout biometrický zámek"))
        pass.text = "tajne"
        press(withText(panel, "Pokračovat"))
        compare(fakes.calls(), ["mobile.enableBio"])
        compare(fakes.argumentsOf("mobile.enableBio"), ["tajne"])

        // Hidden with a form open: the form goes, and so does a pending
        // biometric setup.
        press(withText(panel, "Zapnout biometrický zámek"))
        pass.text = "tajne"
        fakes.clearCalls()
        panel.parent.visible = false
        compare(pass.text, "")
        compare(panel.action, "")
        compare(fakes.calls(), ["mobile.cancelBioSetup"])
    }

    function test_mobileStatusLine_data() {
        return [
            { tag: "device status", mobile: "Karta zapsána.", books: "Přidáno.", shown: "Karta zapsána." },
            { tag: "books status", mobile: "", books: "Peněženka přidána.", shown: "Peněženka přidána." },
            { tag: "nothing", mobile: "", books: "", shown: "" }
        ]
    }

    function test_mobileStatusLine(data) {
        fakes.set("walletBooks", "status", data.books)
        const panel = mobilePanel({ mobile: { status: data.mobile } })
        for (const text of [data.mobile, data.books].filter(text => text !== ""))
            compare(withText(panel, text) !== null, text === data.shown)
    }
}
