import QtQuick
import QtTest

// The chat chapter against the fake chat controller: the room picker and
// join, what a joined room shows, own and other people's messages, sending
// and reporting, and telling the controller when the chapter is on screen.
BookTestCase {
    name: "ChatPage"

    readonly property var rooms: [{ code: "modlitebna", name: "Modlitebna" }, { code: "zpovednice", name: "Zpovědnice" }]
    readonly property var talk: [
        { id: 4, nick: "Poutník 2", body: "Pokoj vám.", mine: false, time: 1805032800 },
        { id: 5, nick: "Kajícník 1", body: "I vám.", mine: true }
    ]

    function chatPage(state) {
        for (const key in state || {})
            fakes.set("confessional", key, state[key])
        const book = createBook()
        openNow(book)
        book.turnTo(9)
        const page = pageItem(book)
        compare(typeOf(page), "ConfessionalPage")
        return { book: book, page: page }
    }

    function item(page, name) {
        const found = findIn(page, name)
        verify(found, name + " exists")
        return found
    }

    function allNamed(root, name, into) {
        const found = into || []
        if (root.objectName === name)
            found.push(root)
        for (let i = 0; i < root.children.length; ++i)
            allNamed(root.children[i], name, found)
        return found
    }

    function test_visibilityIsTold() {
        const chat = chatPage()
        compare(fakes.calls().filter(c => c === "confessional.setVisible").length, 1)
        compare(fakes.argumentsOf("confessional.setVisible"), [true])
        fakes.clearCalls()
        chat.book.turnTo(11)
        compare(fakes.argumentsOf("confessional.setVisible"), [false])
        fakes.clearCalls()
        chat.book.turnTo(9)
        compare(fakes.argumentsOf("confessional.setVisible"), [true])
        fakes.clearCalls()
        chat.book.closeBook()
        compare(fakes.argumentsOf("confessional.setVisible"), [false])
    }

    function test_outsideARoom_data() {
        return [
            { tag: "no rooms", rooms: [], joinEnabled: false },
            { tag: "rooms", rooms: rooms, joinEnabled: true }
        ]
    }

    function test_outsideARoom(data) {
        const chat = chatPage({ rooms: data.rooms, error: "Se Zpovědnicí se nepodařilo spojit." })
        const picker = item(chat.page, "confessionalRooms")
        compare(picker.count, data.rooms.length)
        compare(picker.Accessible.name, "Místnost")
        compare(item(chat.page, "confessionalJoin").enabled, data.joinEnabled)
        for (const name of ["confessionalLeave", "confessionalPresence", "confessionalHistory",
                            "confessionalMessage", "confessionalSend"])
            compare(item(chat.page, name).visible, false, name)
        compare(item(chat.page, "confessionalError").text, "Se Zpovědnicí se nepodařilo spojit.")
        if (!data.joinEnabled)
            return
        compare(picker.displayText, "Modlitebna")
        picker.currentIndex = 1
        fakes.clearCalls()
        mouseClick(item(chat.page, "confessionalJoin"))
        compare(fakes.calls(), ["confessional.join"])
        compare(fakes.argumentsOf("confessional.join"), ["zpovednice"])
    }

    function test_joinedRoom() {
        const chat = chatPage({ rooms: rooms, joined: true, nickname: "Kajícník 1", online: 3, messages: talk })
        compare(item(chat.page, "confessionalPresence").text, "Kajícník 1 · Online 3")
        const join = item(chat.page, "confessionalJoin")
        const leave = item(chat.page, "confessionalLeave")
        verify(leave.visible && join.enabled)
        fuzzyCompare(join.width, leave.width, 1)
        const history = item(chat.page, "confessionalHistory")
        compare(history.height, 295)
        tryCompare(history, "count", 2)
        tryVerify(() => allNamed(history.contentItem, "chatNick").length === 2, 2000, "both messages are laid out")
        const nicks = allNamed(history.contentItem, "chatNick")
        const bodies = allNamed(history.contentItem, "chatBody")
        const reports = allNamed(history.contentItem, "chatReport")
        compare(nicks.map(n => n.text), ["Poutník 2", "Kajícník 1"])
        compare(bodies.map(b => b.text), ["Pokoj vám.", "I vám."])
        // Only other people's messages can be reported; own ones are darker.
        compare(reports.map(r => r.visible), [true, false])
        compare(String(nicks[0].parent.parent.color), "#f3e8d3")
        compare(String(nicks[1].parent.parent.color), "#e2d3b9")
        fakes.clearCalls()
        mouseClick(reports[0])
        compare(fakes.calls(), ["confessional.report"])
        compare(fakes.argumentsOf("confessional.report"), [4])

        mouseClick(leave)
        compare(fakes.calls().pop(), "confessional.leave")
    }

    // Each message shows when it was sent, as the controller writes the
    // service's "time"; a message without a time shows none.
    function test_messagesShowTheirTime() {
        const chat = chatPage({ rooms: rooms, joined: true, messages: talk })
        const history = item(chat.page, "confessionalHistory")
        tryVerify(() => allNamed(history.contentItem, "chatTime").length === 2, 2000, "both messages are laid out")
        const times = allNamed(history.contentItem, "chatTime")
        compare(times.map(t => t.text), ["at 1805032800", ""])
        compare(times.map(t => t.visible), [true, false])
        compare(times[0].textFormat, Text.PlainText)
    }

    // A joined room without messages says so instead of an empty list.
    function test_emptyRoomSaysSo() {
        const chat = chatPage({ rooms: rooms, joined: true, messages: [] })
        const empty = item(chat.page, "confessionalEmpty")
        verify(empty.visible)
        compare(empty.text, "V místnosti zatím nikdo nic nenapsal.")
        fakes.set("confessional", "messages", talk)
        tryCompare(empty, "visible", false)
        fakes.set("confessional", "joined", false)
        fakes.set("confessional", "messages", [])
        compare(empty.visible, false)
    }

    function test_newMessagesScrollToTheEnd() {
        const many = []
        for (let i = 1; i <= 40; ++i)
            many.push({ id: i, nick: "Poutník", body: "Zpráva " + i, mine: false })
        const chat = chatPage({ rooms: rooms, joined: true, messages: many })
        const history = item(chat.page, "confessionalHistory")
        tryVerify(() => history.atYEnd && history.contentHeight > history.height)
        history.positionViewAtBeginning()
        verify(!history.atYEnd)
        fakes.set("confessional", "messages", many.concat([{ id: 41, nick: "Poutník", body: "Poslední", mine: false }]))
        tryVerify(() => history.atYEnd)
    }

    // A poll that brings nothing new leaves the list as it is: no new
    // delegates, no jump of the scroll position.
    function test_quietPollKeepsTheList() {
        const chat = chatPage({ rooms: rooms, joined: true, messages: talk })
        const history = item(chat.page, "confessionalHistory")
        tryVerify(() => allNamed(history.contentItem, "chatNick").length === 2)
        const before = allNamed(history.contentItem, "chatNick")[0]
        fakes.set("confessional", "online", 5)
        fakes.set("confessional", "messages", JSON.parse(JSON.stringify(talk)))
        compare(allNamed(history.contentItem, "chatNick")[0], before)
        fakes.set("confessional", "messages", talk.concat([{ id: 6, nick: "Poutník 2", body: "Amen.", mine: false }]))
        tryCompare(history, "count", 3)
    }

    function test_sending() {
        const chat = chatPage({ rooms: rooms, joined: true, messages: [] })
        const field = item(chat.page, "confessionalMessage")
        const send = item(chat.page, "confessionalSend")
        compare(field.maximumLength, 500)
        compare(field.placeholderText, "Veřejná zpráva")
        field.text = "   "
        compare(send.enabled, false)
        field.text = "  Pokoj vám.  "
        verify(send.enabled)
        fakes.clearCalls()
        send.clicked()
        compare(fakes.argumentsOf("confessional.send"), ["  Pokoj vám.  "])
        // Refused: the text stays. Accepted: the field empties.
        compare(field.text, "  Pokoj vám.  ")
        confessional.sent()
        compare(field.text, "")

        field.forceActiveFocus()
        field.text = "amen"
        fakes.clearCalls()
        keyClick(Qt.Key_Return)
        compare(fakes.argumentsOf("confessional.send"), ["amen"])
    }

    function test_busyDisablesRequests() {
        const chat = chatPage({ rooms: rooms, joined: true, messages: talk, busy: true })
        for (const name of ["confessionalRooms", "confessionalJoin", "confessionalLeave", "confessionalMessage",
                            "confessionalSend"])
            compare(item(chat.page, name).enabled, false, name)
        const history = item(chat.page, "confessionalHistory")
        tryCompare(history, "count", 2)
        compare(allNamed(history.contentItem, "chatReport")[0].enabled, false)
    }
}
