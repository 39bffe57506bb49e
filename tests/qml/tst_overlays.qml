import QtQuick
import QtTest

// The window's overlays and footer: the payment notice, the privacy overlay
// of the application lock, the protection notice with its wizard, and the
// ad card or motto below the pages.
BookTestCase {
    name: "Overlays"

    readonly property string soundFailure: "Vybraný zvuk oznámení se nepodařilo přehrát."

    SignalSpy {
        id: spy
    }

    // The window's popups are objects of its data, or of the data of the
    // parts it loads after its first frame, not visual items.
    function popupNamed(book, name) {
        const lists = [book.data, book.contentItem.data]
        const loaded = part(book, "laterParts").item
        if (loaded)
            lists.push(loaded.data)
        for (const list of lists) {
            for (let i = 0; i < list.length; ++i) {
                if (list[i] && list[i].objectName === name)
                    return list[i]
            }
        }
        fail(name + " exists")
        return null
    }

    function timerOf(popup) {
        for (let i = 0; i < popup.contentData.length; ++i) {
            if (popup.contentData[i].objectName === "noticeTimer")
                return popup.contentData[i]
        }
        fail("the notice has its timer")
        return null
    }

    function noticeText(book) {
        return findIn(popupNamed(book, "paymentNotice").contentItem, "paymentNoticeText")
    }

    function test_paymentNoticeGeometry_data() {
        return [
            { tag: "wide window", width: 1180, noticeWidth: 440, x: 370 },
            { tag: "exactly fits", width: 464, noticeWidth: 440, x: 12 },
            { tag: "narrow window", width: 320, noticeWidth: 296, x: 12 }
        ]
    }

    function test_paymentNoticeGeometry(data) {
        const book = createBook(data.width)
        const notice = popupNamed(book, "paymentNotice")
        compare(notice.visible, false)
        compare(notice.message, "")
        mobile.paymentNotice("ZARN: nová příchozí platba")
        tryCompare(notice, "opened", true)
        compare(notice.width, data.noticeWidth)
        compare(notice.x, data.x)
        compare(notice.y, 12)
        compare(notice.modal, false)
        compare(notice.message, "ZARN: nová příchozí platba")
        compare(noticeText(book).text, "ZARN: nová příchozí platba")
    }

    function test_paymentNoticeShowsPlainText() {
        const book = createBook()
        mobile.paymentNotice("<b>ZARN</b> <img src='x'>")
        const text = noticeText(book)
        compare(text.textFormat, Text.PlainText)
        compare(text.text, "<b>ZARN</b> <img src='x'>")
    }

    // A later notice replaces the text and counts its own full time; the
    // interval is shortened here, its value checked first.
    function test_secondNoticeReplacesAndRestarts() {
        const book = createBook()
        const notice = popupNamed(book, "paymentNotice")
        const timer = timerOf(notice)
        compare(timer.interval, 6000)
        compare(timer.repeat, false)
        timer.interval = 600
        mobile.paymentNotice("první")
        tryCompare(notice, "opened", true)
        wait(400)
        mobile.paymentNotice("druhá")
        compare(notice.message, "druhá")
        wait(400)
        verify(notice.visible, "the second notice keeps its full time")
        compare(noticeText(book).text, "druhá")
        tryCompare(notice, "visible", false, 1000)
        compare(notice.message, "")
    }

    function test_noticeClosesWithTheWallet() {
        const book = createBook()
        openNow(book)
        const notice = popupNamed(book, "paymentNotice")
        mobile.paymentNotice("ZARN: nová příchozí platba")
        tryCompare(notice, "opened", true)
        nativeWallet.closed()
        // At once, without the closing transition waiting on a timer.
        verify(!timerOf(notice).running)
        tryCompare(notice, "visible", false)
        compare(notice.message, "")
    }

    function test_noNoticeOnAndroid() {
        fakes.set("mobile", "android", true)
        const book = createBook()
        const notice = popupNamed(book, "paymentNotice")
        mobile.paymentNotice("ZARN: nová příchozí platba")
        settle()
        compare(notice.visible, false)
        compare(notice.message, "")
        verify(!timerOf(notice).running)
    }

    function test_soundFailureBelongsToTheNotice_data() {
        return [
            { tag: "failure after the notice", before: "", after: soundFailure, shown: true },
            { tag: "same failure reported again", before: soundFailure, after: soundFailure, shown: true },
            { tag: "stale failure of an earlier notice", before: soundFailure, after: null, shown: false },
            { tag: "another status", before: "", after: "Biometrické odemykání je zapnuté.", shown: false },
            { tag: "sound played", before: "", after: null, shown: false }
        ]
    }

    function test_soundFailureBelongsToTheNotice(data) {
        const book = createBook()
        openNow(book)
        const notice = popupNamed(book, "paymentNotice")
        fakes.set("mobile", "status", data.before)
        mobile.paymentNotice("ZARN: nová příchozí platba")
        tryCompare(notice, "opened", true)
        if (data.after !== null)
            fakes.set("mobile", "status", data.after)
        const line = findIn(notice.contentItem, "paymentNoticeSound")
        compare(line.visible, data.shown)
        compare(line.textFormat, Text.PlainText)
        compare(line.text, soundFailure)
        // The send form stays free of it.
        book.turnTo(1)
        const scan = part(book, "scanStatus")
        compare(scan.visible, false)
        // A closed notice forgets it.
        nativeWallet.closed()
        tryCompare(notice, "visible", false)
        compare(notice.soundFailed, false)
    }

    function test_privacyFollowsTheLock() {
        const book = createBook()
        openNow(book)
        const privacy = popupNamed(book, "privacyOverlay")
        compare(privacy.visible, false)
        fakes.set("mobile", "locked", true)
        tryCompare(privacy, "opened", true)
        compare(privacy.modal, true)
        compare(privacy.width, book.width)
        compare(privacy.height, book.height)
        const content = findIn(privacy.contentItem, "privacyContent")
        compare(content.width, 330)

        // Neither Escape nor a click anywhere takes it away.
        keyClick(Qt.Key_Escape)
        mouseClick(privacy.contentItem, 2, 2)
        settle()
        verify(privacy.visible)

        const field = findIn(privacy.contentItem, "resumePass")
        compare(field.echoMode, TextInput.Password)
        verify(field.inputMethodHints & Qt.ImhHiddenText)
        verify(field.inputMethodHints & Qt.ImhSensitiveData)
        verify(field.inputMethodHints & Qt.ImhNoPredictiveText)
        compare(field.placeholderText, "Heslo peněženky")

        // The window's one look for an ad campaign at creation aside.
        fakes.clearCalls()
        mouseClick(findIn(privacy.contentItem, "deviceUnlock"))
        compare(fakes.calls(), ["mobile.unlock"])

        // A wrong password: the overlay stays, the field is empty and the
        // status says why.
        field.text = "špatné heslo"
        mouseClick(findIn(privacy.contentItem, "passwordUnlock"))
        compare(fakes.argumentsOf("mobile.passwordUnlock"), ["špatné heslo"])
        compare(field.text, "")
        fakes.set("mobile", "status", "<i>Nesprávné heslo.</i>")
        const status = findIn(privacy.contentItem, "privacyStatus")
        verify(status.visible)
        compare(status.textFormat, Text.PlainText)
        compare(status.text, "<i>Nesprávné heslo.</i>")
        verify(privacy.visible)

        // Unlocked: it closes, and a half-typed password goes with it.
        field.text = "rozepsané"
        fakes.set("mobile", "locked", false)
        tryCompare(privacy, "visible", false)
        compare(field.text, "")
    }

    function test_privacyLiesAboveTheOtherOverlays_data() {
        return [ { tag: "protection notice" }, { tag: "setup wizard" } ]
    }

    function test_privacyLiesAboveTheOtherOverlays(data) {
        const book = createBook(400)
        const protection = popupNamed(book, "postQuantumProtection")
        const wizard = popupNamed(book, "pqBackupWizard")
        const covered = data.tag === "setup wizard" ? wizard : protection
        covered.open()
        tryCompare(covered, "opened", true)
        fakes.set("mobile", "locked", true)
        const privacy = popupNamed(book, "privacyOverlay")
        tryCompare(privacy, "opened", true)
        verify(privacy.z > covered.z)
        compare(privacy.z, 10000)
        compare(privacy.parent, covered.parent)
        verify(privacy.activeFocus, "the privacy overlay takes the focus")
    }

    function test_protectionHosting() {
        fakes.set("nativeWallet", "open", true)
        const book = createBook()
        openNow(book)
        const protection = popupNamed(book, "postQuantumProtection")
        const wizard = popupNamed(book, "pqBackupWizard")
        compare(protection.eligible, true)
        compare(protection.reminderEnabled, true)
        compare(wizard.controller, pqSetup)
        compare(wizard.visible, false)

        // The reminder goes off when the notice asks, and stays off.
        protection.dismissReminder()
        compare(preferences.showProtectionReminder, false)
        compare(protection.reminderEnabled, false)

        // The wizard opens only through the notice, which closes first.
        book.turnTo(7)
        mouseClick(part(book, "openPostQuantumProtection"))
        tryCompare(protection, "opened", true)
        spy.target = wizard
        spy.signalName = "aboutToShow"
        spy.clear()
        let closedFirst = null
        wizard.aboutToShow.connect(() => { if (closedFirst === null) closedFirst = !protection.visible })
        protection.setupRequested()
        tryCompare(wizard, "opened", true)
        compare(spy.count, 1)
        compare(closedFirst, true)
        compare(protection.visible, false)
    }

    function test_eligibility_data() {
        return [
            { tag: "open book, open wallet", opened: true, wallet: true, locked: false, eligible: true },
            { tag: "closed book", opened: false, wallet: true, locked: false, eligible: false },
            { tag: "no wallet", opened: true, wallet: false, locked: false, eligible: false },
            { tag: "application locked", opened: true, wallet: true, locked: true, eligible: false }
        ]
    }

    function test_eligibility(data) {
        fakes.set("nativeWallet", "open", data.wallet)
        fakes.set("mobile", "locked", data.locked)
        const book = createBook()
        if (data.opened)
            openNow(book)
        compare(popupNamed(book, "postQuantumProtection").eligible, data.eligible)
    }

    function test_backClosesInOrder() {
        const book = createBook()
        openNow(book)
        const protection = popupNamed(book, "postQuantumProtection")
        const wizard = popupNamed(book, "pqBackupWizard")
        protection.open()
        wizard.open()
        tryCompare(wizard, "opened", true)
        book.goBack()
        tryCompare(wizard, "visible", false)
        verify(protection.visible)
        compare(book.bookOpened, true)
        book.goBack()
        tryCompare(protection, "visible", false)
        compare(book.bookOpened, true)
        book.goBack()
        compare(book.bookOpened, false)
    }

    function test_footerMotto_data() {
        return [
            { tag: "wide", width: 1180, height: 40 },
            { tag: "compact", width: 400, height: 34 }
        ]
    }

    function test_footerMotto(data) {
        const book = createBook(data.width)
        const footer = book.footer
        compare(footer.height, data.height)
        const motto = findIn(footer, "footerMotto")
        verify(motto.visible)
        compare(motto.text, "Hashrate s tebou.")
        compare(motto.font.italic, true)
        compare(motto.font.pixelSize, 15)
        compare(motto.font.family, book.displaySerif)
        compare(findIn(footer, "adCard").visible, false)
    }

    function test_adCard_data() {
        return [
            { tag: "title and text", campaign: { title: "Kaple", text: "Mše v neděli" },
              card: true, title: "Reklama · Kaple", text: "Mše v neděli" },
            { tag: "title without text", campaign: { title: "Kaple" }, card: true, title: "Reklama · Kaple", text: "" },
            { tag: "text without title", campaign: { text: "Mše v neděli" }, card: false },
            { tag: "empty title", campaign: { title: "", text: "Mše v neděli" }, card: false },
            { tag: "rich text stays text", campaign: { title: "<b>Kaple</b>", text: "<a href='x'>klikni</a>" },
              card: true, title: "Reklama · <b>Kaple</b>", text: "<a href='x'>klikni</a>" },
            { tag: "no campaign", campaign: null, card: false }
        ]
    }

    function test_adCard(data) {
        const book = createBook()
        const footer = book.footer
        footer.campaign = data.campaign
        const card = findIn(footer, "adCard")
        compare(card.visible, data.card)
        compare(findIn(footer, "footerMotto").visible, !data.card)
        if (!data.card) {
            compare(footer.height, 40)
            return
        }
        const body = findIn(footer, "adBody")
        compare(card.width, footer.width)
        compare(card.height, body.implicitHeight + 16)
        compare(footer.height, card.height)
        compare(body.x, 10)
        compare(body.y, 8)
        compare(body.width, card.width - 20)
        const title = findIn(footer, "adTitle")
        const text = findIn(footer, "adText")
        compare(title.text, data.title)
        compare(text.text, data.text)
        compare(title.textFormat, Text.PlainText)
        compare(text.textFormat, Text.PlainText)
    }

    function test_adCardButtons() {
        const book = createBook(400)
        const footer = book.footer
        footer.campaign = { title: "Kaple", text: "Mše v neděli" }
        spy.target = footer
        spy.signalName = "openRequested"
        spy.clear()
        mouseClick(findIn(footer, "adOpen"))
        compare(spy.count, 1)

        // The service clears its campaign on dismissal: the motto is back.
        footer.dismissRequested.connect(() => { footer.campaign = {} })
        mouseClick(findIn(footer, "adDismiss"))
        compare(findIn(footer, "adCard").visible, false)
        verify(findIn(footer, "footerMotto").visible)
        compare(footer.height, 34)
    }
    // A received clip that plays shows that it plays, how long it is and
    // how far it has got, with a way to stop it; it takes no keys from the
    // page, and it goes when the clip ends.
    function test_receivedClipPlaying() {
        fakes.set("nativeWallet", "open", true)
        const book = createBook()
        openNow(book)
        book.turnTo(1)
        const amount = findIn(pageItem(book), "sendAmount")
        amount.forceActiveFocus()
        const playback = popupNamed(book, "voicePlayback")
        verify(!playback.visible)
        fakes.set("wallet", "playLengthMs", 12000)
        fakes.set("wallet", "playedMs", 4200)
        fakes.set("wallet", "receivedPlaying", true)
        tryCompare(playback, "opened", true)
        // Whole, inside the window.
        const heading = findIn(playback.contentItem, "voicePlaybackHeading")
        tryVerify(() => playback.height >= playback.contentItem.implicitHeight + 28, 1000, "its height")
        const top = playback.contentItem.mapToItem(null, 0, 0).y
        verify(top >= 0 && top + playback.contentItem.height + 14 <= book.height, "inside the window: " + top)
        verify(heading.mapToItem(playback.contentItem, 0, 0).y >= 0 && heading.height > 0)
        verify(amount.activeFocus, "the field keeps the keys")
        const time = findIn(playback.contentItem, "voicePlaybackTime")
        verify(/^4[,.]2 s z 12[,.]0 s$/.test(time.text), time.text)
        compare(findIn(playback.contentItem, "voicePlaybackProgress").value, 4200)
        fakes.set("wallet", "playedMs", 5000)
        verify(/^5[,.]0 s z 12[,.]0 s$/.test(time.text), time.text)

        fakes.clearCalls()
        mouseClick(findIn(playback.contentItem, "voicePlaybackStop"))
        compare(fakes.calls(), ["wallet.stopPlayback"])
        tryCompare(playback, "visible", false)
        verify(amount.activeFocus)

        // A clip that ends by itself takes the notice with it.
        fakes.set("wallet", "receivedPlaying", true)
        tryCompare(playback, "opened", true)
        fakes.set("wallet", "receivedPlaying", false)
        tryCompare(playback, "visible", false)
    }
}
