/*
 * Builds the gallery dialog: a list of pages on the left, a one-pixel separator, and a stack of
 * page widgets that fills the rest. The nav rows, m_pageNames and the stack are filled in the same
 * order, so one index names the same page in all three. Selecting a row switches the stack through
 * curSelChanged, and ShowPage maps a page name to that index.
 */
#include "gallery_window.h"

#include <QStackedWidget>

#include "gallery_pages.h"
#include "page_popups.h"
#include "uikit/stack_layout.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_pictures.h"
#include "uikit/wx_static.h"

GalleryWindow::GalleryWindow(QWidget* parent) : CWxDialog(parent) {
    SetTitle(QStringLiteral("Wexo control kit"), 18, 500);
    SetEndOnClose(true);
    setWindowIcon(WxProgramIcon());
    resize(1120, 720);

    m_pNav = new CWxListBox(this);
    m_pNav->SetItemHeight(26);
    m_pNav->resize(170, 200);
    struct PageInfo {
        const char* pszName;
        const char* pszTitle;
        const char* pszIcon;
    };
    // This order must match the addWidget calls below, because ShowPage and the nav signal use the
    // row index as the stack index.
    const PageInfo pages[] = {
        {"overview", "Main window", "box-today"},  {"buttons", "Buttons", "box-inbox"},
        {"inputs", "Inputs and text", "box-next"}, {"popups", "Lists and pop-ups", "box-scheduled"},
        {"pictures", "Pictures", "box-someday"},
    };
    m_pPages = new QStackedWidget(this);
    for (const PageInfo& page : pages) {
        m_pNav->AddItem(QString::fromLatin1(page.pszIcon), QString::fromLatin1(page.pszTitle));
        m_pageNames << QString::fromLatin1(page.pszName);
    }
    m_pPages->addWidget(CreateOverviewPage());
    m_pPages->addWidget(CreateButtonsPage());
    m_pPages->addWidget(CreateInputsPage());
    // Kept in m_pPopups so that Popups() can reach the page that opens pop-ups by name.
    m_pPopups = new PopupsPage;
    m_pPages->addWidget(m_pPopups);
    m_pPages->addWidget(CreatePicturesPage());
    m_pNav->SetCurSel(0);
    connect(m_pNav, &CWxListBox::curSelChanged, m_pPages, &QStackedWidget::setCurrentIndex);

    auto* separator = new CWxStatic(this);
    separator->SetFillColor(QColor(210, 214, 219));
    separator->resize(1, 10);

    auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, this);
    // The top margin leaves room for the title bar, and the last window, the page stack, takes the
    // remaining width.
    layout->SetMargins(1, CWxTitleBar::kHeight, 1, 1);
    layout->SetLastFills(true);
    layout->AddWindow(m_pNav, 0, 0, 0, 0, CWxStackLayout::FromLeft);
    layout->AddWindow(separator, 0, 0, 0, 0, CWxStackLayout::FromLeft);
    layout->AddWindow(m_pPages, 0, 0, 0, 0, CWxStackLayout::FromLeft);
    layout->Run();
}

bool GalleryWindow::ShowPage(const QString& name) {
    const int index = int(m_pageNames.indexOf(name));
    // An unknown name returns false and changes nothing.
    if (index < 0) return false;
    m_pNav->SetCurSel(index);
    m_pPages->setCurrentIndex(index);
    // A page may mark one child with the object name focusedEdit; that child gets focus once its
    // page is shown.
    if (auto* focused =
            m_pPages->currentWidget()->findChild<QWidget*>(QStringLiteral("focusedEdit")))
        focused->setFocus(Qt::MouseFocusReason);
    return true;
}

void GalleryWindow::resizeEvent(QResizeEvent* event) {
    CWxDialog::resizeEvent(event);
}
