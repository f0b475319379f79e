/*
 * Places every cell of one task row from its content and the row rectangle, and supplies the fonts
 * and label colours that rows are drawn with. LayOutRow fills the right-hand cells first, working
 * inwards from the row's right edge, and records where they begin. The left-hand cells then grow
 * from the left edge, and each text cell is cut to the room left before that boundary. The
 * returned RowLayout carries the rectangles, the texts as they fit and the tag chips, so painting
 * and CellAt hit testing read the same placement.
 */
#include "view/row_layout.h"

#include <QFontMetrics>
#include <algorithm>

#include "domain/task_labels.h"

namespace wexo {

namespace {

constexpr int kTextInset = 6;  // text cells leave this much on the side they start from
constexpr int kIconInset = 6;  // icons are drawn this far into their cell
constexpr int kTitleMost = 350;
constexpr int kNameMost = 80;
constexpr int kTagsMost = 160;
constexpr int kStartNarrow = 50;  // a start label narrower than this...
constexpr int kStartWidth = 43;   // ...takes exactly this much
constexpr int kHandleLeft = 8;
constexpr int kHandleWidth = 8;
constexpr int kCheckLeft = 5;
constexpr int kRightMargin = 10;
constexpr int kTagGap = 4;
constexpr int kTagPad = 4;

// Centres a cell of the given height vertically in the row. With a 33-pixel row and a 16-pixel
// icon the top is row.top() + 8, and the odd pixel goes below.
QRect Centered(int left, int width, int height, const QRect& row) {
    return QRect(left, row.top() + (row.height() - height) / 2, width, height);
}

}  // namespace

RowFonts RowFonts::ForWidget(const QFont& base) {
    RowFonts fonts;
    fonts.label = base;
    // Pixel sizes make the label 11 and the title 12 pixels high, whatever point size the base
    // font had.
    fonts.label.setPixelSize(11);
    fonts.title = base;
    fonts.title.setPixelSize(12);
    return fonts;
}

QColor LabelColor(int tone) {
    switch (static_cast<LabelTone>(tone)) {
        case LabelTone::Blue:
            return QColor(66, 146, 225);
        case LabelTone::Orange:
            return QColor(213, 115, 30);
        case LabelTone::Grey:
            return QColor(136, 136, 136);
        // None, and any tone not listed, falls through to the same grey as Grey.
        case LabelTone::None:
            break;
    }
    return QColor(136, 136, 136);
}

RowLayout LayOutRow(const RowContent& c, const QRect& row, const RowFonts& fonts) {
    RowLayout layout;
    const QFontMetrics label(fonts.label);
    const QFontMetrics title(fonts.title);
    // Every text cell uses one text height, so the labels and the title centre on the same line.
    const int textHeight = std::max(label.height(), title.height());
    auto set = [&layout](RowCell cell, const QRect& rect) {
        layout.cells[static_cast<int>(cell)] = rect;
    };

    // From the right edge leftwards: deadline, forward, reminder.
    int right = row.right() + 1;
    int rightmostLeft = right;
    std::vector<RowCell> shownRight;
    if (!c.sDeadline.isEmpty()) {
        const int width = label.horizontalAdvance(c.sDeadline) + kTextInset;
        // Worked example: row.right() 799 gives right 800. A deadline that measures 40 is 46 wide
        // and is placed at 744..789 after a 10-pixel margin. right then drops to 734, so the next
        // cell starts after another margin.
        right -= kRightMargin;
        set(RowCell::Deadline, Centered(right - width, width, textHeight, row));
        right -= width + kRightMargin;
        layout.sDeadline = c.sDeadline;
        shownRight.push_back(RowCell::Deadline);
    }
    for (auto [cell, shown] :
         {std::pair{RowCell::Forward, c.bForwarded}, std::pair{RowCell::Reminder, c.bReminder}}) {
        if (!shown) continue;
        const int width = kIconSize + kIconInset;
        right -= kRightMargin;
        set(cell, Centered(right - width, width, kIconSize, row));
        right -= width + kRightMargin;
        shownRight.push_back(cell);
    }
    // No left-hand text crosses rightmostLeft. With nothing shown on the right it stays at the
    // row's right edge plus one.
    rightmostLeft = right;
    // Separators go only between shown right-hand cells, so there is one fewer than there are
    // cells. Each sits kRightMargin to the right of the inner cell's right edge, inside the
    // 20-pixel gap between the two cells.
    for (std::size_t i = 1; i < shownRight.size(); ++i)
        layout.separators.push_back(layout.Cell(shownRight[i]).right() + kRightMargin);

    // From the left: handle, check box, repeat, start, title, context,
    // project, tags, notes; nothing crosses into the right-hand cells.
    int x = row.left() + kHandleLeft;
    set(RowCell::Handle, Centered(x, kHandleWidth, kIconSize, row));
    x += kHandleWidth + kCheckLeft;
    // When bCheckBox is false, no space is kept for the box and the next cell starts where it
    // would have been.
    if (c.bCheckBox) {
        set(RowCell::Check, Centered(x, kIconSize, kIconSize, row));
        x += kIconSize;
    }
    if (c.bRepeating) {
        set(RowCell::Repeat, Centered(x, kIconSize + kIconInset, kIconSize, row));
        x += kIconSize + kIconInset;
    }
    {
        const int width = label.horizontalAdvance(c.sStart) + kTextInset;
        // The start cell is laid out even for an empty label. Anything measuring under 50 takes
        // 43, so an empty label (6 with its inset) and one measuring 44 to 49 both get 43; labels
        // of 50 and wider keep their own width.
        const int cell = width < kStartNarrow ? kStartWidth : width;
        set(RowCell::Start, Centered(x, cell, textHeight, row));
        layout.sStart = c.sStart;
        x += cell;
    }
    const auto textCell = [&](RowCell cell, const QString& text, const QFontMetrics& metrics,
                              int most, QString& shown) {
        // An empty text takes no cell and no room.
        if (text.isEmpty()) return;
        const int room = std::min(most, rightmostLeft - x);
        // A cell with 10 pixels of room or less is dropped rather than drawn as an ellipsis alone.
        if (room <= kTextInset + 4) return;
        const int natural = metrics.horizontalAdvance(text) + kTextInset;
        const int width = std::min(room, natural);
        // Example: with room 100 and a title measuring 130 with its inset, the cell is 100 wide
        // and the text is elided to 94 pixels.
        shown =
            natural <= room ? text : metrics.elidedText(text, Qt::ElideRight, width - kTextInset);
        set(cell, Centered(x, width, textHeight, row));
        x += width;
    };
    textCell(RowCell::Title, c.sTitle, title, kTitleMost, layout.sTitle);
    // Context and project are measured with their "@" and "#" prefixes, and only when non-empty.
    // Each is capped at 80 pixels.
    if (!c.sContext.isEmpty())
        textCell(RowCell::Context, QStringLiteral("@") + c.sContext, label, kNameMost,
                 layout.sContext);
    if (!c.sProject.isEmpty())
        textCell(RowCell::Project, QStringLiteral("#") + c.sProject, label, kNameMost,
                 layout.sProject);
    if (!c.tags.isEmpty()) {
        const int first = x + kTextInset;
        int tagX = first;
        // The limit keeps an icon's width free before the right-hand cells, so the notes icon can
        // still follow the tags. All tags together take at most 160 pixels from the first chip.
        const int limit = std::min(first + kTagsMost, rightmostLeft - kIconSize - kIconInset);
        for (const QString& tag : c.tags) {
            const int width = label.horizontalAdvance(tag) + 2 * kTagPad;
            // A tag that does not fit is shown elided in the room that remains, but only if that
            // room holds the padding, an ellipsis and 8 more pixels. Either way, no later tag is
            // tried.
            if (tagX + width > limit) {
                const int room = limit - tagX;
                if (room > 2 * kTagPad + label.horizontalAdvance(QStringLiteral("…")) + 8)
                    layout.tags.emplace_back(
                        QRect(tagX, row.top() + (row.height() - label.height() - 2) / 2, room,
                              label.height() + 2),
                        label.elidedText(tag, Qt::ElideRight, room - 2 * kTagPad));
                break;
            }
            layout.tags.emplace_back(
                QRect(tagX, row.top() + (row.height() - label.height() - 2) / 2, width,
                      label.height() + 2),
                tag);
            tagX += width + kTagGap;
        }
        if (!layout.tags.empty()) {
            // The Tags cell spans from the first chip to the end of the last, over the full row
            // height, so a click between chips still hits it. x moves to its end with no trailing
            // gap.
            const int end = layout.tags.back().first.right() + 1;
            set(RowCell::Tags, QRect(first, row.top(), end - first, row.height()));
            x = end;
        }
    }
    // The notes icon is shown only if it fits whole before the right-hand cells.
    if (c.bNotes && x + kIconSize + kIconInset <= rightmostLeft) {
        set(RowCell::Notes, Centered(x, kIconSize + kIconInset, kIconSize, row));
        x += kIconSize + kIconInset;
    }
    return layout;
}

RowCell RowLayout::CellAt(const QPoint& point) const {
    for (int i = 0; i < static_cast<int>(RowCell::Count); ++i) {
        const QRect& rect = cells[i];
        // A cell that was not laid out is empty and is never hit.
        if (rect.isEmpty()) continue;
        // Cells are hit over the row's full height.
        if (point.x() >= rect.left() && point.x() <= rect.right()) return static_cast<RowCell>(i);
    }
    // A point in a gap between cells hits None.
    return RowCell::None;
}

}  // namespace wexo
