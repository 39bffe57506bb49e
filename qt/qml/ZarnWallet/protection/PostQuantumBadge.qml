import QtQuick
import QtQuick.Layouts

// The strip that tells how far the post-quantum protection of the open
// wallet has come; its content is still to come.
Rectangle {
    id: badge

    objectName: "pqProtectionBadge"
    Layout.fillWidth: true
    color: "transparent"
}
