import QtQuick
import QtQuick.Templates as T
import QtTest
import ZarnWallet
import "eventloop.js" as EventLoop

// The post-quantum protection dialogs on their own, against the fakes: the
// badge, the reminder, the setup wizard and the amount-visibility panel.
TestCase {
    id: base

    name: "Protection"
    width: 800
    height: 900
    visible: true
    when: windowShown

    readonly property string walletA: "ZARNaddressA"
    readonly property string walletB: "ZARNaddressB"

    Component {
        id: badgeComponent

        PostQuantumBadge {
            width: 400
        }
    }

    Component {
        id: reminderComponent

        PostQuantumProtection {
            eligible: false
            reminderEnabled: true
        }
    }

    Component {
        id: wizardComponent

        PostQuantumSetup {
            controller: pqSetup
        }
    }

    Component {
        id: panelComponent

        PostQuantumVisibility {
            width: 500
            walletAddress: ""
            preferenceStore: preferences
        }
    }

    SignalSpy {
        id: dismissSpy

        signalName: "dismissReminder"
    }

    SignalSpy {
        id: setupSpy

        signalName: "setupRequested"
    }

    function init() {
        failOnWarning(/\.qml|TypeError|ReferenceError|binding loop/i)
        fakes.reset()
    }

    function findIn(root, name) {
        if (!root)
            return null
        if (root.objectName === name)
            return root
        const children = root.children !== undefined ? root.children : []
        for (let i = 0; i < children.length; ++i) {
            const found = findIn(children[i], name)
            if (found)
                return found
        }
        if (root.contentItem && root.contentItem !== root) {
            const found = findIn(root.contentItem, name)
            if (found)
                return found
        }
        return null
    }

    function part(root, name) {
        const found = findIn(root.contentItem ? root.contentItem : root, name)
        verify(found, name + " exists")
        return found
    }

    function textsOf(item) {
        let texts = []
        if (item.visible === false)
            return texts
        if (item.text !== undefined && typeof item.text === "string" && item.text !== "")
            texts.push(item.text)
        for (let i = 0; i < item.children.length; ++i)
            texts = texts.concat(textsOf(item.children[i]))
        return texts
    }

    // ---- badge ----

    function test_badgeBackupLine_data() {
        return [
            { tag: "no session", state: -1, line: "" },
            { tag: "none", state: 0, line: "Záloha zatím neověřena" },
            { tag: "saved", state: 1, line: "Záloha uložena · čeká na ověření" },
            { tag: "verified", state: 2, line: "Záloha ověřena" },
            { tag: "unverifiable", state: 3, line: "Stav zálohy nelze ověřit" }
        ]
    }

    function test_badgeBackupLine(data) {
        fakes.set("pqSetup", "backupState", data.state)
        const badge = createTemporaryObject(badgeComponent, base)
        const line = findIn(badge, "pqBackupStatus")
        const label = "Postkvantová ochrana neaktivní nebo neověřená"
        const detail = "Barevný štít se objeví až po ověření potvrzených prostředků na postkvantovém klíči."
        compare(line.visible, data.line !== "")
        if (data.line !== "")
            compare(line.text, data.line)
        compare(badge.Accessible.name,
                label + ". " + (data.line !== "" ? data.line + ". " : "") + detail)
        // Nothing provides confirmed funds: always the inactive form.
        compare(badge.confirmed, false)
        compare(String(findIn(badge, "pqProtectionShield").source), "qrc:/pq-brand/pq-shield-inactive.png")
        compare(badge.color, "#ededed")
        compare(badge.border.color, "#8a8a8a")
        compare(findIn(badge, "pqBadgeDetail").text, detail)
    }

    function test_badgeFollowsTheController() {
        fakes.set("pqSetup", "backupState", 0)
        const badge = createTemporaryObject(badgeComponent, base)
        const line = findIn(badge, "pqBackupStatus")
        compare(line.text, "Záloha zatím neověřena")
        fakes.set("pqSetup", "backupState", 2)
        compare(line.text, "Záloha ověřena")
        fakes.set("pqSetup", "backupState", -1)
        compare(line.visible, false)
    }

    function test_shieldsAreLoaded() {
        const badge = createTemporaryObject(badgeComponent, base)
        const shield = findIn(badge, "pqProtectionShield")
        tryCompare(shield, "status", Image.Ready)
        compare(shield.mipmap, false)
        compare(shield.fillMode, Image.PreserveAspectFit)
        const probe = createTemporaryQmlObject(
            "import QtQuick; Image { source: 'qrc:/pq-brand/pq-shield-confirmed.png' }", base)
        tryCompare(probe, "status", Image.Ready)
        compare(probe.implicitWidth, 256)
        compare(probe.implicitHeight, 256)
    }

    // ---- reminder ----

    function makeReminder(properties) {
        const reminder = createTemporaryObject(reminderComponent, base, properties)
        dismissSpy.target = reminder
        dismissSpy.clear()
        setupSpy.target = reminder
        setupSpy.clear()
        return reminder
    }

    function test_automaticNoticeOnlyWithoutBackup_data() {
        return [
            { tag: "no backup", state: 0, shown: true },
            { tag: "no session", state: -1, shown: false },
            { tag: "saved", state: 1, shown: false },
            { tag: "verified", state: 2, shown: false },
            { tag: "unverifiable", state: 3, shown: false }
        ]
    }

    function test_automaticNoticeOnlyWithoutBackup(data) {
        const reminder = makeReminder({ backupState: data.state, setupAvailable: true, setupUnlocked: true })
        EventLoop.settle(base)
        compare(reminder.visible, false, "not before the wallet is eligible")
        reminder.eligible = true
        EventLoop.settle(base)
        compare(reminder.visible, data.shown)
        compare(reminder.automaticNotice, data.shown)
        if (!data.shown)
            return
        compare(part(reminder, "closeProtection").text, "Teď ne")
        verify(part(reminder, "pqPostponeHint").visible)
    }

    // Right after an unlock the reader may already type a payment: the
    // notice does not take the keys from the field, it comes with the next
    // turn of a chapter.
    function test_automaticNoticeWaitsWhileTyping() {
        const reminder = makeReminder({ backupState: 0, typing: true, setupAvailable: true, setupUnlocked: true })
        reminder.eligible = true
        EventLoop.settle(base)
        compare(reminder.visible, false, "not over the field typed in")
        reminder.typing = false
        EventLoop.settle(base)
        compare(reminder.visible, false, "not between two fields either")
        reminder.chapterTurned()
        tryCompare(reminder, "visible", true)
        verify(reminder.automaticNotice)
        reminder.close()
        reminder.chapterTurned()
        EventLoop.settle(base)
        compare(reminder.visible, false, "once")
    }

    function test_reminderOffOrSeenMeansNoNotice() {
        const off = makeReminder({ backupState: 0, reminderEnabled: false, eligible: true })
        EventLoop.settle(base)
        compare(off.visible, false)

        // A manual opening beforehand also counts as the one showing.
        const manual = makeReminder({ backupState: 0 })
        manual.openFromSettings()
        tryCompare(manual, "opened", true)
        manual.close()
        tryCompare(manual, "visible", false)
        manual.eligible = true
        EventLoop.settle(base)
        compare(manual.visible, false)
        compare(dismissSpy.count, 0)
    }

    function test_declineTurnsTheReminderOff_data() {
        return [
            { tag: "not now", how: "button", dismissed: true },
            { tag: "escape", how: "escape", dismissed: true },
            { tag: "wallet closed", how: "ineligible", dismissed: false },
            { tag: "backup appeared", how: "backup", dismissed: false },
            { tag: "wizard chosen", how: "wizard", dismissed: false }
        ]
    }

    function test_declineTurnsTheReminderOff(data) {
        const reminder = makeReminder({ backupState: 0, eligible: true, setupAvailable: true, setupUnlocked: true })
        tryCompare(reminder, "opened", true)
        if (data.how === "button")
            mouseClick(part(reminder, "closeProtection"))
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "ineligible")
            reminder.eligible = false
        else if (data.how === "backup")
            reminder.backupState = 1
        else {
            mouseClick(part(reminder, "openPqBackupWizard"))
            compare(setupSpy.count, 1)
            // The window closes the notice before it opens the wizard.
            reminder.close()
        }
        tryCompare(reminder, "visible", false)
        compare(dismissSpy.count, data.dismissed ? 1 : 0)
        compare(setupSpy.count, data.how === "wizard" ? 1 : 0)
        compare(reminder.automaticNotice, false)

        // At most once per run, also when the wallet comes back.
        reminder.eligible = false
        reminder.backupState = 0
        reminder.eligible = true
        EventLoop.settle(base)
        compare(reminder.visible, false)
    }

    function test_manualNotice() {
        const reminder = makeReminder({ backupState: 0, setupAvailable: true, setupUnlocked: true })
        reminder.openFromSettings()
        tryCompare(reminder, "opened", true)
        compare(part(reminder, "closeProtection").text, "Zavřít")
        compare(part(reminder, "pqPostponeHint").visible, false)
        verify(part(reminder, "pqProtectionBadge").visible)
        verify(reminder.height > 100, "the notice shows its content")
        mouseClick(part(reminder, "closeProtection"))
        tryCompare(reminder, "visible", false)
        compare(dismissSpy.count, 0)
    }

    function test_wizardButton_data() {
        return [
            { tag: "no backup", state: 0, text: "Připravit nebo ověřit zálohu" },
            { tag: "no session", state: -1, text: "Připravit nebo ověřit zálohu" },
            { tag: "unverifiable", state: 3, text: "Připravit nebo ověřit zálohu" },
            { tag: "saved", state: 1, text: "Dokončit ověření uložené zálohy" },
            { tag: "verified", state: 2, text: "Znovu ověřit existující zálohu" }
        ]
    }

    function test_wizardButton(data) {
        const reminder = makeReminder({ backupState: data.state, setupAvailable: true, setupUnlocked: true })
        reminder.openFromSettings()
        tryCompare(reminder, "opened", true)
        const button = part(reminder, "openPqBackupWizard")
        compare(button.text, data.text)
        compare(button.Accessible.name, data.text)
        verify(button.enabled)
        compare(part(reminder, "pqSetupHint").visible, false)
    }

    function test_setupHint_data() {
        return [
            { tag: "locked", available: true, unlocked: false, button: true,
              hint: "Pro přípravu zálohy odemkni peněženku." },
            { tag: "unsupported", available: false, unlocked: true, button: false,
              hint: "Toto sestavení nepodporuje přípravu postkvantové zálohy." }
        ]
    }

    function test_setupHint(data) {
        const reminder = makeReminder({ setupAvailable: data.available, setupUnlocked: data.unlocked })
        reminder.openFromSettings()
        tryCompare(reminder, "opened", true)
        const button = part(reminder, "openPqBackupWizard")
        compare(button.visible, data.button)
        compare(button.enabled, data.unlocked)
        compare(part(reminder, "pqSetupHint").visible, true)
        compare(part(reminder, "pqSetupHint").text, data.hint)
    }

    // ---- wizard ----

    function openWizard(state) {
        fakes.set("pqSetup", "unlocked", true)
        fakes.set("pqSetup", "backupState", state)
        const wizard = createTemporaryObject(wizardComponent, base)
        wizard.open()
        tryCompare(wizard, "opened", true)
        verify(fakes.calls().indexOf("pqSetup.reset") >= 0, "opening starts from reset")
        return wizard
    }

    function visibleNames(wizard) {
        const names = ["pqCreate", "pqUseExisting", "pqRecoveryCode", "pqCodeRecorded", "pqChooseSave",
                       "pqChooseRestore", "pqVerifyCode", "pqVerify", "pqVerifiedState", "pqRestoredOwner",
                       "pqSetupError"]
        return names.filter(name => part(wizard, name).visible)
    }

    function test_wizardStartPage_data() {
        return [
            { tag: "no backup", state: 0, owner: "", stage: 0, shown: ["pqCreate", "pqUseExisting"],
              intro: "Vytvoř samostatný klíč pro budoucí platby. K jeho obnovení budeš potřebovat šifrovaný soubor a zvlášť uložený obnovovací kód." },
            { tag: "unverifiable", state: 3, owner: "", stage: 0, shown: [],
              intro: "Uložený stav zálohy nelze bezpečně načíst. Nevytvářej nový klíč." },
            { tag: "verified", state: 2, owner: "c".repeat(64), stage: 0, shown: ["pqUseExisting", "pqRestoredOwner"],
              intro: "Tato peněženka už má ověřenou zálohu. Můžeš znovu zkontrolovat soubor a kód." },
            { tag: "saved, not verified", state: 1, owner: "", stage: 2, shown: ["pqChooseRestore", "pqVerifyCode", "pqVerify"],
              intro: "" }
        ]
    }

    function test_wizardStartPage(data) {
        fakes.set("pqSetup", "owner", data.owner)
        const wizard = openWizard(data.state)
        compare(pqSetup.stage, data.stage)
        compare(visibleNames(wizard), data.shown)
        compare(part(wizard, "pqIntro").visible, data.intro !== "")
        if (data.intro !== "")
            compare(part(wizard, "pqIntro").text, data.intro)
        if (data.owner !== "")
            compare(part(wizard, "pqRestoredOwner").text, "Identifikátor obnoveného klíče\n" + data.owner)
        verify(part(wizard, "pqWizardClose").visible)
    }

    function test_createAndSave() {
        const wizard = openWizard(0)
        mouseClick(part(wizard, "pqCreate"))
        compare(pqSetup.stage, 1)
        const code = part(wizard, "pqRecoveryCode")
        compare(code.text, pqSetup.recoveryCode)
        compare(code.textFormat, TextEdit.PlainText)
        const recorded = part(wizard, "pqCodeRecorded")
        const save = part(wizard, "pqChooseSave")
        compare(save.enabled, false)
        mouseClick(recorded)
        compare(recorded.checked, true)
        compare(save.enabled, true)

        // The dialog's result counts only while the controller waits for it.
        wizard.completePicker(1, "file:///tmp/early.zarnpq")
        verify(fakes.calls().indexOf("pqSetup.save") < 0)

        // A cancelled dialog keeps the code and the box.
        verify(pqSetup.beginPicker())
        wizard.completePicker(1, "")
        compare(pqSetup.waitingForPicker, false)
        verify(fakes.calls().indexOf("pqSetup.save") < 0)
        compare(code.text, pqSetup.recoveryCode)
        compare(recorded.checked, true)

        // A refused save keeps everything and shows why.
        fakes.set("pqSetup", "saveResult", false)
        verify(pqSetup.beginPicker())
        wizard.completePicker(1, "file:///tmp/taken.zarnpq")
        compare(pqSetup.stage, 1)
        compare(recorded.checked, true)
        compare(part(wizard, "pqSetupError").text,
                "Soubor se nepodařilo bezpečně uložit. Vyber nové prázdné umístění.")

        fakes.set("pqSetup", "saveResult", true)
        verify(pqSetup.beginPicker())
        wizard.completePicker(1, "file:///tmp/new.zarnpq")
        compare(fakes.argumentsOf("pqSetup.save")[0], "file:///tmp/new.zarnpq")
        compare(pqSetup.stage, 2)
        // Verification starts with no file chosen and the box unchecked.
        compare(recorded.checked, false)
        compare(String(wizard.selectedBackup), "")
        compare(part(wizard, "pqChooseRestore").text, "Vybrat záložní soubor")
        compare(part(wizard, "pqSetupError").visible, false)
    }

    function inOverlay(test) {
        const walk = item => {
            if (test(item))
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = walk(item.children[i])
                if (found)
                    return found
            }
            return null
        }
        return walk(base.T.Overlay.overlay)
    }

    // The save dialog opens in the folder of the proposed file with its
    // name, in the language of the program, with room for its filter; a
    // folder the list highlights does not become the name; the wizard then
    // says where the file went.
    function test_saveDialogProposesAndTells() {
        // A folder that holds folders: the list highlights one of them.
        const proposal = Qt.resolvedUrl("../zarn-pq-zaloha.zarnpq")
        fakes.set("pqSetup", "proposedBackup", proposal)
        const wizard = openWizard(0)
        mouseClick(part(wizard, "pqCreate"))
        mouseClick(part(wizard, "pqCodeRecorded"))
        mouseClick(part(wizard, "pqChooseSave"))
        tryVerify(() => inOverlay(item => item.objectName === "fileNameTextField" && item.visible), 5000,
                  "the dialog's name field")
        const field = inOverlay(item => item.objectName === "fileNameTextField")
        tryCompare(field, "text", "zarn-pq-zaloha.zarnpq")
        // The reader moves through the list: a folder is highlighted, and
        // later another, after the name was put back once (as when the
        // listing comes in late and the list highlights its first folder).
        const list = inOverlay(item => item.objectName === "fileDialogListView")
        tryVerify(() => list.count > 1, 5000, "the folder is listed")
        list.currentIndex = 1
        EventLoop.settle(base)
        compare(field.text, "zarn-pq-zaloha.zarnpq", "no folder's name takes its place")
        list.currentIndex = 0
        EventLoop.settle(base)
        compare(field.text, "zarn-pq-zaloha.zarnpq", "nor a folder highlighted later")
        verify(inOverlay(item => item.text === "Název souboru" && item.visible), "the name's label")
        verify(inOverlay(item => item.text === "Filtr" && item.visible), "the filter's label")
        const filter = inOverlay(item => item.currentText === "Postkvantová záloha ZARN (*.zarnpq)")
        verify(filter, "the filter")
        verify(filter.width >= filter.implicitWidth, "the filter has room: " + filter.width + " of "
               + filter.implicitWidth)

        const accept = inOverlay(item => item.text === "Uložit" && item.visible && item.enabled
                                 && item.clicked !== undefined && item !== part(wizard, "pqChooseSave"))
        verify(accept, "the dialog's save button")
        mouseClick(accept)
        tryVerify(() => fakes.calls().indexOf("pqSetup.save") >= 0, 5000, "saved")
        // Qt's own dialog hands a typed name over as a bare path.
        compare(String(fakes.argumentsOf("pqSetup.save")[0]).replace(/^file:\/\//, ""),
                String(proposal).replace(/^file:\/\//, ""))
        const told = part(wizard, "pqSavedFile")
        verify(told.visible)
        compare(told.text, "Záloha je uložená v souboru " + pqSetup.savedFile)
        verify(pqSetup.savedFile.endsWith("/zarn-pq-zaloha.zarnpq"), pqSetup.savedFile)
    }

    function test_saveButtonAsksForThePicker() {
        const wizard = openWizard(0)
        mouseClick(part(wizard, "pqCreate"))
        mouseClick(part(wizard, "pqCodeRecorded"))
        mouseClick(part(wizard, "pqChooseSave"))
        compare(pqSetup.waitingForPicker, true)
        wizard.close()
        tryCompare(wizard, "visible", false)
        compare(pqSetup.waitingForPicker, false)
        compare(pqSetup.stage, 0)
    }

    function test_verify() {
        const wizard = openWizard(1)
        compare(pqSetup.stage, 2)
        const field = part(wizard, "pqVerifyCode")
        const button = part(wizard, "pqVerify")
        compare(field.echoMode, TextInput.Password)
        compare(field.maximumLength, 150)
        compare(button.enabled, false)

        verify(pqSetup.beginPicker())
        wizard.completePicker(2, "file:///tmp/a.zarnpq")
        compare(String(wizard.selectedBackup), "file:///tmp/a.zarnpq")
        compare(part(wizard, "pqChooseRestore").text, "Vybrat jiný soubor")
        // Cancelling a second choice keeps the first.
        verify(pqSetup.beginPicker())
        wizard.completePicker(2, "")
        compare(String(wizard.selectedBackup), "file:///tmp/a.zarnpq")
        compare(button.enabled, false)

        // Enter does nothing while the button is disabled.
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        verify(fakes.calls().indexOf("pqSetup.restore") < 0)

        fakes.set("pqSetup", "restoreResult", false)
        field.text = "wrong"
        keyClick(Qt.Key_Return)
        compare(fakes.argumentsOf("pqSetup.restore"), ["file:///tmp/a.zarnpq", "wrong"])
        compare(pqSetup.stage, 2)
        compare(field.text, "wrong")
        compare(part(wizard, "pqSetupError").text, "Obnova se nezdařila. Zkontroluj soubor, kód a vybranou peněženku.")

        fakes.set("pqSetup", "restoreResult", true)
        field.text = "right"
        mouseClick(button)
        compare(pqSetup.stage, 3)
        compare(field.text, "")
        compare(String(wizard.selectedBackup), "")
        compare(visibleNames(wizard), ["pqVerifiedState", "pqRestoredOwner"])
    }

    function test_errorTexts_data() {
        return [
            { tag: "create", code: "create", text: "Vytvoření klíče se nezdařilo." },
            { tag: "save", code: "save", text: "Soubor se nepodařilo bezpečně uložit. Vyber nové prázdné umístění." },
            { tag: "persist", code: "persist", text: "Ověření se nepodařilo uložit do této peněženky." },
            { tag: "saved-persist", code: "saved-persist",
              text: "Soubor je uložený, ale místní stav se nepodařilo zapsat. Nezakládej další klíč; ověř právě uloženou zálohu." },
            { tag: "restore", code: "restore", text: "Obnova se nezdařila. Zkontroluj soubor, kód a vybranou peněženku." },
            { tag: "unknown", code: "other", text: "" }
        ]
    }

    function test_errorTexts(data) {
        const wizard = openWizard(0)
        fakes.set("pqSetup", "error", data.code)
        const line = part(wizard, "pqSetupError")
        verify(line.visible)
        compare(line.text, data.text)
        compare(line.color, "#812d21")
    }

    function test_savedPersistShowsVerification() {
        const wizard = openWizard(0)
        mouseClick(part(wizard, "pqCreate"))
        mouseClick(part(wizard, "pqCodeRecorded"))
        fakes.set("pqSetup", "saveResult", false)
        fakes.set("pqSetup", "saveError", "saved-persist")
        verify(pqSetup.beginPicker())
        wizard.completePicker(1, "file:///tmp/new.zarnpq")
        compare(pqSetup.stage, 2)
        compare(visibleNames(wizard), ["pqChooseRestore", "pqVerifyCode", "pqVerify", "pqSetupError"])
    }

    function test_lockWhileDialogIsOpen() {
        const wizard = openWizard(1)
        verify(pqSetup.beginPicker())
        part(wizard, "pqVerifyCode").text = "typed"
        fakes.set("pqSetup", "unlocked", false)
        compare(wizard.visible, true, "the wizard waits for its dialog")
        compare(wizard.contentItem.visible, false)
        compare(part(wizard, "pqVerifyCode").text, "")
        // The dialog returns while locked: held back until unlocked.
        wizard.completePicker(2, "file:///tmp/a.zarnpq")
        compare(wizard.pickerReturned, true)
        compare(pqSetup.waitingForPicker, true)
        fakes.set("pqSetup", "unlocked", true)
        compare(wizard.pickerReturned, false)
        compare(pqSetup.waitingForPicker, false)
        compare(String(wizard.selectedBackup), "file:///tmp/a.zarnpq")
        verify(wizard.contentItem.visible)
    }

    function test_lockWithoutDialogCloses() {
        const wizard = openWizard(0)
        mouseClick(part(wizard, "pqCreate"))
        fakes.set("pqSetup", "unlocked", false)
        tryCompare(wizard, "visible", false)
    }

    function test_resetWithPendingResultCloses() {
        const wizard = openWizard(1)
        verify(pqSetup.beginPicker())
        fakes.set("pqSetup", "unlocked", false)
        wizard.completePicker(2, "file:///tmp/a.zarnpq")
        // Another wallet: the controller starts over before the result is used.
        fakes.set("pqSetup", "stage", 0)
        fakes.set("pqSetup", "unlocked", true)
        tryCompare(wizard, "visible", false)
    }

    function test_reopeningStartsClean() {
        const wizard = openWizard(1)
        verify(pqSetup.beginPicker())
        wizard.completePicker(2, "file:///tmp/a.zarnpq")
        part(wizard, "pqVerifyCode").text = "typed"
        keyClick(Qt.Key_Escape)
        tryCompare(wizard, "visible", false)
        fakes.clearCalls()
        wizard.open()
        tryCompare(wizard, "opened", true)
        compare(fakes.calls().filter(call => call === "pqSetup.reset").length, 1)
        compare(String(wizard.selectedBackup), "")
        compare(part(wizard, "pqVerifyCode").text, "")
        compare(part(wizard, "pqChooseRestore").text, "Vybrat záložní soubor")
    }

    // ---- amount-visibility panel ----

    function test_panelWithoutWallet() {
        const panel = createTemporaryObject(panelComponent, base)
        const privateChoice = findIn(panel, "pqVisibilityPrivate")
        const publicChoice = findIn(panel, "pqVisibilityPublic")
        compare(privateChoice.enabled, false)
        compare(publicChoice.enabled, false)
        compare(privateChoice.checked, false)
        compare(publicChoice.checked, false)
        compare(findIn(panel, "pqVisibilityClear").visible, false)
        compare(findIn(panel, "pqVisibilityLocked").visible, true)
    }

    function test_panelChoices_data() {
        return [
            { tag: "private", click: "pqVisibilityPrivate", stored: "private" },
            { tag: "public", click: "pqVisibilityPublic", stored: "public" }
        ]
    }

    function test_panelChoices(data) {
        const panel = createTemporaryObject(panelComponent, base, { walletAddress: walletA })
        compare(findIn(panel, "pqVisibilityLocked").visible, false)
        mouseClick(findIn(panel, data.click))
        compare(fakes.argumentsOf("preferences.writeAmountVisibility"), [walletA, data.stored])
        compare(panel.savedChoice, data.stored)
        compare(preferences.readAmountVisibility(walletA), data.stored)
        verify(findIn(panel, data.click).checked)
        verify(findIn(panel, "pqVisibilityClear").visible)

        // Per wallet: another wallet shows its own (empty) choice.
        panel.walletAddress = walletB
        compare(panel.savedChoice, "")
        compare(findIn(panel, data.click).checked, false)
        panel.walletAddress = walletA
        verify(findIn(panel, data.click).checked)

        // Deciding later removes the choice and the button.
        mouseClick(findIn(panel, "pqVisibilityClear"))
        compare(panel.savedChoice, "")
        compare(findIn(panel, data.click).checked, false)
        compare(findIn(panel, "pqVisibilityClear").visible, false)
    }

    function test_panelFailedWrite() {
        const panel = createTemporaryObject(panelComponent, base, { walletAddress: walletA })
        fakes.set("preferences", "amountVisibilityFails", true)
        const privateChoice = findIn(panel, "pqVisibilityPrivate")
        mouseClick(privateChoice)
        // What shows is what the store holds, not what was clicked.
        compare(privateChoice.checked, false)
        compare(panel.saveFailed, true)
        compare(findIn(panel, "pqVisibilityFailed").visible, true)
        compare(findIn(panel, "pqVisibilityFailed").text, "Volbu se nepodařilo uložit.")
        fakes.set("preferences", "amountVisibilityFails", false)
        mouseClick(privateChoice)
        compare(findIn(panel, "pqVisibilityFailed").visible, false)
        verify(privateChoice.checked)

        fakes.set("preferences", "amountVisibilityFails", true)
        mouseClick(findIn(panel, "pqVisibilityPublic"))
        verify(panel.saveFailed)
        verify(privateChoice.checked)
        // A change of wallet clears the failure.
        panel.walletAddress = walletB
        compare(panel.saveFailed, false)
    }

    // The store's own signal makes every panel read again.
    function test_panelFollowsTheStore() {
        const panel = createTemporaryObject(panelComponent, base, { walletAddress: walletA })
        preferences.writeAmountVisibility(walletA, "public")
        compare(panel.savedChoice, "public")
        verify(findIn(panel, "pqVisibilityPublic").checked)
    }
}
