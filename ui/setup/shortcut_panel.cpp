/*
 * Builds the shortcuts page: a heading, three rows of label and hotkey edit, and a note area below
 * that stays hidden until needed. Load fills the edits from the stored record, using each id's
 * default where the stored pair is incomplete. SetCanGrabGlobalKeys enables or disables the edits
 * and, when disabled, fills the note with the commands to bind instead. While grabbing is off,
 * m_bCanGrab keeps refusals and value changes from touching that note. Edits are kept by index id
 * - 1.
 */
#include "setup/shortcut_panel.h"

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "settings/user_setting.h"
#include "setup/hotkey_edit.h"
#include "uikit/wx_static.h"

namespace {

constexpr QRect kNoteRect(20, 132, 292, 92);

// A pair counts only with both modifiers and key non-zero; e.g. modifiers 0 with a key set gives
// DefaultHotkey(id) instead.
StoredHotkey Complete(std::uint16_t mods, std::uint16_t key, int id) {
    return mods != 0 && key != 0 ? StoredHotkey{mods, key} : DefaultHotkey(id);
}

}  // namespace

CSetupShortcutPanel::CSetupShortcutPanel(QWidget* parent) : CSetupPanel(parent) {
    AddHeading(QString::fromUtf8(wexo::lpWxShortcuts), QRect(12, 22, 120, 14));
    const char* labels[3] = {wexo::lpWxOpenWexo, wexo::lpWxQuickAdd, wexo::lpWxSync};
    const int labelTops[3] = {46, 74, 102};
    const int editTops[3] = {42, 71, 100};
    // Rows run open, quick add, sync, so m_pEdits[0..2] line up with ids 1..3 that Edit maps back
    // by subtracting one.
    for (int i = 0; i < 3; ++i) {
        const QString label = QString::fromUtf8(labels[i]);
        AddLabel(label, QRect(28, labelTops[i], 114, 14));
        auto* edit = new CHotkeyEdit(this);
        QFont font = edit->font();
        font.setPixelSize(14);
        font.setWeight(QFont::Medium);
        edit->setFont(font);
        edit->setGeometry(146, editTops[i], 150, 25);
        edit->setAccessibleName(label);
        // A hotkey the edit refuses puts the refusal text in the note.
        connect(edit, &CHotkeyEdit::refused, this, &CSetupShortcutPanel::ShowRefused);
        connect(edit, &CHotkeyEdit::valueChanged, this, [this] {
            // A new value hides a refusal note, but never the note explaining that keys cannot be
            // grabbed.
            if (m_bCanGrab) m_pNote->hide();
        });
        m_pEdits[i] = edit;
    }
    m_pNote = MakeStatic(this, QString(), 12, 400, TextColor());
    m_pNote->setGeometry(kNoteRect);
    m_pNote->hide();
    Load();
}

CHotkeyEdit* CSetupShortcutPanel::Edit(int id) const {
    // Ids outside 1..3 give null, and Value then returns an empty pair.
    return id >= 1 && id <= 3 ? m_pEdits[id - 1] : nullptr;
}

StoredHotkey CSetupShortcutPanel::Value(int id) const {
    const CHotkeyEdit* edit = Edit(id);
    return edit ? edit->Value() : StoredHotkey{};
}

void CSetupShortcutPanel::Load() {
    UserSetting record;
    if (!LoadUserSetting(record)) return;
    Edit(kOpenId)->SetValue(Complete(record.wOpenMods, record.wOpenKey, kOpenId));
    Edit(kQuickAddId)->SetValue(Complete(record.wQuickAddMods, record.wQuickAddKey, kQuickAddId));
    Edit(kSyncId)->SetValue(Complete(record.wSyncMods, record.wSyncKey, kSyncId));
}

void CSetupShortcutPanel::SetCanGrabGlobalKeys(bool can) {
    m_bCanGrab = can;
    for (CHotkeyEdit* edit : m_pEdits) edit->setEnabled(can);
    if (can) {
        m_pNote->hide();
        return;
    }
    // Each line pairs a command's label with the command line the desktop's own shortcut settings
    // can run instead.
    const QString text = QString::fromUtf8(wexo::lpWxHotkeyUnavailable) + QLatin1Char('\n') +
                         QString::fromUtf8(wexo::lpWxOpenWexo) + QStringLiteral(": wexo --show\n") +
                         QString::fromUtf8(wexo::lpWxQuickAdd) +
                         QStringLiteral(": wexo --quick-add\n") +
                         QString::fromUtf8(wexo::lpWxSync) + QStringLiteral(": wexo --sync");
    // Wrapped to the note area's 292-pixel width before it is set.
    m_pNote->SetText(WrapText(text, StaticFont(*m_pNote), kNoteRect.width()));
    // The accessible name is the same text on one line, each newline turned into a space.
    m_pNote->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    m_pNote->show();
}

void CSetupShortcutPanel::ShowRefused() {
    // While grabbing is unavailable the note keeps explaining that and is not replaced by a
    // refusal.
    if (!m_bCanGrab) return;
    m_pNote->SetText(WrapText(QString::fromUtf8(wexo::lpWxHotkeyRefused), StaticFont(*m_pNote),
                              kNoteRect.width()));
    m_pNote->setAccessibleName(QString::fromUtf8(wexo::lpWxHotkeyRefused));
    m_pNote->show();
}
