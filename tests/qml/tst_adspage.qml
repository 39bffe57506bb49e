import QtQuick
import QtTest

// The ads chapter against the fake ads controller: the two switches, the
// offer column and its limits, saving and searching, the status, and the
// window's footer showing the controller's campaign.
BookTestCase {
    name: "AdsPage"

    function adsPage(state, walletOpen) {
        for (const key in state || {})
            fakes.set("walletAds", key, state[key])
        fakes.set("nativeWallet", "open", walletOpen === true)
        const book = createBook()
        openNow(book)
        book.turnTo(11)
        const page = pageItem(book)
        compare(typeOf(page), "AdsPage")
        fakes.clearCalls()
        return { book: book, page: page }
    }

    function item(page, name) {
        const found = findIn(page, name)
        verify(found, name + " exists")
        return found
    }

    function test_switchesWriteTheController() {
        const ads = adsPage()
        const receive = item(ads.page, "receiveZarnAds")
        const whileLocked = item(ads.page, "showZarnAdsWhileLocked")
        compare(receive.text, "Přijímat reklamy")
        verify(!receive.checked && !whileLocked.enabled)
        compare(item(ads.page, "zarnAdsOffer").enabled, false)
        compare(item(ads.page, "zarnAdsPayoutNote").visible, false)
        mouseClick(receive)
        compare(fakes.calls(), ["walletAds.setEnabled"])
        compare(fakes.argumentsOf("walletAds.setEnabled"), [true])
        verify(whileLocked.enabled)
        verify(item(ads.page, "zarnAdsOffer").enabled)
        verify(item(ads.page, "zarnAdsPayoutNote").visible)
        mouseClick(whileLocked)
        compare(fakes.argumentsOf("walletAds.setWhileLocked"), [true])
    }

    function test_offerFollowsTheController() {
        const ads = adsPage({ enabled: true, minimum: "1.5", dailyLimit: 7, country: "CZ", region: "Praha" })
        const reward = item(ads.page, "zarnAdsMinimum")
        const limit = item(ads.page, "zarnAdsDailyLimit")
        const country = item(ads.page, "zarnAdsCountry")
        const region = item(ads.page, "zarnAdsRegion")
        compare([reward.text, limit.value, country.text, region.text], ["1.5", 7, "CZ", "Praha"])
        compare([reward.maximumLength, country.maximumLength, region.maximumLength], [30, 2, 48])
        compare([limit.from, limit.to], [1, 24])
        compare(reward.Accessible.name, "Minimální odměna v ZARN")

        reward.text = "2,5"
        limit.value = 4
        country.text = "sk"
        region.text = " Bratislava "
        mouseClick(item(ads.page, "saveZarnAds"))
        compare(fakes.calls(), ["walletAds.save"])
        compare(fakes.argumentsOf("walletAds.save"), ["2,5", 4, "sk", " Bratislava "])
        // The controller's normalised values replace the edits.
        fakes.set("walletAds", "minimum", "2.5")
        compare([reward.text, limit.value, country.text, region.text], ["2.5", 7, "CZ", "Praha"])
    }

    // A refused save keeps what the user typed and marks the input at
    // fault; the stored values come back only once they change.
    function test_refusedSaveKeepsTheInput() {
        const ads = adsPage({ enabled: true, minimum: "1,5", dailyLimit: 7, country: "CZ", region: "Praha",
                              saveResult: false })
        const reward = item(ads.page, "zarnAdsMinimum")
        const country = item(ads.page, "zarnAdsCountry")
        const region = item(ads.page, "zarnAdsRegion")
        reward.text = "0"
        country.text = "X1"
        mouseClick(item(ads.page, "saveZarnAds"))
        compare(fakes.argumentsOf("walletAds.save"), ["0", 7, "X1", "Praha"])
        fakes.set("walletAds", "status", "Ověř odměnu, denní limit a dvoupísmenný kód země.")
        fakes.set("walletAds", "invalidField", "minimum")
        compare([reward.text, country.text, region.text], ["0", "X1", "Praha"])
        verify(reward.faulty)
        verify(!country.faulty && !region.faulty)
        fakes.set("walletAds", "invalidField", "")
        verify(!reward.faulty)
    }

    // A stored value that changes reaches an input the user left alone, never
    // one being edited.
    function test_storedChangeSparesEdits() {
        const ads = adsPage({ enabled: true, minimum: "1,5", dailyLimit: 7, country: "CZ", region: "Praha" })
        const reward = item(ads.page, "zarnAdsMinimum")
        const limit = item(ads.page, "zarnAdsDailyLimit")
        const region = item(ads.page, "zarnAdsRegion")
        reward.text = "3"
        fakes.set("walletAds", "minimum", "2")
        fakes.set("walletAds", "region", "Brno")
        fakes.set("walletAds", "dailyLimit", 9)
        compare([reward.text, limit.value, region.text], ["3", 9, "Brno"])
    }

    function test_search_data() {
        return [
            { tag: "wallet open", open: true, whileLocked: false, loading: false, enabled: true,
              text: "Vyhledat schválenou kampaň" },
            { tag: "locked, shown while locked", open: false, whileLocked: true, loading: false, enabled: true,
              text: "Vyhledat schválenou kampaň" },
            { tag: "locked", open: false, whileLocked: false, loading: false, enabled: false,
              text: "Vyhledat schválenou kampaň" },
            { tag: "loading", open: true, whileLocked: false, loading: true, enabled: false,
              text: "Hledám kampaně…" }
        ]
    }

    function test_search(data) {
        const ads = adsPage({ enabled: true, whileLocked: data.whileLocked, loading: data.loading }, data.open)
        const find = item(ads.page, "findZarnAd")
        compare(find.enabled, data.enabled)
        compare(find.text, data.text)
        if (!data.enabled)
            return
        find.clicked()
        compare(fakes.calls(), ["walletAds.refresh"])
    }

    function test_statusIsPlainText() {
        const ads = adsPage({ enabled: true })
        const status = item(ads.page, "zarnAdsStatus")
        compare(status.visible, false)
        fakes.set("walletAds", "status", "Denní limit reklam je vyčerpán.")
        verify(status.visible)
        compare(status.text, "Denní limit reklam je vyčerpán.")
        compare(status.textFormat, Text.PlainText)
    }

    function test_footerShowsTheCampaign() {
        fakes.set("walletAds", "current", { title: "Kaple", text: "Mše v neděli", url: "https://kaple.example/" })
        const book = createBook()
        compare(fakes.calls().filter(c => c === "walletAds.refresh").length, 1)
        const footer = book.footer
        compare(findIn(footer, "adTitle").text, "Reklama · Kaple")
        compare(findIn(footer, "adText").text, "Mše v neděli")
        fakes.clearCalls()
        mouseClick(findIn(footer, "adOpen"))
        mouseClick(findIn(footer, "adDismiss"))
        compare(fakes.calls(), ["walletAds.openAd", "walletAds.dismissAd"])
        fakes.set("walletAds", "current", {})
        verify(findIn(footer, "footerMotto").visible)
    }

    // "Otevřít" that opened no browser: the controller's text shows on the card.
    function test_footerSaysWhenNoBrowserOpened() {
        fakes.set("walletAds", "current", { title: "Kaple", text: "Mše v neděli", url: "https://kaple.example/" })
        const book = createBook()
        const notice = findIn(book.footer, "adNotice")
        verify(notice)
        compare(notice.visible, false)
        fakes.set("walletAds", "status", "Odkaz kampaně se nepodařilo otevřít v prohlížeči.")
        verify(notice.visible)
        compare(notice.text, "Odkaz kampaně se nepodařilo otevřít v prohlížeči.")
        compare(notice.textFormat, Text.PlainText)
    }
}
