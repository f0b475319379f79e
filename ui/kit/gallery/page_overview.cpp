// A main window put together from kit parts only: the left panel with the
// box buttons and the box list, the list page with its group-by chooser,
// the empty-box picture and the toolbar, and the bottom strip with the
// sync button. Every part is placed by stack layouts.
#include <QPainter>

#include "gallery_pages.h"
#include "uikit/stack_layout.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_pictures.h"
#include "uikit/wx_static.h"
#include "uikit/wx_title_bar.h"

namespace {

// Left column of the frame. It holds two headed groups of selectable box buttons with badges, a
// list of four more boxes, and two buttons placed from the bottom. One vertical stack layout
// places all of them, and paintEvent draws them over a list-item colour fill.
class LeftPanel : public QWidget {
public:
    LeftPanel() {
        resize(178, 400);
        auto* collect = Heading(QStringLiteral("COLLECT"));
        auto* inbox = BoxButton("box-button-inbox", QStringLiteral("Inbox"), 183);
        inbox->SetBadgeText(QStringLiteral("7"));
        auto* organize = Heading(QStringLiteral("ORGANIZE"));
        auto* today = BoxButton("box-button-today", QStringLiteral("Today"), 183);
        today->SetBadgeText(QStringLiteral("3"));
        // Today is the one button set marked; it also carries a badge of 3.
        today->SetMarked(true);
        // The box list is parented directly to the panel and sized 178 by 88, which holds its four
        // rows at item height 22 (4 * 22 = 88).
        auto* boxes = new CWxListBox(this);
        boxes->SetItemHeight(22);
        boxes->resize(178, 88);
        boxes->AddItem(QStringLiteral("box-next"), QStringLiteral("Next"));
        boxes->AddItem(QStringLiteral("box-scheduled"), QStringLiteral("Scheduled"));
        boxes->AddItem(QStringLiteral("box-someday"), QStringLiteral("Someday"));
        boxes->AddItem(QStringLiteral("box-waiting"), QStringLiteral("Waiting for"));
        auto* completed = BoxButton("box-button-completed", QStringLiteral("Completed"), 178);
        auto* trash = BoxButton("box-button-trash", QStringLiteral("Trash"), 178);

        // Each window goes to the top or the bottom according to its direction argument. Boxes is
        // added last, after every edge window, so it is the last window, the one SetLastFills
        // refers to.
        auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Vertical, this);
        layout->SetLastFills(true);
        layout->AddWindow(collect, 0, 5, 0, 4, CWxStackLayout::FromTop);
        layout->AddWindow(inbox, 0, 0, 0, 0, CWxStackLayout::FromTop, true);
        layout->AddWindow(organize, 0, 10, 0, 3, CWxStackLayout::FromTop);
        layout->AddWindow(today, 0, 0, 0, 0, CWxStackLayout::FromTop, true);
        layout->AddWindow(trash, 0, 0, 0, 5, CWxStackLayout::FromBottom, true);
        layout->AddWindow(completed, 0, 0, 0, 0, CWxStackLayout::FromBottom, true);
        layout->AddWindow(boxes, 0, 0, 0, 0, CWxStackLayout::FromTop, true);
    }

protected:
    // Fills the whole panel with the same colour every box button gets as its background.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), WxColor::ListItem()); }

private:
    // Builds a grey, bold, left-padded heading 178 wide, parented to the panel.
    CWxStatic* Heading(const QString& text) {
        auto* heading = new CWxStatic(this);
        heading->resize(178, 16);
        WxStaticStyle style;
        style.nHeight = 12;
        style.nWeight = 700;
        style.crText = QColor(136, 136, 136);
        style.nPadLeft = 8;
        heading->SetStyle(style);
        heading->SetText(text);
        return heading;
    }

    // Builds a 22-tall button parented to the panel from a 180 by 22 face picture. It is
    // selectable, has separate normal and selected text colours and a 38 px left text inset, and
    // registers as a drop target.
    CWxBitmapButton* BoxButton(const char* picture, const QString& text, int width) {
        auto* button = new CWxBitmapButton(this);
        button->SetFace(QString::fromLatin1(picture), 180, 22);
        button->resize(width, 22);
        button->setText(text);
        button->SetSelectable(true);
        button->SetTextColors(Qt::black, WxColor::ListItemSelectedText());
        button->SetTextInsets(38, 0, 0, 0);
        button->SetBackgroundColor(WxColor::ListItem());
        button->RegisterDropTarget();
        return button;
    }
};

// Right-hand page. It holds a "Group by:" static at the top right with a drop-down list attached,
// a centred empty-box static with a picture and text, and a bottom toolbar of picture buttons. The
// top and toolbar backgrounds and the toolbar captions are painted in paintEvent.
class ListPage : public QWidget {
public:
    ListPage() {
        resize(600, 400);
        m_pGroupBy = new CWxStatic(this);
        m_pGroupBy->resize(120, 16);
        WxStaticStyle style;
        style.nHeight = 12;
        style.crText = QColor(136, 136, 136);
        m_pGroupBy->SetStyle(style);
        m_pGroupBy->SetPrefix(QStringLiteral("Group by:"));
        // Six items of 22 each give the drop-down a height of 6 * 22 = 132. Items get an empty
        // first argument, unlike the box list, whose items name a picture.
        auto* list = CWxListBox::CreateDropDown(this);
        list->SetMode(CWxListBox::kModeGroupBy);
        list->resize(120, 6 * 22);
        for (const char* text :
             {"Default", "Context", "Project", "Start Time", "Deadline", "Priority"})
            list->AddItem(QString(), QString::fromLatin1(text));
        m_pGroupBy->AttachDropDown(list);
        // Index 5 selects "Priority", the last of the six; the selection is made after the list is
        // attached to the static.
        list->SetCurSel(5);

        m_pEmpty = new CWxStatic(this);
        m_pEmpty->resize(430, 140);
        WxStaticStyle emptyStyle;
        emptyStyle.nAlign = WxStaticStyle::Centered;
        emptyStyle.nHeight = 12;
        emptyStyle.crText = QColor(136, 136, 136);
        m_pEmpty->SetStyle(emptyStyle);
        m_pEmpty->SetPicture(QStringLiteral("empty-box"));
        m_pEmpty->SetText(
            QStringLiteral("Today is the default box each time you\ncome to the app. "
                           "Tasks starting or due\ntoday are shown here."));

        // Two horizontal layouts share the page. One, on a top band of 28, holds the group-by
        // static placed from the right; the other, on a bottom band of 50, holds the toolbar
        // buttons placed from the left.
        auto* top = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, this);
        top->SetBand(CWxStackLayout::Band::Top, 28);
        top->AddWindow(m_pGroupBy, 22, 0, 0, 0, CWxStackLayout::FromRight, true);

        auto* toolbar = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, this);
        toolbar->SetBand(CWxStackLayout::Band::Bottom, 50);
        // Each tool pairs a picture name with a frame index. Edit and Delete use frame 2 and the
        // others use -1, and those same two get grey captions in paintEvent.
        const struct {
            const char* pszPicture;
            int nFrame;
        } tools[] = {{"toolbar-new", -1},
                     {"toolbar-edit", 2},
                     {"toolbar-delete", 2},
                     {"toolbar-archive", -1},
                     {"toolbar-empty", -1}};
        // Counts the buttons so that the fourth and fifth, at i values 3 and 4, are the ones
        // hidden below.
        int i = 0;
        for (const auto& tool : tools) {
            auto* button = new CWxBitmapButton(this);
            button->SetFace(QString::fromLatin1(tool.pszPicture), 20, 20);
            button->SizeToFace();
            button->SetDrawText(false);
            button->SetBackgroundColor(QColor(233, 234, 234));
            button->SetFrameIndex(tool.nFrame);
            // Archive and Empty belong to other boxes: hidden and disabled,
            // they take no place.
            if (i++ >= 3) {
                button->hide();
                button->setEnabled(false);
            }
            toolbar->AddWindow(button, 32, 0, 0, 10, CWxStackLayout::FromLeft, true);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Keeps the empty-box static horizontally centred at y 90. At a width of 600 it moves to x
        // (600 - 430) / 2 = 85.
        m_pEmpty->move((width() - m_pEmpty->width()) / 2, 90);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(252, 252, 252));
        const QSize top = WxPictureSize(QStringLiteral("listpage-top"));
        // The top picture is stretched over the full width at its own height, starting one pixel
        // above the top edge.
        WxDrawStretched(painter, QStringLiteral("listpage-top"),
                        QRect(0, -1, width(), top.height()));
        // The toolbar background covers the bottom 50 px, the same height as the toolbar band set
        // in the constructor.
        const QRect bar(0, height() - 50, width(), 50);
        WxDrawStretched(painter, QStringLiteral("listpage-toolbar"), bar);
        QFont f = font();
        f.setPixelSize(12);
        painter.setFont(f);
        const struct {
            const char* pszText;
            int nX;
            bool bGrey;
        } captions[] = {{"New", 42, false}, {"Edit", 94, true}, {"Delete", 146, true}};
        for (const auto& c : captions) {
            painter.setPen(c.bGrey ? QColor(149, 153, 159) : QColor(70, 74, 77));
            // Each caption is centred in a 60 px box around its x; New at 42 spans 12 to 72. The
            // box starts 33 px into the bar and is 17 tall, so it ends at the bar's bottom edge
            // (33 + 17 = 50).
            painter.drawText(QRect(c.nX - 30, bar.top() + 33, 60, 17),
                             Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(c.pszText));
        }
    }

private:
    CWxStatic* m_pGroupBy;
    CWxStatic* m_pEmpty;
};

// Bottom status strip, 30 tall. A sync button with a face and an animation strip and a
// bottom-right aligned "last updated" static are both placed from the right on a bottom band of
// 24. They sit over a stretched background with a size grip painted in the corner.
class BottomStrip : public QWidget {
public:
    BottomStrip() {
        resize(800, 30);
        auto* sync = new CWxBitmapButton(this);
        sync->SetFace(QStringLiteral("sync"), 16, 17);
        sync->SetAnimation(QStringLiteral("sync-animation"), 16, 17, 200);
        sync->SizeToFace();
        sync->SetDrawText(false);
        sync->SetBackgroundColor(QColor());
        auto* status = new CWxStatic(this);
        status->resize(500, 17);
        WxStaticStyle style;
        style.nAlign = WxStaticStyle::BottomRight;
        style.nHeight = 12;
        style.nWeight = 500;
        style.crText = QColor(95, 99, 100);
        style.nPadBottom = 3;
        status->SetStyle(style);
        status->SetText(QStringLiteral("Last updated at 09:30 2024/05/12"));
        auto* bar = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, this);
        bar->SetBand(CWxStackLayout::Band::Bottom, 24);
        bar->AddWindow(sync, 12, 0, 30, 0, CWxStackLayout::FromRight, true);
        bar->AddWindow(status, 0, 0, 0, 0, CWxStackLayout::FromRight, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        WxDrawStretched(painter, QStringLiteral("statusbar-background"), rect());
        const QSize grip = WxPictureSize(QStringLiteral("size-grip"));
        // The grip sits 6 px in from the right and bottom edges, placed from the picture's own
        // size.
        WxDrawPicture(painter, QStringLiteral("size-grip"),
                      QPoint(width() - grip.width() - 6, height() - grip.height() - 6));
    }
};

// A framed window with a drawn title bar, as the main window looks.
class Frame : public QWidget {
public:
    // Each child is created parentless and then reparented to the frame before a layout takes it.
    Frame() {
        m_bar.SetText(QStringLiteral("Wexo - alice"));
        auto* left = new LeftPanel;
        left->setParent(this);
        auto* separator = new CWxStatic(this);
        separator->SetFillColor(QColor(204, 212, 222));
        separator->resize(1, 10);
        auto* page = new ListPage;
        page->setParent(this);
        auto* strip = new BottomStrip;
        strip->setParent(this);
        auto* main = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, this);
        // Margins keep the content inside the frame: 1 px left and right for the border drawn in
        // paintEvent, the title bar height on top, and 30 at the bottom. That 30 is the height
        // BottomStrip gives itself, so the panel, separator and page end above the strip. Page is
        // added last, and SetLastFills is on.
        main->SetMargins(1, CWxTitleBar::kHeight, 1, 30);
        main->SetLastFills(true);
        main->AddWindow(left, 0, 0, 0, 0, CWxStackLayout::FromLeft);
        main->AddWindow(separator, 0, 0, 0, 0, CWxStackLayout::FromLeft);
        main->AddWindow(page, 0, 0, 0, 0, CWxStackLayout::FromLeft);
        auto* bottom = new CWxStackLayout(CWxStackLayout::Direction::Vertical, this);
        // A second, vertical layout places only the strip against the bottom, inset 1 px on three
        // sides so the border line stays clear.
        bottom->SetMargins(1, 0, 1, 1);
        bottom->AddWindow(strip, 0, 0, 0, 0, CWxStackLayout::FromBottom);
    }

protected:
    // The title bar is a member, not a child widget, so it is laid out here for each new width and
    // painted by hand in paintEvent.
    void resizeEvent(QResizeEvent*) override { m_bar.Layout(width()); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), WxColor::DialogBackground());
        m_bar.Paint(painter, font());
        painter.setPen(WxColor::DialogFrame());
        // Shrinking the rect by one pixel on the right and bottom puts the border on the outermost
        // pixel row and column; the 1 px layout margins keep children off it.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    CWxTitleBar m_bar;
};

}  // namespace

// Places an 860 by 560 frame on a plain page through a vertical stack layout from the top, with
// values of 20 on three sides.
QWidget* CreateOverviewPage() {
    auto* page = new QWidget;
    auto* frame = new Frame;
    frame->setParent(page);
    frame->resize(860, 560);
    auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Vertical, page);
    layout->AddWindow(frame, 20, 20, 20, 0, CWxStackLayout::FromTop, true);
    return page;
}
