#include "setup/hotkey_edit.h"

#include <QKeyEvent>

namespace {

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
    m_value = keys ? hotkey : StoredHotkey{};
}

bool CHotkeyEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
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
    if (IsPlain(event)) {
        switch (event->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->ignore();
                return;
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
                clear();
                return;
            default:
                break;
        }
    }
    QKeySequenceEdit::keyPressEvent(event);
}

void CHotkeyEdit::OnSequenceChanged(const QKeySequence& sequence) {
    if (m_bSetting) return;
    if (sequence.isEmpty()) {
        m_value = StoredHotkey{};
        emit valueChanged();
        return;
    }
    const std::optional<StoredHotkey> stored = StoredHotkeyFromKeys(sequence[0]);
    if (!stored) {
        SetValue(m_value);
        emit refused();
        return;
    }
    SetValue(*stored);
    emit valueChanged();
}
