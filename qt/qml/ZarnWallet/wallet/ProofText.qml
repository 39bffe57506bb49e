import QtQuick

// A paragraph that a screen reader reads as it stands.
Paragraph {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
