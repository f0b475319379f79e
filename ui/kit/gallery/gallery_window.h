#pragma once

#include <QStringList>

#include "uikit/wx_dialog.h"

class QStackedWidget;
class CWxListBox;
class PopupsPage;

// The gallery's main window: a kit dialog with every title bar button, a
// page list on the left and the pages on the right.
class GalleryWindow : public CWxDialog {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    QStringList PageNames() const { return m_pageNames; }
    bool ShowPage(const QString& name);
    PopupsPage* Popups() const { return m_pPopups; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CWxListBox* m_pNav;
    QStackedWidget* m_pPages;
    PopupsPage* m_pPopups;
    QStringList m_pageNames;
};
