#pragma once

#include <QString>

#include "uikit/wx_edit.h"

namespace wexo {

// The search field above the task list: the placeholder and accessible name
// from the language table, a frame, and the keys that leave it. What it
// reports as typed is never the placeholder.
class CSearchField : public CWxEdit {
    Q_OBJECT
public:
    explicit CSearchField(QWidget* parent = nullptr);

    // The text searched for: empty while the placeholder shows.
    QString SearchText() const;
    void Retranslate();

signals:
    // The text searched for changed (typed, pasted, deleted, cleared).
    void searchEdited(const QString& text);
    // Down or Enter: on into the results.
    void resultsRequested();
    // Escape: the search is over.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_sReported;
};

}  // namespace wexo
