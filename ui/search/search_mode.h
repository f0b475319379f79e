#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "planning/boxes.h"
#include "store/task_store.h"

namespace wexo {

class BoxBoard;
class CLeftPanelDlg;
class CScheduleListDlg;
class CSearchField;

// Search over every box in the main window. Ctrl+F shows the field in the
// list page's top band; what is typed is searched at once and the results
// take the place of the shown box, grouped by box, while the left panel
// marks no box. The results are the usual rows: Enter opens one in place,
// Space completes it, Delete trashes it, and edits refresh them. Down (or
// Enter) moves from the field into the results, Up from the first result
// back; Escape, from the field or the results, ends the search and shows
// the box shown before it. An empty field shows that box too.
//
// A search runs at every letter typed. Only when the last one took longer
// than a typed letter may wait (a short word found in nearly every task of a
// large store) does the next one wait until the typing pauses.
class SearchMode : public QObject {
    Q_OBJECT
public:
    SearchMode(BoxBoard& board, CScheduleListDlg& page, CLeftPanelDlg& panel,
               QObject* parent = nullptr);

    // Shows the field (or brings the focus back to it), its text selected.
    void Open();
    // Empties and hides the field; the box shown before comes back, its
    // task selected before the search selected again, and the focus goes to
    // its list.
    void Close();
    // Another box was chosen: the field is emptied and hidden, nothing more.
    void Dismiss();

    bool IsOpen() const;
    bool ShowsResults() const { return m_bResults; }
    CSearchField& Field() const { return *m_pField; }
    // Whether an object is part of the search (its keys are its own).
    bool Owns(const QObject* object) const;
    void Retranslate();
    // Searches slower than this make the next one wait for a pause in the
    // typing of `pauseMs`.
    void SetPacing(int slowMs, int pauseMs);
    bool SearchPending() const { return m_pause.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search(const QString& text);
    void RunSearch(const QString& text);
    void RunPending();
    void EnterResults();
    void ShowBox(Box box);

    BoxBoard& m_board;
    CScheduleListDlg& m_page;
    CLeftPanelDlg& m_panel;
    CSearchField* m_pField = nullptr;
    bool m_bResults = false;
    Box m_before = Box::Today;
    std::optional<TaskKey> m_beforeKey;
    QTimer m_pause;
    QString m_sPending;
    bool m_bSlow = false;
    int m_nSlowMs = 50;
};

}  // namespace wexo
