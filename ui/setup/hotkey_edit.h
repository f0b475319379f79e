#pragma once

#include <QKeySequenceEdit>

#include "setup/hotkey_mapping.h"

// The key control of the shortcuts panel: records one key combination and
// keeps it in the stored form. A key without a stored form is refused (the
// previous value stays). Plain Tab and Shift+Tab move the focus, plain
// Escape and Enter go on to the dialog, plain Backspace and Delete clear.
class CHotkeyEdit : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit CHotkeyEdit(QWidget* parent = nullptr);

    // {0, 0} when empty.
    StoredHotkey Value() const { return m_value; }
    // Shows the pair; one that cannot be shown leaves the control empty.
    void SetValue(StoredHotkey hotkey);

signals:
    // The user recorded a combination that cannot be stored.
    void refused();
    // The user recorded or cleared a combination.
    void valueChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void OnSequenceChanged(const QKeySequence& sequence);

    StoredHotkey m_value;
    bool m_bSetting = false;
};
