import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Chapter 11, the ad preferences; the switches take effect once the ad
// campaigns are in place.
ColumnLayout {
    id: root

    Switch {
        objectName: "receiveZarnAds"
        Layout.maximumWidth: root.width
        enabled: false
        text: qsTr("Přijímat reklamy")
    }
    Switch {
        objectName: "showZarnAdsWhileLocked"
        Layout.maximumWidth: root.width
        enabled: false
        text: qsTr("Zobrazovat i při zamčené peněžence")
    }
}
