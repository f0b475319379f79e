/*
 * Groups store changes into undo journal entries and turns them into status-line texts. The
 * journal's onRecording hook queues one Seal per event-loop turn, with m_bSealQueued stopping
 * duplicates. Seal emits recorded only when the journal actually sealed something.
 */
#include "undo_keeper.h"

#include <QMetaObject>

#include "lang/language_table.h"
#include "planning/text_format.h"

namespace wexo {

UndoKeeper::UndoKeeper(TaskStore& store, QObject* parent) : QObject(parent), m_journal(store) {
    m_journal.onRecording = [this] {
        if (m_bSealQueued) return;
        m_bSealQueued = true;
        QMetaObject::invokeMethod(this, &UndoKeeper::Seal, Qt::QueuedConnection);
    };
}

UndoKeeper::~UndoKeeper() {
    m_journal.Seal();
}

void UndoKeeper::Seal() {
    m_bSealQueued = false;
    UndoSummary summary;
    if (!m_journal.Seal(&summary)) return;
    emit recorded(QString::fromStdString(FormatText(lpWxUndoNote, {summary.Text()})));
}

QString UndoKeeper::Undo() {
    m_bSealQueued = false;
    UndoSummary undone;
    const WxResult r = m_journal.Undo(undone);
    // WX_ERROR_NOT_FOUND means there is nothing to undo; any other failure gets the general
    // failure text.
    if (r == WX_ERROR_NOT_FOUND) return QString::fromUtf8(lpWxUndoNothing);
    if (r != WX_OK) return QString::fromUtf8(lpWxUndoFailed);
    return QString::fromStdString(FormatText(lpWxUndone, {undone.Text()}));
}

void UndoKeeper::SplitNote(const QString& note, QString& text, QString& link) {
    link = QString::fromUtf8(lpWxUndoLink);
    // If the link word is empty or does not end the note, the whole note becomes the text and link
    // is cleared.
    if (!link.isEmpty() && note.endsWith(link)) {
        text = note.left(note.size() - link.size());
    } else {
        text = note;
        link.clear();
    }
}

}  // namespace wexo
