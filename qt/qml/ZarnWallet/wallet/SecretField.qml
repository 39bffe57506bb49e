import QtQuick
import QtQuick.Layouts
import ZarnWallet

// A field for a password or recovery words: echoed as dots, not selectable
// with the mouse, and hidden from the input method's prediction and memory.
BookField {
    Layout.fillWidth: true
    echoMode: TextInput.Password
    maximumLength: 256
    selectByMouse: false
    inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
    Accessible.name: placeholderText
}
