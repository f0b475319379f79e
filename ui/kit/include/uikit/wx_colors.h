/*
 * Converts colours given as 0x00BBGGRR values into QColor and names the fixed colours the kit
 * paints with. Each function builds and returns a new opaque QColor on every call, and there is no
 * shared state.
 */
#pragma once

#include <QColor>
#include <cstdint>

// Colours given as 0x00BBGGRR values (blue in the high byte), as some
// window descriptions state them.
inline QColor WxColorRef(std::uint32_t bgr) {
    // The low byte becomes red, the next green and the third blue, while the top byte is masked
    // away. For example, 0x00FF8040 gives red 64, green 128 and blue 255.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The colours the kit itself uses.
namespace WxColor {
// Several of these colours hold equal values, such as this one, ButtonBackground,
// ListItemSelectedText and LinkBackground. Each is a separate function, so changing one leaves the
// others as they are.
inline QColor DialogBackground() {
    return QColor(248, 248, 248);
}
inline QColor DialogFrame() {
    return QColor(120, 122, 127);
}
inline QColor ButtonBackground() {
    return QColor(248, 248, 248);
}
inline QColor BadgeMarked() {
    return QColor(55, 135, 207);
}
inline QColor ListItem() {
    return QColor(227, 234, 242);
}
inline QColor ListItemSelectedText() {
    return QColor(248, 248, 248);
}
inline QColor PopupBackground() {
    return QColor(166, 166, 166);
}
inline QColor EditBackground() {
    return QColor(247, 248, 250);
}
inline QColor EditText() {
    return QColor(119, 119, 119);
}
inline QColor EditBrush() {
    return QColor(252, 252, 252);
}
inline QColor EditBottomLine() {
    return QColor(187, 187, 187);
}
inline QColor Placeholder() {
    return QColor(153, 153, 153);
}
inline QColor ChosenText() {
    return QColor(80, 80, 80);
}
inline QColor MenuBackground() {
    return QColor(245, 246, 247);
}
inline QColor MenuHighlight() {
    return QColor(38, 127, 207);
}
inline QColor MenuText() {
    return QColor(80, 80, 80);
}
inline QColor MenuInactiveText() {
    return QColor(153, 153, 153);
}
inline QColor MenuInactiveLine() {
    return QColor(187, 187, 187);
}
inline QColor TipBackground() {
    return QColor(255, 255, 225);
}
inline QColor TipFrame() {
    return QColor(118, 118, 118);
}
inline QColor LinkBackground() {
    return QColor(248, 248, 248);
}
inline QColor LinkText() {
    return QColor(92, 94, 95);
}
}  // namespace WxColor
