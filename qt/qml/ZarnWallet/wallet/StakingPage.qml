import QtQuick
import QtQuick.Layouts

// The staking chapter's body inside the wallet page. Staking opens at a fixed
// height of the main network; the deposits themselves are still to come.
ColumnLayout {
    id: staking

    required property bool hasStakingReview

    Text {
        objectName: "stakingActivation"
        Layout.fillWidth: true
        text: qsTr("Aktivace stakingu od bloku %1").arg(nativeWallet.stakingHeight)
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: "#564538"
    }
}
