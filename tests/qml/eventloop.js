.pragma library

// Lets the event loop run until it is idle, for the checks that something
// did not happen: what the pages defer goes through Qt.callLater, whose calls
// run together on a later turn, so a call queued now runs after every one
// queued before it, and a second one queued from it a whole turn later.
// `testCase` is the TestCase that waits.
function settle(testCase) {
    let done = false
    Qt.callLater(() => Qt.callLater(() => {
        done = true
    }))
    testCase.tryVerify(() => done, 5000, "the event loop settles")
}
