/*
 * Builds the gallery's buttons page: rows of kit buttons, each in a captioned cell, grouped under
 * headings. Controls are created without a parent and sized first. Cell then reparents each one
 * into a holder with an optional background, and Row places the cells in a left-packed row.
 * Controls meant to look hovered are twins of a normal control, and they receive a synthetic enter
 * event after the whole page is built, so normal and hover states appear side by side without the
 * pointer. The page is returned without a parent for the caller to take.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gallery_pages.h"
#include "uikit/button_html_link.h"
#include "uikit/menu_button.h"
#include "uikit/round_button.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_colors.h"

namespace {

// The event's local, scene and global points are all (2, 2), inside the control, and the event is
// delivered as if the pointer had entered it.
void Hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
}

// One control over its caption.
QWidget* Cell(QWidget* control, const QString& note, QWidget* parent,
              const QColor& background = QColor()) {
    auto* cell = new QWidget(parent);
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(6, 6, 6, 4);
    v->setSpacing(4);
    auto* holder = new QWidget(cell);
    // Only a valid colour fills the holder. The default QColor() is invalid, so cells given no
    // colour show the page behind them.
    if (background.isValid()) {
        holder->setAutoFillBackground(true);
        QPalette pal = holder->palette();
        pal.setColor(QPalette::Window, background);
        holder->setPalette(pal);
    }
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(8, 6, 8, 6);
    control->setParent(holder);
    // Fixing the control at the size it already has stops the layouts from stretching or shrinking
    // it. Callers must therefore size it first, with resize or SizeToFace.
    control->setFixedSize(control->size());
    h->addWidget(control, 0, Qt::AlignCenter);
    v->addWidget(holder, 0, Qt::AlignHCenter);
    v->addWidget(GalleryNote(note, cell));
    // A fixed size policy keeps each cell at its natural size within the row.
    cell->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return cell;
}

// Reproduces a left-panel box row: a 180 by 22 face, selectable, with text starting 38 px in to
// clear the picture, and an optional badge. Width is passed separately, so a cell can be set
// narrower or wider than the face, as the 178 px rows below are.
CWxBitmapButton* BoxButton(const char* picture, const QString& text, const QString& badge,
                           int width) {
    auto* button = new CWxBitmapButton;
    button->SetFace(QString::fromLatin1(picture), 180, 22);
    button->resize(width, 22);
    button->setText(text);
    button->SetSelectable(true);
    button->SetTextColors(Qt::black, WxColor::ListItemSelectedText());
    button->SetTextInsets(38, 0, 0, 0);
    button->SetBackgroundColor(WxColor::ListItem());
    button->SetBadgeText(badge);
    return button;
}

// The frame index picks which frame of the strip is shown. The page passes 0, 1 and 2 for the
// normal, hover and disabled looks its heading names.
CWxBitmapButton* ToolButton(const char* picture, int frame) {
    auto* button = new CWxBitmapButton;
    button->SetFace(QString::fromLatin1(picture), 20, 20);
    button->SizeToFace();
    button->SetBackgroundColor(QColor(233, 234, 234));
    button->SetDrawText(false);
    button->SetFrameIndex(frame);
    return button;
}

// Dialog buttons share a height of 21 and differ only in face width. They have centred 12 px text
// with the grey and blue pair of text colours.
CWxBitmapButton* DialogButton(const char* picture, int width, const QString& text) {
    auto* button = new CWxBitmapButton;
    button->SetFace(QString::fromLatin1(picture), width, 21);
    button->SizeToFace();
    button->setText(text);
    button->SetCentered(true);
    button->SetTextFont(12, false);
    button->SetTextColors(QColor(90, 93, 95), QColor(16, 129, 240));
    return button;
}

// Each cell is top-aligned, and the trailing stretch keeps the cells packed to the left when the
// page is wider than the row.
QWidget* Row(QWidget* parent, const std::vector<QWidget*>& cells) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    for (QWidget* cell : cells) {
        cell->setParent(row);
        h->addWidget(cell, 0, Qt::AlignTop);
    }
    h->addStretch();
    return row;
}

}  // namespace

QWidget* CreateButtonsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 14, 20, 14);
    v->setSpacing(4);

    v->addWidget(GalleryHeading(QStringLiteral("Selectable picture buttons (left panel)"), page));
    auto* inbox = BoxButton("box-button-inbox", QStringLiteral("Inbox"), QStringLiteral("12"), 183);
    auto* today = BoxButton("box-button-today", QStringLiteral("Today"), QStringLiteral("3"), 183);
    today->SetMarked(true);
    auto* todayHover =
        BoxButton("box-button-today", QStringLiteral("Today"), QStringLiteral("3"), 183);
    // Built as a normal row, but it is in the hover list at the end, which is why its caption says
    // hovered.
    auto* completed =
        BoxButton("box-button-completed", QStringLiteral("Completed"), QString(), 178);
    auto* trash = BoxButton("box-button-trash", QStringLiteral("Trash"), QString(), 178);
    trash->SetMarked(true);
    v->addWidget(
        Row(page, {Cell(inbox, QStringLiteral("normal, badge 12"), page, WxColor::ListItem()),
                   Cell(today, QStringLiteral("marked, badge 3"), page, WxColor::ListItem()),
                   Cell(todayHover, QStringLiteral("hovered"), page, WxColor::ListItem()),
                   Cell(completed, QStringLiteral("hovered"), page, WxColor::ListItem())}));
    delete trash;

    v->addWidget(GalleryHeading(QStringLiteral("Toolbar buttons: normal, hover, disabled"), page));
    // Each toolbar picture becomes a strip of three buttons, frames 0 to 2. Each button is sized
    // to its face and fixed, so the strip's size hint is exact.
    std::vector<QWidget*> tools;
    for (const char* name :
         {"toolbar-new", "toolbar-edit", "toolbar-delete", "toolbar-archive", "toolbar-empty"}) {
        auto* strip = new QWidget;
        auto* h = new QHBoxLayout(strip);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        for (int frame = 0; frame < 3; ++frame) {
            CWxBitmapButton* button = ToolButton(name, frame);
            button->setParent(strip);
            button->setFixedSize(button->size());
            h->addWidget(button);
        }
        // The strip is resized to its hint before Cell fixes it at its current size; otherwise it
        // would be fixed at its default size.
        strip->resize(strip->sizeHint());
        // mid(8) drops the eight-character "toolbar-" prefix, so "toolbar-new" is captioned "new".
        tools.push_back(Cell(strip, QString::fromLatin1(name).mid(8), page, QColor(233, 234, 234)));
    }
    v->addWidget(Row(page, tools));

    v->addWidget(GalleryHeading(QStringLiteral("Sync button, menu button, editor icons"), page));
    auto* sync = new CWxBitmapButton;
    sync->SetFace(QStringLiteral("sync"), 16, 17);
    sync->SizeToFace();
    sync->SetDrawText(false);
    auto* syncHover = new CWxBitmapButton;
    syncHover->SetFace(QStringLiteral("sync"), 16, 17);
    syncHover->SizeToFace();
    syncHover->SetDrawText(false);
    // The third sync button has an animation strip and is started here, so its cell shows the
    // animation running.
    auto* syncing = new CWxBitmapButton;
    syncing->SetFace(QStringLiteral("sync"), 16, 17);
    syncing->SetAnimation(QStringLiteral("sync-animation"), 16, 17, 200);
    syncing->SizeToFace();
    syncing->SetDrawText(false);
    syncing->StartAnimation();
    std::vector<QWidget*> syncCells = {Cell(sync, QStringLiteral("idle"), page),
                                       Cell(syncHover, QStringLiteral("hovered"), page),
                                       Cell(syncing, QStringLiteral("syncing"), page)};

    auto* more = new CMenuButton;
    more->SetFace(QStringLiteral("more-button"), 9, 12);
    more->SizeToFace();
    more->SetDrawText(false);
    auto* morePressed = new CMenuButton;
    morePressed->SetFace(QStringLiteral("more-button"), 9, 12);
    morePressed->SizeToFace();
    morePressed->SetDrawText(false);
    // Forces the pressed frame without any click, so the pressed look can be seen next to the
    // normal one.
    morePressed->SetFrameIndex(CMenuButton::kPressedFrame);
    syncCells.push_back(Cell(more, QStringLiteral("more"), page));
    syncCells.push_back(Cell(morePressed, QStringLiteral("more pressed"), page));
    for (const char* name : {"editor-date", "editor-tags", "editor-context", "editor-project"}) {
        auto* icon = new CWxBitmapButton;
        icon->SetFace(QString::fromLatin1(name), 16, 17);
        icon->SizeToFace();
        icon->SetDrawText(false);
        // mid(7) drops the seven-character "editor-" prefix, so "editor-tags" is captioned "tags".
        syncCells.push_back(Cell(icon, QString::fromLatin1(name).mid(7), page));
    }
    // The complete and clear icons each get frame 0 and frame 1. The second is captioned as hover,
    // for example "complete hover".
    for (const char* name : {"editor-complete", "editor-clear"}) {
        for (int frame = 0; frame < 2; ++frame) {
            auto* icon = new CWxBitmapButton;
            icon->SetFace(QString::fromLatin1(name), 16, 16);
            icon->SizeToFace();
            icon->SetDrawText(false);
            icon->SetFrameIndex(frame);
            syncCells.push_back(
                Cell(icon, QString::fromLatin1(name).mid(7) + (frame ? " hover" : ""), page));
        }
    }
    v->addWidget(Row(page, syncCells));

    v->addWidget(
        GalleryHeading(QStringLiteral("Dialog buttons, settings navigation, login"), page));
    auto* ok = DialogButton("dialog-button", 56, QStringLiteral("OK"));
    auto* okHover = DialogButton("dialog-button", 56, QStringLiteral("OK"));
    auto* abort = DialogButton("dialog-button-wide", 110, QStringLiteral("Stop Logging out"));
    auto* syncLogout = DialogButton("dialog-button-long", 200, QStringLiteral("Sync and Logout"));
    // The settings navigation buttons take their width from resize rather than SizeToFace, and
    // their text starts 8 px in. The marked one shows the selected look.
    auto* general = new CWxBitmapButton;
    general->SetFace(QStringLiteral("settings-nav"), 120, 24);
    general->resize(120, 24);
    general->setText(QStringLiteral("General"));
    general->SetTextFont(12, false);
    general->SetTextInsets(8, 0, 0, 0);
    general->SetMarked(true);
    auto* shortcuts = new CWxBitmapButton;
    shortcuts->SetFace(QStringLiteral("settings-nav"), 120, 24);
    shortcuts->resize(120, 24);
    shortcuts->setText(QStringLiteral("Shortcuts"));
    shortcuts->SetTextFont(12, false);
    shortcuts->SetTextInsets(8, 0, 0, 0);
    auto* login = new CWxBitmapButton;
    login->SetFace(QStringLiteral("login-button"), 90, 30);
    login->SizeToFace();
    login->setText(QStringLiteral("Login"));
    login->SetCentered(true);
    login->SetTextFont(14, true);
    login->SetTextColors(Qt::white, Qt::white);
    login->SetBackgroundColor(WxColor::DialogBackground());
    // The same login face with non-Latin text. It is in the hover list, so it shows the hovered
    // look.
    auto* loginZh = new CWxBitmapButton;
    loginZh->SetFace(QStringLiteral("login-button"), 90, 30);
    loginZh->SizeToFace();
    loginZh->setText(QStringLiteral("登录"));
    loginZh->SetCentered(true);
    loginZh->SetTextFont(14, true);
    loginZh->SetTextColors(Qt::white, Qt::white);
    v->addWidget(Row(page, {Cell(ok, QStringLiteral("normal"), page),
                            Cell(okHover, QStringLiteral("hovered"), page),
                            Cell(abort, QStringLiteral("110 wide"), page),
                            Cell(syncLogout, QStringLiteral("200 wide"), page)}));
    v->addWidget(Row(page, {Cell(general, QStringLiteral("marked"), page, QColor(246, 248, 249)),
                            Cell(shortcuts, QStringLiteral("hovered"), page, QColor(246, 248, 249)),
                            Cell(login, QStringLiteral("login"), page),
                            Cell(loginZh, QStringLiteral("login, hovered"), page)}));

    v->addWidget(GalleryHeading(QStringLiteral("Links and round buttons"), page));
    auto* link = new CButtonHtmlLinkCtrl;
    link->setText(QStringLiteral("wexo.example/blog"));
    link->resize(140, 20);
    auto* linkHover = new CButtonHtmlLinkCtrl;
    linkHover->setText(QStringLiteral("Forgot password?"));
    linkHover->SetUnderlineOnHover(true);
    linkHover->SetTextColor(WxColorRef(0xA7A7A7));
    linkHover->resize(130, 22);
    auto* register_ = new CButtonHtmlLinkCtrl;
    register_->setText(QStringLiteral("Get an account"));
    register_->SetTextColor(WxColorRef(0xE4B25A));
    register_->SetBold(true);
    register_->resize(124, 16);
    // Round buttons come in three states: plain, the hovered twin, and one disabled through
    // setEnabled(false).
    auto* round = new CRoundButton2;
    round->setText(QStringLiteral("Round button"));
    round->resize(96, 26);
    auto* roundHover = new CRoundButton2;
    roundHover->setText(QStringLiteral("Hovered"));
    roundHover->resize(96, 26);
    auto* roundOff = new CRoundButton2;
    roundOff->setText(QStringLiteral("Disabled"));
    roundOff->resize(96, 26);
    roundOff->setEnabled(false);
    v->addWidget(Row(
        page,
        {Cell(link, QStringLiteral("link"), page, WxColor::LinkBackground()),
         Cell(linkHover, QStringLiteral("underlined on hover"), page, WxColor::LinkBackground()),
         Cell(register_, QStringLiteral("bold, own colour"), page, WxColor::LinkBackground()),
         Cell(round, QStringLiteral("normal"), page),
         Cell(roundHover, QStringLiteral("hovered"), page),
         Cell(roundOff, QStringLiteral("disabled"), page)}));
    v->addStretch();

    // Hover is sent last, once every twin sits in its final parent. Each entry is cast to QWidget*
    // so the braced list has a single type the range loop can deduce.
    for (QWidget* w : {static_cast<QWidget*>(todayHover), static_cast<QWidget*>(completed),
                       static_cast<QWidget*>(syncHover), static_cast<QWidget*>(okHover),
                       static_cast<QWidget*>(shortcuts), static_cast<QWidget*>(loginZh),
                       static_cast<QWidget*>(linkHover), static_cast<QWidget*>(roundHover)})
        Hover(w);
    return page;
}
