#pragma once

#include <QObject>
#include <QString>
#include <atomic>

#include "domain/undo.h"

namespace wexo {

// The main window's undo: every change of the user's made during one turn
// of the event loop becomes one entry of the journal, sealed on the next
// turn, and is announced for the status line.
class UndoKeeper : public QObject {
    Q_OBJECT
public:
    explicit UndoKeeper(TaskStore& store, QObject* parent = nullptr);
    // Keeps a change still being recorded. The store must still be there.
    ~UndoKeeper() override;

    // Takes back the newest change; the status line's text about it.
    QString Undo();

    // The note "Moved 'Pay rent' to Trash — Undo" as the text before the
    // link and the link's own word.
    static void SplitNote(const QString& note, QString& text, QString& link);

signals:
    // A change was kept; the note for the status line.
    void recorded(const QString& note);

private:
    void Seal();

    UndoJournal m_journal;
    std::atomic<bool> m_bSealQueued{false};
};

}  // namespace wexo
