/*
 * Runs the search bar over the schedule list page. The field's signals drive Search, EnterResults
 * and Close. An event filter on the list view takes Escape and Up while results show. The first
 * non-empty search stores the shown box and the current task, so an empty field or Close can bring
 * them back. Each search is timed. A slow one makes the next wait on the single-shot pause timer,
 * which restarts on every letter, until the typing stops.
 */
#include "search/search_mode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include "search/search_field.h"
#include "uimodel/box_board.h"
#include "uimodel/task_list_model.h"
#include "view/left_panel.h"
#include "view/multi_list_view.h"
#include "view/schedule_list.h"

namespace wexo {

SearchMode::SearchMode(BoxBoard& board, CScheduleListDlg& page, CLeftPanelDlg& panel,
                       QObject* parent)
    : QObject(parent), m_board(board), m_page(page), m_panel(panel) {
    // The field is parented to the page and stays hidden until Open.
    m_pField = new CSearchField(&page);
    m_pField->hide();
    page.SetSearchBar(m_pField);
    connect(m_pField, &CSearchField::searchEdited, this, &SearchMode::Search);
    connect(m_pField, &CSearchField::resultsRequested, this, &SearchMode::EnterResults);
    connect(m_pField, &CSearchField::closeRequested, this, &SearchMode::Close);
    page.View().installEventFilter(this);
    m_pause.setSingleShot(true);
    m_pause.setInterval(150);
    connect(&m_pause, &QTimer::timeout, this, &SearchMode::RunPending);
}

void SearchMode::SetPacing(int slowMs, int pauseMs) {
    m_nSlowMs = slowMs;
    m_pause.setInterval(pauseMs);
}

bool SearchMode::IsOpen() const {
    // This tests visibility relative to the page, so it stays true while the page itself is
    // hidden.
    return m_pField->isVisibleTo(&m_page);
}

bool SearchMode::Owns(const QObject* object) const {
    return object == m_pField;
}

void SearchMode::Retranslate() {
    m_pField->Retranslate();
}

void SearchMode::Open() {
    if (!IsOpen()) {
        m_pField->show();
        m_page.update();
        // The board is prepared only on a real opening, not when focus just comes back to the
        // field.
        m_board.PrepareSearch();
    }
    m_pField->setFocus(Qt::ShortcutFocusReason);
    m_pField->selectAll();
}

void SearchMode::Close() {
    // This is read before Dismiss resets it.
    const bool results = m_bResults;
    Dismiss();
    if (results) {
        ShowBox(m_before);
        if (m_beforeKey) m_page.View().SetCurrentKey(*m_beforeKey);
    }
    m_page.View().setFocus(Qt::OtherFocusReason);
}

void SearchMode::Dismiss() {
    m_pause.stop();
    // The flags are cleared before clear() below. The textChanged that clear() causes then reaches
    // RunSearch with empty text and no results, so it restores nothing.
    m_bSlow = false;
    m_bResults = false;
    if (!IsOpen()) return;
    m_pField->clear();
    m_pField->hide();
    m_page.update();
}

void SearchMode::Search(const QString& text) {
    // Empty text is never delayed. Each letter restarts the timer, so only a pause in typing runs
    // the search.
    if (m_bSlow && !text.trimmed().isEmpty()) {
        m_sPending = text;
        m_pause.start();
        return;
    }
    RunSearch(text);
}

void SearchMode::RunPending() {
    m_pause.stop();
    RunSearch(m_sPending);
}

void SearchMode::RunSearch(const QString& text) {
    // Stopping the timer keeps an older pending text from running after this search.
    m_pause.stop();
    m_bSlow = false;
    // A row open for editing is saved before the rows change under it.
    if (m_page.View().HasOpenEditor()) m_page.View().CloseEditor();
    if (text.trimmed().isEmpty()) {
        if (m_bResults) {
            m_bResults = false;
            ShowBox(m_before);
            if (m_beforeKey) m_page.View().SetCurrentKey(*m_beforeKey);
        }
        return;
    }
    // Only the first search of a run stores what was shown. Later searches replace one result set
    // with another.
    if (!m_bResults) {
        m_before = m_board.ShownBox();
        m_beforeKey = m_page.View().CurrentKey();
        m_bResults = true;
        m_panel.MarkNoBox();
    }
    m_page.ShowSearch(text);
    QElapsedTimer took;
    took.start();
    m_board.ShowFound(text.toStdString());
    // With the default 50 ms, a search of 80 ms makes the next letter wait for the pause.
    m_bSlow = took.elapsed() > m_nSlowMs;
}

void SearchMode::ShowBox(Box box) {
    m_page.SetBox(box);
    m_panel.MarkBox(box);
    m_board.Show(box, m_page.CurrentGroupBy(box));
}

void SearchMode::EnterResults() {
    // A waiting search runs first, so the results entered match the field's text.
    if (m_pause.isActive()) RunPending();
    CMultiListView& view = m_page.View();
    if (view.IsEmpty()) return;
    view.setFocus(Qt::OtherFocusReason);
    if (!view.CurrentIndex().isValid()) {
        // With no current row, a Home press selects the first result the way the view itself does.
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &home);
    }
}

bool SearchMode::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_bResults || watched != &m_page.View())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    CMultiListView& view = m_page.View();
    // Modified keys are left to the view.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return false;
    // With an editor open, Escape stays with the editor.
    if (key->key() == Qt::Key_Escape && !view.HasOpenEditor()) {
        Close();
        return true;
    }
    if (key->key() == Qt::Key_Up && !view.HasOpenEditor()) {
        // From the first result back to the field.
        const QModelIndex current = view.CurrentIndex();
        // The first row under the first group, or no current row at all.
        if (!current.isValid() || (current.row() == 0 && current.parent().row() == 0)) {
            view.ClearCurrent();
            m_pField->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

}  // namespace wexo
