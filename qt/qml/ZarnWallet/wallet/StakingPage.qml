import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZarnWallet

// The staking chapter's body inside the wallet page: how far activation is,
// the user's deposits, a new deposit or a withdrawal, and the review of the
// one prepared. Staking opens at a fixed height of the main network; until
// the network and the wallet have reached it, the chapter only says how far
// away that is. The wallet core checks amounts and terms and prepares the
// transactions; its answers arrive on the page's status line.
ColumnLayout {
    id: staking

    // Read through here: a context property is looked up anew on every read.
    readonly property QtObject core: nativeWallet

    // A staking deposit or withdrawal is the pending payment.
    required property bool hasStakingReview

    // Blocks until the network's top block reaches the activation height;
    // -1 while the network height is not known.
    readonly property real blocksLeft: staking.core.networkBlocks < 1
                                       ? -1 : Math.max(0, staking.core.stakingHeight - (staking.core.networkBlocks - 1))
    readonly property bool atTip: blocksLeft === 0 && staking.core.scannedBlocks >= staking.core.networkBlocks
    readonly property bool paymentPending: (staking.core.review.id || "") !== ""
    readonly property bool canPrepare: staking.core.stakingReady && atTip && !staking.core.busy && !paymentPending
    readonly property var review: staking.core.review
    readonly property bool committed: review.committed === true
    // The kind of the last payment reviewed, kept past the moment it leaves,
    // and the id of a deposit that has just left: shown beside the form,
    // whose amount is cleared so that it is not sent twice.
    property string lastReviewKind: ""
    property string lastTransfer: ""
    property string depositSent: ""

    Component.onCompleted: lastTransfer = staking.core.transferId

    Connections {
        target: nativeWallet

        function onChanged() {
            const kind = staking.core.review.kind || ""
            if (kind !== "") {
                staking.lastReviewKind = kind
                staking.depositSent = ""
            }
            const id = staking.core.transferId
            if (staking.core.open && id !== "" && id !== staking.lastTransfer && kind === ""
                    && staking.lastReviewKind === "stake") {
                amount.clear()
                staking.depositSent = id
            }
            if (!staking.core.open)
                staking.depositSent = ""
            if (kind === "") {
                staking.lastReviewKind = ""
                staking.lastTransfer = id
            }
        }
    }

    component Note: Text {
        Layout.fillWidth: true
        color: "#564538"
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }

    function stateText() {
        if (blocksLeft < 0)
            return qsTr("Výška hlavní sítě zatím není dostupná.")
        if (blocksLeft > 0)
            return qsTr("Do aktivace zbývá bloků %1.").arg(blocksLeft)
        if (!atTip)
            return qsTr("Počkej na dosynchronizování peněženky.")
        if (staking.core.stakingReady)
            return qsTr("Staking je aktivní.")
        return qsTr("Načti vklady a ověř dostupnost stakingu.")
    }

    spacing: 10

    Note {
        objectName: "stakingActivation"
        text: qsTr("Aktivace stakingu od bloku %1").arg(staking.core.stakingHeight)
    }

    Note {
        objectName: "stakingState"
        text: staking.stateText()
    }

    BookButton {
        Layout.fillWidth: true
        enabled: staking.atTip && !staking.core.busy
        text: qsTr("Načíst moje vklady")
        onClicked: staking.core.loadStakes()
    }

    Note {
        visible: staking.paymentPending && !staking.hasStakingReview
        text: qsTr("Nejprve dokonči rozpracovanou platbu v kapitole Odeslat.")
    }

    ColumnLayout {
        objectName: "stakingDeposits"
        Layout.fillWidth: true
        visible: staking.core.stakingReady && !staking.paymentPending
        spacing: 10

        Note {
            font.bold: true
            text: qsTr("Nový vklad")
        }

        BookField {
            id: amount

            objectName: "stakeAmount"
            Layout.fillWidth: true
            placeholderText: qsTr("Částka v ZARN")
            Accessible.name: placeholderText
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextChanged: {
                if (text !== "")
                    staking.depositSent = ""
            }
        }

        ComboBox {
            id: term

            objectName: "stakeTerm"
            Layout.fillWidth: true
            model: [10, 30, 90, 180, 365]
            currentIndex: 1
            // The texts follow the language without a new model, which
            // would throw the chosen term away.
            displayText: qsTr("Doba vkladu · %1 dní").arg(currentValue)
            Accessible.name: qsTr("Doba vkladu")
            delegate: ItemDelegate {
                required property int modelData
                required property int index

                width: term.width
                text: qsTr("Doba vkladu · %1 dní").arg(modelData)
                highlighted: term.highlightedIndex === index
            }
        }

        BookButton {
            Layout.fillWidth: true
            enabled: staking.canPrepare
            text: qsTr("Zkontrolovat vklad")
            onClicked: staking.core.prepareStake(amount.text, term.currentValue)
        }

        Note {
            objectName: "stakeSent"
            visible: staking.depositSent !== ""
            font.bold: true
            wrapMode: Text.WrapAnywhere
            text: qsTr("Vklad odeslán. Mezi vklady se objeví po potvrzení v bloku.\nID transakce %1")
                  .arg(staking.depositSent)
        }

        Note {
            font.bold: true
            text: qsTr("Moje vklady")
        }

        Note {
            visible: staking.core.stakes.length === 0
            text: qsTr("Zatím nemáš žádný vklad.")
        }

        Repeater {
            model: staking.core.stakes

            ColumnLayout {
                id: stake

                required property var modelData
                readonly property bool withdrawn: (modelData.withdrawal || "") !== ""

                Layout.fillWidth: true
                spacing: 4

                Note {
                    text: qsTr("%1 ZARN · %2 dní").arg(modelData.amount).arg(modelData.days)
                }

                Note {
                    wrapMode: Text.WrapAnywhere
                    font.pixelSize: 12
                    text: modelData.id
                }

                Note {
                    visible: stake.withdrawn
                    text: qsTr("Vybráno")
                }

                BookButton {
                    Layout.fillWidth: true
                    visible: !stake.withdrawn
                    enabled: staking.canPrepare
                    text: qsTr("Zkontrolovat výběr")
                    onClicked: staking.core.prepareWithdrawal(stake.modelData.id, stake.modelData.output)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "stakingReview"
        Layout.fillWidth: true
        visible: staking.hasStakingReview
        spacing: 10

        Note {
            text: staking.review.kind === "stake"
                  ? qsTr("Vklad · %1 ZARN na %2 dní").arg(staking.review.amount || "").arg(staking.review.days || 0)
                  : qsTr("Výběr vkladu · jistina %1 ZARN").arg(staking.review.amount || "")
        }

        Note {
            text: qsTr("Síťový poplatek · %1 ZARN").arg(staking.review.fee || "")
        }

        Note {
            visible: staking.review.kind === "unstake"
            text: qsTr("Při výběru před koncem sjednané doby se odměna nevyplatí.")
        }

        BookButton {
            Layout.fillWidth: true
            enabled: !staking.core.busy && (staking.atTip || staking.committed)
            text: staking.committed ? qsTr("Zopakovat předání transakce") : qsTr("Potvrdit a odeslat")
            onClicked: staking.core.send()
        }

        BookButton {
            Layout.fillWidth: true
            enabled: !staking.core.busy && !staking.committed
            text: qsTr("Zrušit")
            onClicked: staking.core.cancelReview()
        }
    }
}
