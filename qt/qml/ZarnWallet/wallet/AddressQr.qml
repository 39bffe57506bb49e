import QtQuick
import QtQuick.Layouts

// An address as a QR code, drawn by the device services; shown only for a
// non-empty address, at most 232 pixels square. A tap asks for the enlarged
// view.
Image {
    id: qr

    required property string address

    signal tapped

    visible: address !== ""
    Layout.alignment: Qt.AlignHCenter
    Layout.preferredWidth: parent ? Math.min(parent.width, 232) : 232
    Layout.preferredHeight: Layout.preferredWidth
    // The modules stay sharp: no smoothing, and no cached image of another
    // address.
    fillMode: Image.PreserveAspectFit
    smooth: false
    cache: false
    source: visible ? mobile.qrImage(address) : ""
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTranslate("NativePage", "QR kód adresy")
    Accessible.description: address

    TapHandler {
        onTapped: qr.tapped()
    }
}
