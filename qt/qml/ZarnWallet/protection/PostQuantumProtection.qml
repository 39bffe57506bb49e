import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The post-quantum protection notice. It opens by itself at most once per
// run, for an open, unlocked wallet without a backup while the reminder is
// on; the settings chapter opens it by hand at any time. Declining the
// automatic notice asks the window to turn the reminder off.
Popup {
    id: root

    required property bool eligible
    required property bool reminderEnabled
    property bool shownThisSession: false
    property bool automaticNotice: false
    property bool setupAvailable: false
    property bool setupUnlocked: false
    property int backupState: 0
    // The reader is typing into a field of the page: a modal notice now
    // would take the keys typed next. The automatic notice waits for the
    // next turn of a chapter.
    property bool typing: false
    property bool waitsForTurn: false

    signal dismissReminder
    signal setupRequested

    function showIfEligible() {
        if (!eligible || !reminderEnabled || shownThisSession || backupState !== 0)
            return
        if (typing) {
            waitsForTurn = true
            return
        }
        shownThisSession = true
        automaticNotice = true
        open()
    }

    function openFromSettings() {
        shownThisSession = true
        automaticNotice = false
        open()
    }

    function chapterTurned() {
        if (!waitsForTurn)
            return
        waitsForTurn = false
        requestShow()
    }

    // Deferred to the next turn of the event loop; repeated requests before
    // it run once, against the properties as they are then.
    function requestShow() {
        Qt.callLater(showIfEligible)
    }

    objectName: "postQuantumProtection"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 444) - 24)
    height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, (parent ? parent.height : 624) - 24)
    padding: 18

    background: Rectangle {
        color: "#fff8e9"
        border.color: "#83694b"
        radius: 8
    }

    onEligibleChanged: {
        if (eligible)
            requestShow()
        else if (visible)
            close()
    }
    onBackupStateChanged: {
        if (automaticNotice && backupState !== 0) {
            automaticNotice = false
            close()
        } else if (backupState === 0) {
            requestShow()
        }
    }
    onClosed: {
        if (automaticNotice && eligible && reminderEnabled && backupState === 0)
            dismissReminder()
        automaticNotice = false
    }
    Component.onCompleted: requestShow()

    // The content exists while the notice shows: most runs never show it,
    // and the first frame of the window does not need it.
    contentItem: Loader {
        active: root.visible
        sourceComponent: Flickable {
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: column.implicitHeight
            implicitHeight: column.implicitHeight

            ColumnLayout {
                id: column

                width: root.availableWidth
                spacing: 10

                PostQuantumBadge {
                    Layout.fillWidth: true
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Postkvantová ochrana")
                    font.bold: true
                    font.pixelSize: 20
                    color: "#30221b"
                    wrapMode: Text.WordWrap
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Postkvantové převody ZARN jsou ve vývoji. V této verzi ještě nelze přesunout mince na postkvantovou adresu.")
                    color: "#49392f"
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "pqPostponeHint"
                    Layout.fillWidth: true
                    visible: root.automaticNotice
                    text: qsTr("Pokud nabídku odložíš, znovu ji otevřeš v Nastavení.")
                    color: "#49392f"
                    wrapMode: Text.WordWrap
                }
                BookButton {
                    objectName: "openPqBackupWizard"
                    Layout.fillWidth: true
                    visible: root.setupAvailable
                    enabled: root.setupUnlocked
                    text: root.backupState === 2 ? qsTr("Znovu ověřit existující zálohu")
                                                 : root.backupState === 1 ? qsTr("Dokončit ověření uložené zálohy")
                                                                          : qsTr("Připravit nebo ověřit zálohu")
                    Accessible.name: text
                    onClicked: {
                        root.automaticNotice = false
                        root.setupRequested()
                    }
                }
                Text {
                    objectName: "pqSetupHint"
                    Layout.fillWidth: true
                    visible: !root.setupAvailable || !root.setupUnlocked
                    text: root.setupAvailable ? qsTr("Pro přípravu zálohy odemkni peněženku.")
                                              : qsTr("Toto sestavení nepodporuje přípravu postkvantové zálohy.")
                    color: "#49392f"
                    wrapMode: Text.WordWrap
                }
                BookButton {
                    objectName: "closeProtection"
                    Layout.fillWidth: true
                    text: root.automaticNotice ? qsTr("Teď ne") : qsTr("Zavřít")
                    Accessible.name: text
                    onClicked: root.close()
                }
            }
        }
    }
}
