/*
 * Builds a gallery page that shows the kit's input and text controls in sample states, each with a
 * caption under it. CreateInputsPage fills a grid row by row: a heading spanning four columns,
 * then a row of captioned samples, with one row counter advanced after the last cell of each row.
 * Labeled wraps each control with its caption and pins it at the size set just before the call.
 * StyledStatic builds the filled, padded statics compared in the Statics row. Controls are created
 * without a parent and get one when Labeled or a layout takes them.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gallery_pages.h"
#include "uikit/bit_combo_box.h"
#include "uikit/date_button.h"
#include "uikit/gradient_progress.h"
#include "uikit/label.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_rich_edit.h"
#include "uikit/wx_static.h"

namespace {

// Takes ownership of control by reparenting it into a new box, then fixes it at its current size
// so the grid cannot stretch or shrink it. Callers must therefore resize the control before
// passing it in. The caption sits below it, left-aligned, 3 px apart.
QWidget* Labeled(const QString& caption, QWidget* control, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    control->setParent(box);
    control->setFixedSize(control->size());
    v->addWidget(control);
    v->addWidget(GalleryNote(caption, box), 0, Qt::AlignLeft);
    return box;
}

// Returns a parentless static of the given size with fill on, a light fill colour, dark text,
// height 12 and padding of 4 on every side. Callers vary only the alignment, text and size, so the
// Statics row differs in those alone. Labeled later gives the static a parent.
CWxStatic* StyledStatic(const QString& text, int align, QSize size) {
    auto* s = new CWxStatic;
    s->resize(size);
    WxStaticStyle style;
    style.nAlign = align;
    style.nHeight = 12;
    style.bFill = 1;
    style.crFill = QColor(236, 240, 244);
    style.crText = QColor(70, 74, 77);
    style.nPadLeft = style.nPadTop = style.nPadRight = style.nPadBottom = 4;
    s->SetStyle(style);
    s->SetText(text);
    return s;
}

}  // namespace

QWidget* CreateInputsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(20, 14, 20, 14);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    int row = 0;

    // Each heading takes a full row across columns 0 to 3, and row++ moves the samples below it to
    // the next row.
    grid->addWidget(GalleryHeading(QStringLiteral("Edits with placeholders"), page), row++, 0, 1,
                    4);
    auto* context = new CWxEdit;
    context->resize(180, 24);
    context->SetPlaceholder(QStringLiteral("Context..."));
    context->SetBorder(CWxEdit::Border::BottomLine);
    auto* project = new CWxEdit;
    project->resize(180, 24);
    project->SetPlaceholder(QStringLiteral("Project..."));
    project->setText(QStringLiteral("Garden"));
    project->SetTextColor(WxColor::ChosenText());
    project->SetBorder(CWxEdit::Border::BottomLine);
    auto* framed = new CWxEdit;
    framed->resize(180, 26);
    framed->SetPlaceholder(QStringLiteral("Tags..."));
    framed->SetBorder(CWxEdit::Border::Frame);
    auto* focused = new CWxEdit;
    // The object name lets this edit be looked up with findChild. Its caption marks it as the
    // sample for the focused frame.
    focused->setObjectName(QStringLiteral("focusedEdit"));
    focused->resize(180, 26);
    focused->SetPlaceholder(QStringLiteral("Tags..."));
    focused->SetBorder(CWxEdit::Border::Frame);
    focused->setText(QStringLiteral("home, errands,"));
    focused->SetTextColor(QColor(17, 17, 17));
    grid->addWidget(Labeled(QStringLiteral("placeholder in grey, bottom line"), context, page), row,
                    0);
    grid->addWidget(Labeled(QStringLiteral("chosen text"), project, page), row, 1);
    grid->addWidget(Labeled(QStringLiteral("frame, unfocused"), framed, page), row, 2);
    // Only the last cell of a row uses row++, so all four samples share one row index.
    grid->addWidget(Labeled(QStringLiteral("frame, focused"), focused, page), row++, 3);

    grid->addWidget(GalleryHeading(QStringLiteral("Rich edits"), page), row++, 0, 1, 4);
    auto* title = new CWxRichEdit;
    title->resize(260, 43);
    title->SetBackgroundColor(WxColor::EditBackground());
    title->SetTextColor(QColor(17, 17, 17));
    // Title and read-only are 43 tall and set to a centred single line. Notes is 64 tall for its
    // two-line text, which mixes Latin and CJK characters.
    title->SetCenterSingleLine(true);
    title->SetPlaceholder(QStringLiteral("New To Do..."));
    auto* notes = new CWxRichEdit;
    notes->resize(260, 64);
    notes->SetPlaceholder(QStringLiteral("Description..."));
    notes->SetText(
        QStringLiteral("Call the plumber about the kitchen sink.\n"
                       "Ask for a quote first; 提前确认价格。"));
    auto* readOnly = new CWxRichEdit;
    readOnly->resize(260, 43);
    readOnly->SetCenterSingleLine(true);
    readOnly->SetText(QStringLiteral("Forwarded task (read-only)"));
    readOnly->SetTextColor(QColor(17, 17, 17));
    readOnly->SetReadOnlyText(true);
    grid->addWidget(Labeled(QStringLiteral("title, placeholder"), title, page), row, 0);
    // The description spans columns 1 and 2, so read-only stays in column 3 like the last sample
    // of the other rows.
    grid->addWidget(Labeled(QStringLiteral("description"), notes, page), row, 1, 1, 2);
    grid->addWidget(Labeled(QStringLiteral("read-only"), readOnly, page), row++, 3);

    grid->addWidget(GalleryHeading(QStringLiteral("Dates, combo boxes, progress, label"), page),
                    row++, 0, 1, 4);
    auto* start = new CDateButton;
    start->resize(100, 22);
    start->SetPlaceholder(QStringLiteral("Start Date"));
    auto* deadline = new CDateButton;
    deadline->resize(100, 22);
    deadline->SetPlaceholder(QStringLiteral("Deadline"));
    deadline->SetDate(QDate(2024, 5, 12));
    // Both date buttons share one grid cell through a margin-free horizontal box. Each is still
    // captioned through Labeled, with dates as its parent.
    auto* dates = new QWidget(page);
    auto* dh = new QHBoxLayout(dates);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(Labeled(QStringLiteral("placeholder"), start, dates));
    dh->addWidget(Labeled(QStringLiteral("with a date"), deadline, dates));
    grid->addWidget(dates, row, 0);

    auto* mode = new CBitComboBox;
    for (const char* text : {"Daily", "Weekly", "Weekday", "Monthly", "Yearly"})
        mode->addItem(QString::fromLatin1(text));
    // Index 1 selects "Weekly", the second of the five items added above.
    mode->setCurrentIndex(1);
    mode->resize(110, 22);
    auto* inactive = new CBitComboBox;
    inactive->addItem(QStringLiteral("last day"));
    inactive->resize(110, 22);
    inactive->SetInactiveLook(true);
    auto* combos = new QWidget(page);
    auto* ch = new QHBoxLayout(combos);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(Labeled(QStringLiteral("combo box"), mode, combos));
    ch->addWidget(Labeled(QStringLiteral("inactive look"), inactive, combos));
    grid->addWidget(combos, row, 1);

    auto* progress = new CGradientProgressCtrl;
    progress->resize(180, 14);
    progress->SetBackgroundColor(WxColorRef(0xE9E9E9));
    progress->SetGradientColors(WxColorRef(0x80FF00), WxColorRef(0x3E7B00));
    // A range of 0 to 40 with value 26 matches the caption: 26 of 40, that is 65 percent.
    progress->setRange(0, 40);
    progress->setValue(26);
    grid->addWidget(Labeled(QStringLiteral("gradient progress, 26 of 40"), progress, page), row, 2);

    auto* label = new CLabel;
    label->resize(180, 22);
    label->SetText(QStringLiteral("Flashing background"));
    label->SetTextColor(QColor(120, 60, 10));
    label->SetBackgroundColor(QColor(255, 214, 170));
    label->SetFontBold(true);
    label->SetAlignment(Qt::AlignCenter);
    label->FlashBackground(true);
    auto* flashing = new CLabel;
    flashing->resize(180, 22);
    flashing->SetText(QStringLiteral("Flashing text"));
    flashing->SetTextColor(Qt::white);
    flashing->SetBackgroundColor(QColor(213, 115, 30));
    flashing->SetFontBold(true);
    flashing->SetAlignment(Qt::AlignCenter);
    flashing->FlashText(true);
    // Both labels stack in the column 3 cell. The second is added straight to the layout without
    // Labeled, so it gets no caption of its own, and its fixed size has to be set by hand after
    // adding.
    auto* labels = new QWidget(page);
    auto* lv = new QVBoxLayout(labels);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(4);
    lv->addWidget(Labeled(QStringLiteral("labels flash every 500 ms"), label, labels));
    lv->addWidget(flashing);
    flashing->setFixedSize(180, 22);
    grid->addWidget(labels, row++, 3);

    grid->addWidget(GalleryHeading(QStringLiteral("Statics"), page), row++, 0, 1, 4);
    // The first three statics differ only in alignment value 0, 1 or 2. The fourth uses 1 with a
    // text longer than fits, which is the sample its caption names.
    grid->addWidget(Labeled(QStringLiteral("alignment 0: top left"),
                            StyledStatic(QStringLiteral("Top left"), 0, QSize(180, 44)), page),
                    row, 0);
    grid->addWidget(
        Labeled(QStringLiteral("alignment 1: centred"),
                StyledStatic(QStringLiteral("Centred\nboth ways"), 1, QSize(180, 44)), page),
        row, 1);
    grid->addWidget(Labeled(QStringLiteral("alignment 2: bottom right"),
                            StyledStatic(QStringLiteral("Bottom right"), 2, QSize(180, 44)), page),
                    row, 2);
    grid->addWidget(
        Labeled(QStringLiteral("too long: ellipsis"),
                StyledStatic(QStringLiteral("A text far too long for its static control"), 1,
                             QSize(180, 44)),
                page),
        row++, 3);

    // A second statics row is built without StyledStatic and without fill, each static with its
    // own style. It shows weight and left padding, a prefix before the text, font flags combined
    // with |, and CJK text.
    auto* heading = new CWxStatic;
    heading->resize(180, 18);
    WxStaticStyle headingStyle;
    headingStyle.nHeight = 12;
    headingStyle.nWeight = 700;
    headingStyle.crText = QColor(136, 136, 136);
    headingStyle.nPadLeft = 8;
    heading->SetStyle(headingStyle);
    heading->SetText(QStringLiteral("ORGANIZE"));
    auto* prefixed = new CWxStatic;
    prefixed->resize(180, 18);
    WxStaticStyle prefixStyle;
    prefixStyle.nHeight = 12;
    prefixStyle.crText = QColor(136, 136, 136);
    prefixStyle.nFontFlags = WxStaticStyle::Underline | WxStaticStyle::Italic;
    prefixed->SetStyle(prefixStyle);
    prefixed->SetPrefix(QStringLiteral("Group by:"));
    prefixed->SetText(QStringLiteral("Deadline"));
    auto* chinese = new CWxStatic;
    chinese->resize(180, 18);
    WxStaticStyle chineseStyle;
    chineseStyle.nHeight = 13;
    chineseStyle.nWeight = 500;
    chineseStyle.crText = QColor(109, 111, 112);
    chinese->SetStyle(chineseStyle);
    chinese->SetText(QStringLiteral("English  简体中文  繁體中文"));
    // This static has no text or style, only a fill colour, and is 1 px tall. Its caption names it
    // the separator sample.
    auto* separator = new CWxStatic;
    separator->resize(180, 1);
    separator->SetFillColor(QColor(135, 140, 144));
    grid->addWidget(Labeled(QStringLiteral("heading: bold, padded"), heading, page), row, 0);
    grid->addWidget(Labeled(QStringLiteral("prefix, underline and italic"), prefixed, page), row,
                    1);
    grid->addWidget(Labeled(QStringLiteral("Chinese text"), chinese, page), row, 2);
    grid->addWidget(Labeled(QStringLiteral("colour-fill painter (separator)"), separator, page),
                    row++, 3);
    // Stretch goes to the empty row after the last one and to the unused column 4. Extra space
    // therefore collects below and to the right, and the samples stay packed at the top left.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(4, 1);
    return page;
}
