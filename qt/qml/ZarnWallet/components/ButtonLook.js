.pragma library

// The colours of the book's buttons, shared by BookButton and FrameButton so
// that the two look alike. The first style that applies wins: disabled,
// primary, cover, selected, normal.

function look(enabled, primary, coverAction, selected) {
    return !enabled ? "disabled" : primary ? "primary" : coverAction ? "cover" : selected ? "selected" : "normal"
}

function fill(look, pressed, hovered) {
    switch (look) {
    case "disabled":
        return "#e8ddc5"
    case "primary":
        return pressed ? "#4b1c17" : hovered ? "#743026" : "#62251e"
    case "cover":
        return hovered ? "#6a2d1d" : "#401a14"
    case "selected":
        return "#decca5"
    default:
        return hovered ? "#eddfbf" : "#f8efd9"
    }
}

function ink(look) {
    return look === "disabled" ? "#6d5d52" : look === "primary" || look === "cover" ? "#fff5dc" : "#471e1b"
}

// With coverAction the style is always disabled, primary or cover.
function edge(visualFocus, coverAction) {
    return visualFocus ? "#955619" : coverAction ? "#b19358" : "#cdbb97"
}
