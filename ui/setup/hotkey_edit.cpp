/*
 * Turns a key sequence editor into a field for a single hotkey combination held as a StoredHotkey.
 * A key press is converted straight to the stored form. A key that converts is taken through
 * SetValue with valueChanged; one that does not is refused with refused. The clear button is
 * caught through keySequenceChanged. m_bSetting marks sequence changes made by SetValue itself, so
 * they are not mistaken for a clear.
 */
#include "setup/hotkey_edit.h"

#include <QKeyEvent>

namespace {

// Plain means no modifier but the keypad flag, so keypad Enter counts as plain Enter.
bool IsPlain(const QKeyEvent* event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == 0;
}

}  // namespace

CHotkeyEdit::CHotkeyEdit(QWidget* parent) : QKeySequenceEdit(parent) {
    setClearButtonEnabled(true);
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, &CHotkeyEdit::OnSequenceChanged);
}

void CHotkeyEdit::SetValue(StoredHotkey hotkey) {
    const std::optional<QKeyCombination> keys = KeysFromStoredHotkey(hotkey);
    m_bSetting = true;
    setKeySequence(keys ? QKeySequence(*keys) : QKeySequence());
    m_bSetting = false;
    // A pair that cannot be converted leaves both the display and the value empty, keeping the two
    // in step.
    m_value = keys ? hotkey : StoredHotkey{};
}

bool CHotkeyEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab is caught here in event(), before the editor's key handling would record it;
        // Shift+Tab arrives as Backtab, so Shift is allowed on that one.
        const bool forward = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
        const bool backward = key->key() == Qt::Key_Backtab &&
                              (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        if (forward || backward) {
            focusNextPrevChild(forward);
            return true;
        }
    }
    return QKeySequenceEdit::event(event);
}

void CHotkeyEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (IsPlain(event)) {
        switch (key) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Ignoring the key passes it to the parent, so the dialog can accept or close.
                event->ignore();
                return;
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
                // clear() empties the sequence, and OnSequenceChanged then resets the value and
                // emits valueChanged.
                clear();
                return;
            default:
                break;
        }
    }
    // Every other key is accepted so it never reaches the dialog, even when it is refused below.
    event->accept();
    switch (key) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_unknown:
            // A lone modifier is not yet a combination, so recording waits for the key pressed
            // with it.
            return;
        default:
            break;
    }
    // One combination is the whole value: it is taken at once, not after
    // the pause the sequence editor waits for further chords.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                              Qt::MetaModifier | Qt::KeypadModifier);
    // Other modifier bits are dropped; Ctrl+Shift+F5 arrives as Control and Shift with F5.
    const std::optional<StoredHotkey> stored =
        StoredHotkeyFromKeys(QKeyCombination(mods, Qt::Key(key)));
    if (!stored) {
        emit refused();
        return;
    }
    SetValue(*stored);
    emit valueChanged();
}

void CHotkeyEdit::keyReleaseEvent(QKeyEvent* event) {
    // Releases are accepted here and never reach the base editor's release handling.
    event->accept();
}

void CHotkeyEdit::OnSequenceChanged(const QKeySequence& sequence) {
    // Only the clear button changes the sequence behind our back.
    if (m_bSetting || !sequence.isEmpty()) return;
    // The empty value is {0, 0}.
    m_value = StoredHotkey{};
    emit valueChanged();
}
