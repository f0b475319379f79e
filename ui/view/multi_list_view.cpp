/*
 * Draws the task list as a custom scroll area. The model's top-level rows are groups, each shown
 * as a header (unless hidden) followed by its task rows. Relayout turns them into Blocks of pixel
 * offsets that painting, hit-testing, scrolling and editor placement all read. One row at a time
 * can be opened into an editor from the factory: it takes that row's place at its own height, or a
 * trailing block for a new task, and CloseEditor saves it before any other action proceeds.
 * Current, hover and pressed rows are persistent indexes, the current one also kept by task key.
 * Clicks, keys, menus and drags become task commands.
 */
#include "view/multi_list_view.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>
#include <mutex>

#include "domain/task_labels.h"
#include "lang/language_table.h"
#include "uikit/task_drag.h"
#include "uikit/wx_menu.h"
#include "uikit/wx_pictures.h"
#include "uikit/wx_tip.h"
#include "uimodel/box_model.h"
#include "uimodel/task_list_model.h"
#include "uimodel/task_roles.h"
#include "view/task_commands.h"
#include "view/view_accessible.h"

namespace wexo {

namespace {

const QColor kPageBackground(252, 252, 252);
const QColor kRowBackground(255, 255, 255);
const QColor kSelected(204, 231, 247);
const QColor kHovered(240, 240, 240);
const QColor kSeparator(221, 223, 225);
const QColor kTitleText(17, 17, 17);
const QColor kContextText(117, 161, 205);
const QColor kProjectText(135, 141, 147);
const QColor kHeaderText(136, 136, 136);
const QColor kTagBackground(236, 239, 243);
const QColor kTagText(95, 99, 100);

// Menu command ids: the box entries, "No Project" and the projects, "No
// Context" and the contexts, the tags, Delete.
constexpr int kMoveFirst = 2125;
// Each list gets its own run of ids: projects from 2226, contexts from 2326 up to 2423, tags from
// 2425, and kTagFirst - 1 is the disabled Tag entry used when there are no tags.
constexpr int kNoProject = 2225;
constexpr int kNoContext = 2325;
constexpr int kTagFirst = 2425;
constexpr int kDelete = 2024;

// Priority 1 to 3 picks the colour of the stripe at the row's left; anything else gives an invalid
// colour, and no stripe is drawn.
QColor PriorityColor(int priority) {
    switch (priority) {
        case 1:
            return QColor(165, 221, 244);
        case 2:
            return QColor(12, 143, 211);
        case 3:
            return QColor(207, 112, 0);
        default:
            return QColor();
    }
}

// A task is known by its id and repeat number, both read from the model as strings.
TaskKey KeyOfIndex(const QModelIndex& index) {
    return {index.data(TaskIdRole).toString().toStdString(),
            index.data(TaskRepeatNoRole).toString().toStdString()};
}

// Headers and other row kinds are not tasks; an invalid index is not one either.
bool IsTask(const QModelIndex& index) {
    return index.isValid() && index.data(RowKindRole).toInt() == static_cast<int>(RowKind::Task);
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

CMultiListView::CMultiListView(TaskListModel& model, TaskCommands& commands, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(model), m_commands(commands) {
    setObjectName(QStringLiteral("MultiListView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fonts = RowFonts::ForWidget(font());
    m_pTip = new CWxTip(this);
    m_pTip->AddTool(viewport(), QString());
    InstallTaskViewAccessibility();

    // After any structural change the current row is looked up again by key before the blocks are
    // rebuilt.
    const auto relayout = [this] {
        RestoreCurrent();
        Relayout();
    };
    connect(&m_model, &QAbstractItemModel::modelReset, this, relayout);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, relayout);
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Only collapse or header-hidden changes, or a change naming no roles, alter
                // heights; other data changes just repaint.
                if (roles.isEmpty() || roles.contains(GroupCollapsedRole) ||
                    roles.contains(GroupHeaderHiddenRole))
                    Relayout();
                else
                    viewport()->update();
            });
    Relayout();
}

CMultiListView::~CMultiListView() = default;

int CMultiListView::ScrollY() const {
    return verticalScrollBar()->value();
}

// The open row takes the editor's height; every other row is kRowHeight.
int CMultiListView::RowHeight(const Block& block, int row) const {
    return row == block.nOpenRow ? m_nEditorHeight : kRowHeight;
}

int CMultiListView::RowTop(const Block& block, int row) const {
    // Rows have a fixed height, so a row's top is arithmetic: with row height h and editor height
    // E open at row 1, row 3 starts at nTop + nHeader + 3h + (E - h).
    int top = block.nTop + block.nHeader + row * kRowHeight;
    if (block.nOpenRow >= 0 && row > block.nOpenRow) top += m_nEditorHeight - kRowHeight;
    return top;
}

void CMultiListView::Relayout() {
    // Blocks are built in group order with rising nTop, which IndexAt's binary search needs, and
    // m_blocks[g] is group g's block.
    m_blocks.clear();
    int y = 0;
    const int groups = m_model.rowCount();
    for (int g = 0; g < groups; ++g) {
        const QModelIndex group = m_model.index(g, 0);
        Block block;
        block.nGroup = g;
        block.nTop = y;
        const bool hidden = group.data(GroupHeaderHiddenRole).toBool();
        // The first group's header has a height of its own; a hidden header takes none.
        block.nHeader = hidden ? 0 : (g == 0 ? kFirstHeaderHeight : kHeaderHeight);
        block.bCollapsed = !hidden && group.data(GroupCollapsedRole).toBool();
        block.nRows = m_model.rowCount(group);
        // Only the group holding the edited row gets an open row.
        if (m_editing.isValid() && m_editing.parent().row() == g) block.nOpenRow = m_editing.row();
        // A collapsed group shows only its header, so its rows add no height even when one of them
        // is open.
        const int rows = block.bCollapsed
                             ? 0
                             : block.nRows * kRowHeight +
                                   (block.nOpenRow >= 0 ? m_nEditorHeight - kRowHeight : 0);
        block.nHeight = block.nHeader + rows;
        y += block.nHeight;
        m_blocks.push_back(block);
    }
    if (m_bEditingNew) {
        // A new task's row, below everything, until it is stored.
        Block block;
        // Group -1 marks this block as belonging to no model group; painting and hit-testing skip
        // it.
        block.nGroup = -1;
        block.nTop = y;
        block.nRows = 1;
        block.nOpenRow = 0;
        block.nHeight = m_nEditorHeight;
        y += block.nHeight;
        m_blocks.push_back(block);
    }
    // The scroll range, the editor's place and the empty state all follow from the new content
    // height.
    m_nContentHeight = y;
    UpdateScrollBar();
    PlaceEditor();
    CheckEmpty();
    viewport()->update();
}

void CMultiListView::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    // The range ends where the last page is full; content shorter than the viewport gives 0 to 0.
    bar->setRange(0, std::max(0, m_nContentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(kRowHeight);
}

void CMultiListView::CheckEmpty() {
    const bool empty = IsEmpty();
    // emptyChanged is sent only when the state flips, not on every relayout.
    if (m_bEmpty == empty) return;
    m_bEmpty = empty;
    emit emptyChanged(empty);
}

bool CMultiListView::IsEmpty() const {
    // An open new-task row counts as content even when there are no tasks.
    return m_model.TaskCount() == 0 && !m_bEditingNew;
}

const CMultiListView::Block* CMultiListView::BlockOf(const QModelIndex& index) const {
    if (!index.isValid() || !index.parent().isValid()) return nullptr;
    const int g = index.parent().row();
    // Block g must be group g; any mismatch, or a group beyond the blocks, gives null.
    if (g < 0 || g >= static_cast<int>(m_blocks.size()) || m_blocks[g].nGroup != g) return nullptr;
    return &m_blocks[g];
}

QRect CMultiListView::RowRect(const QModelIndex& index) const {
    const Block* block = BlockOf(index);
    // Collapsed rows have no rect, so cell lookups give empty rects and the editor hides.
    if (!block || block->bCollapsed) return {};
    return QRect(0, RowTop(*block, index.row()) - ScrollY(), viewport()->width(),
                 RowHeight(*block, index.row()));
}

QRect CMultiListView::HeaderRect(int group) const {
    if (group < 0 || group >= static_cast<int>(m_blocks.size())) return {};
    const Block& block = m_blocks[group];
    return QRect(0, block.nTop - ScrollY(), viewport()->width(), block.nHeader);
}

QRect CMultiListView::CellRect(const QModelIndex& index, RowCell cell) const {
    const QRect row = RowRect(index);
    if (row.isEmpty()) return {};
    // Cells come from the same layout that painting uses, so hit-testing and drawing agree.
    return LayOutRow(ContentOf(index), row, m_fonts).Cell(cell);
}

QModelIndex CMultiListView::IndexAt(const QPoint& point) const {
    // Works in content coordinates: viewport y plus the scroll offset.
    const int y = point.y() + ScrollY();
    // upper_bound finds the first block starting below y, so the block before it is the only one
    // that can hold y.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), y,
                               [](int value, const Block& b) { return value < b.nTop; });
    if (it == m_blocks.begin()) return {};
    const Block& block = *(it - 1);
    if (y >= block.nTop + block.nHeight || block.nGroup < 0) return {};
    const int offset = y - block.nTop - block.nHeader;
    if (offset < 0 || block.bCollapsed) return {};
    int row = offset / kRowHeight;
    // Rows below an open row are shifted by the editor. With h 24, E 100 and row 1 open, offset
    // 130 first gives row 5. afterOpen = 130 - 24 - 100 = 6 then makes it row 2. Offset 110 gives
    // afterOpen -14, which falls inside the editor at row 1.
    if (block.nOpenRow >= 0 && row > block.nOpenRow) {
        const int afterOpen = offset - block.nOpenRow * kRowHeight - m_nEditorHeight;
        row = afterOpen < 0 ? block.nOpenRow : block.nOpenRow + 1 + afterOpen / kRowHeight;
    }
    if (row < 0 || row >= block.nRows) return {};
    return m_model.index(row, 0, m_model.index(block.nGroup, 0));
}

int CMultiListView::GroupHeaderAt(const QPoint& point) const {
    const int y = point.y() + ScrollY();
    // A linear scan; hidden headers (height 0) and the new-task block never match.
    for (const Block& block : m_blocks)
        if (block.nGroup >= 0 && block.nHeader > 0 && y >= block.nTop &&
            y < block.nTop + block.nHeader)
            return block.nGroup;
    return -1;
}

RowContent CMultiListView::ContentOf(const QModelIndex& index) const {
    // Collects everything LayOutRow and painting need from the model's roles; the layout is
    // rebuilt from this on each use.
    RowContent c;
    c.sTitle = index.data().toString();
    c.sStart = index.data(StartTextRole).toString();
    c.startColor = LabelColor(index.data(StartToneRole).toInt());
    c.sDeadline = index.data(DeadlineTextRole).toString();
    c.deadlineColor = LabelColor(index.data(DeadlineToneRole).toInt());
    c.sContext = index.data(ContextRole).toString();
    c.sProject = index.data(ProjectRole).toString();
    c.tags = index.data(TagsRole).toStringList();
    c.nPriority = index.data(PriorityRole).toInt();
    c.bRepeating = index.data(RepeatingRole).toBool();
    c.bNotes = index.data(HasNotesRole).toBool();
    c.bReminder = index.data(HasReminderRole).toBool();
    c.bForwarded = index.data(ForwardedRole).toBool();
    c.bCanDrag = index.data(CanDragRole).toBool();
    // A check box shows only where the check state role has a value.
    c.bCheckBox = index.data(Qt::CheckStateRole).isValid();
    return c;
}

QString CMultiListView::CellToolTip(const QModelIndex& index, RowCell cell) const {
    switch (cell) {
        case RowCell::Repeat:
            return index.data(RepeatTextRole).toString();
        case RowCell::Notes:
            return index.data(NotesRole).toString();
        case RowCell::Reminder:
            return index.data(ReminderLinesRole).toStringList().join(QLatin1Char('\n'));
        case RowCell::Forward:
            return index.data(ForwardLinesRole).toStringList().join(QLatin1Char('\n'));
        case RowCell::Title: {
            // The whole title when the row had to cut it.
            const QRect row = RowRect(index);
            const RowLayout layout = LayOutRow(ContentOf(index), row, m_fonts);
            const QString title = index.data().toString();
            // A tip shows only when the layout shortened the title, and then it gives the whole
            // title.
            return layout.sTitle != title ? title : QString();
        }
        case RowCell::Tags:
            return index.data(TagsRole).toStringList().join(QStringLiteral(", "));
        default:
            return {};
    }
}

void CMultiListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, kPageBackground);
    const int scroll = ScrollY();
    // The visible band in content coordinates; since blocks are sorted by top, the loop stops at
    // the first one below it.
    const int top = scroll, bottom = scroll + area.height();
    const int lastGroup = m_model.rowCount() - 1;
    for (const Block& block : m_blocks) {
        if (block.nTop + block.nHeight <= top) continue;
        if (block.nTop >= bottom) break;
        if (block.nGroup < 0) continue;  // the new task's row: its editor covers it
        if (block.nHeader > 0)
            PaintHeader(painter, block, QRect(0, block.nTop - scroll, area.width(), block.nHeader));
        if (block.bCollapsed) continue;
        const QModelIndex group = m_model.index(block.nGroup, 0);
        // The first row that can show, found by arithmetic on fixed heights.
        int first = std::max(0, (top - block.nTop - block.nHeader) / kRowHeight - 1);
        // Starting one row early covers a partly shown row. Rows after an open row lie lower than
        // plain division assumes, so the computed row can be past the first visible one. Starting
        // at the open row instead never skips a row, and the loop's own test passes over rows
        // above the band.
        if (block.nOpenRow >= 0 && first > block.nOpenRow) first = block.nOpenRow;
        for (int row = first; row < block.nRows; ++row) {
            const int rowTop = RowTop(block, row);
            if (rowTop >= bottom) break;
            const int height = RowHeight(block, row);
            if (rowTop + height <= top) continue;
            if (row == block.nOpenRow) continue;  // the editor paints itself
            // The last row of a group is drawn without a separator at its foot.
            const bool last = row == block.nRows - 1;
            PaintRow(painter, m_model.index(row, 0, group),
                     QRect(0, rowTop - scroll, area.width(), height),
                     last && block.nGroup <= lastGroup);
        }
    }
}

void CMultiListView::PaintHeader(QPainter& painter, const Block& block, const QRect& rect) const {
    const QModelIndex group = m_model.index(block.nGroup, 0);
    painter.fillRect(rect, kPageBackground);
    QFont font = m_fonts.title;
    painter.setFont(font);
    painter.setPen(kHeaderText);
    const QFontMetrics metrics(font);
    const int textTop = rect.top() + (block.nGroup == 0 ? 3 : 4);
    const WxPictureStrip arrow(QStringLiteral("group-arrow"), 9, 9);
    // Room left for the title after a 20-pixel indent, the arrow and 8 pixels on each side of it;
    // longer titles are cut with an ellipsis.
    const int room = rect.width() - 20 - 8 - arrow.FrameSize().width() - 8;
    const QString title = metrics.elidedText(group.data().toString(), Qt::ElideRight, room);
    const QRect textRect(rect.left() + 20, textTop, metrics.horizontalAdvance(title),
                         metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    // The arrow sits 8 pixels right of the title, centred on its line; frame 1 marks a collapsed
    // group, frame 0 an open one.
    arrow.DrawFrame(painter,
                    QPoint(textRect.right() + 1 + 8,
                           textRect.top() + (metrics.height() - arrow.FrameSize().height()) / 2),
                    block.bCollapsed ? 1 : 0);
}

void CMultiListView::PaintRow(QPainter& painter, const QModelIndex& index, const QRect& rect,
                              bool last) const {
    const RowContent content = ContentOf(index);
    const RowLayout layout = LayOutRow(content, rect, m_fonts);
    // Compared as plain indexes, so a persistent index whose row was removed matches nothing.
    const bool selected = index == QModelIndex(m_current);
    const bool hovered = index == QModelIndex(m_hover);
    const bool pressedHere = index == QModelIndex(m_pressed);

    painter.fillRect(rect, kRowBackground);
    const QColor priority = PriorityColor(content.nPriority);
    if (priority.isValid())
        painter.fillRect(QRect(rect.left(), rect.top(), 6, rect.height()), priority);
    // Selection wins over hover; the highlight leaves the 6-pixel priority stripe and a matching
    // right margin uncovered.
    if (selected || hovered)
        painter.fillRect(rect.adjusted(6, 1, -6, 0), selected ? kSelected : kHovered);
    if (!last) {
        painter.setPen(kSeparator);
        painter.drawLine(rect.left() + 6, rect.bottom(), rect.right() - 6, rect.bottom());
    }

    const auto cellHovered = [&](RowCell cell) { return hovered && m_hoverCell == cell; };
    if (content.bCanDrag) {
        const WxPictureStrip handle(QStringLiteral("drag-handle"), 8, 16);
        handle.DrawFrame(painter, layout.Cell(RowCell::Handle).topLeft(),
                         cellHovered(RowCell::Handle) ? 1 : 0);
    }
    if (content.bCheckBox) {
        const WxPictureStrip box(QStringLiteral("check-box"), kIconSize, kIconSize);
        // Check box frames: 0 plain, 1 selected row, 2 hovered row; +6 while pressed on the box,
        // +3 while hovering it, +9 when checked. A checked, selected row pressed on its box uses 1
        // + 6 + 9 = 16.
        int frame = selected ? 1 : hovered ? 2 : 0;
        if (pressedHere && m_pressedCell == RowCell::Check)
            frame += 6;
        else if (cellHovered(RowCell::Check))
            frame += 3;
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) frame += 9;
        box.DrawFrame(painter, layout.Cell(RowCell::Check).topLeft(), frame);
    }
    const auto icon = [&](RowCell cell, const char* picture) {
        const QRect& r = layout.Cell(cell);
        // Cells the layout left empty draw nothing; each icon sits 6 pixels into its cell.
        if (r.isEmpty()) return;
        WxPictureStrip(QString::fromLatin1(picture), kIconSize, kIconSize)
            .DrawFrame(painter, QPoint(r.left() + 6, r.top()), cellHovered(cell) ? 1 : 0);
    };
    icon(RowCell::Repeat, "icon-repeat");
    icon(RowCell::Notes, "icon-notes");
    icon(RowCell::Reminder, "icon-reminder");
    icon(RowCell::Forward, "icon-forward");

    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    const auto text = [&](RowCell cell, const QString& shown, const QFont& font,
                          const QColor& color, bool fromRight = false) {
        const QRect& r = layout.Cell(cell);
        if (r.isEmpty() || shown.isEmpty()) return;
        painter.setFont(font);
        painter.setPen(color);
        // Right-aligned text (the deadline) keeps 6 pixels from the cell's right, the rest 6 from
        // its left.
        if (fromRight)
            painter.drawText(r.adjusted(0, 0, -6, 0), flags | Qt::AlignRight, shown);
        else
            painter.drawText(r.adjusted(6, 0, 0, 0), flags | Qt::AlignLeft, shown);
    };
    text(RowCell::Start, layout.sStart, m_fonts.label, content.startColor);
    text(RowCell::Title, layout.sTitle, m_fonts.title, kTitleText);
    text(RowCell::Context, layout.sContext, m_fonts.label, kContextText);
    text(RowCell::Project, layout.sProject, m_fonts.label, kProjectText);
    text(RowCell::Deadline, layout.sDeadline, m_fonts.label, content.deadlineColor, true);
    if (!layout.tags.empty()) {
        painter.setFont(m_fonts.label);
        // Antialiasing is used only for the rounded tag chips; it and the brush are reset
        // afterwards so the separators below draw as before.
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const auto& [tagRect, tag] : layout.tags) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kTagBackground);
            painter.drawRoundedRect(tagRect, 3, 3);
            painter.setPen(kTagText);
            painter.drawText(tagRect, Qt::AlignCenter | Qt::TextSingleLine, tag);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(kSeparator);
    // Dividers between cells stop 5 pixels short of the row's top and bottom.
    for (int x : layout.separators) painter.drawLine(x, rect.top() + 5, x, rect.bottom() - 5);
}

void CMultiListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
    PlaceEditor();
}

// Painting reads ScrollY each time, so a scroll only needs the editor moved and a repaint.
void CMultiListView::scrollContentsBy(int, int) {
    PlaceEditor();
    viewport()->update();
}

void CMultiListView::PlaceEditor() {
    if (!m_pEditor) return;
    QRect rect;
    // A new task's editor sits on the trailing block; otherwise it takes its row's rect, which is
    // empty when the row is collapsed or gone, and then the editor hides.
    if (m_bEditingNew && !m_blocks.empty() && m_blocks.back().nGroup < 0)
        rect = QRect(0, m_blocks.back().nTop - ScrollY(), viewport()->width(), m_nEditorHeight);
    else
        rect = RowRect(m_editing);
    if (rect.isEmpty()) {
        m_pEditor->hide();
        return;
    }
    // Inset 6 pixels on each side, like the row highlight.
    m_pEditor->setGeometry(rect.adjusted(6, 0, -6, 0));
    m_pEditor->show();
}

void CMultiListView::ScrollTo(const QModelIndex& index) {
    const Block* block = BlockOf(index);
    if (!block) return;
    const int top = RowTop(*block, index.row());
    const int bottom = top + RowHeight(*block, index.row());
    QScrollBar* bar = verticalScrollBar();
    // Scrolls the least needed: up to the row's top, including the header when it is the group's
    // first row, or down until its bottom meets the viewport's.
    if (top < bar->value())
        bar->setValue(top - (index.row() == 0 ? block->nHeader : 0));
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

QModelIndex CMultiListView::CurrentIndex() const {
    return m_current;
}

std::optional<TaskKey> CMultiListView::CurrentKey() const {
    if (!m_current.isValid()) return std::nullopt;
    return KeyOfIndex(m_current);
}

void CMultiListView::SetCurrent(const QModelIndex& index, bool notify) {
    const bool changed = QModelIndex(m_current) != index;
    // Only task rows become current; anything else clears both the index and the saved key.
    m_current = IsTask(index) ? QPersistentModelIndex(index) : QPersistentModelIndex();
    m_currentKey =
        m_current.isValid() ? std::optional<TaskKey>(KeyOfIndex(m_current)) : std::nullopt;
    viewport()->update();
    // With notify false no currentChanged is sent, but accessibility still hears of any change.
    if (changed && notify) emit currentChanged(m_current.isValid());
    if (changed) NotifyAccessibility();
}

void CMultiListView::NotifyAccessibility() {
    // A screen reader follows the current row.
    if (!QAccessible::isActive() || !m_current.isValid()) return;
    auto* view = dynamic_cast<AccessibleTaskView*>(QAccessible::queryAccessibleInterface(this));
    if (!view) return;
    if (QAccessibleInterface* row = view->ChildFor(m_current)) {
        QAccessibleEvent selection(row, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
        if (hasFocus()) {
            QAccessibleEvent focus(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

bool CMultiListView::SetCurrentKey(const TaskKey& key) {
    const QModelIndex index = m_model.IndexOf(key.first, key.second);
    if (!index.isValid()) return false;
    SetCurrent(index);
    ScrollTo(index);
    return true;
}

void CMultiListView::ClearCurrent() {
    SetCurrent(QModelIndex());
}

void CMultiListView::RestoreCurrent() {
    // Nothing to do while the persistent index still holds, or when no key was saved.
    if (m_current.isValid() || !m_currentKey) return;
    // The row moved (removed and inserted again elsewhere): find it by key.
    const QModelIndex again = m_model.IndexOf(m_currentKey->first, m_currentKey->second);
    if (again.isValid()) {
        m_current = again;
    } else {
        // The task is gone: the key is dropped and listeners learn that nothing is current.
        m_currentKey.reset();
        emit currentChanged(false);
    }
}

void CMultiListView::MoveCurrent(int step) {
    // Rows in display order, across groups; a collapsed group opens when
    // the current row moves into it.
    const int groups = m_model.rowCount();
    if (groups == 0) return;
    QModelIndex current = m_current;
    // With no current row, a step down starts before the first row of the first group and a step
    // up after the last of the last, so the first step lands on an end row.
    int g = 0, row = -1;
    if (current.isValid()) {
        g = current.parent().row();
        row = current.row();
    } else {
        g = step > 0 ? 0 : groups - 1;
        row = step > 0 ? -1 : m_model.rowCount(m_model.index(g, 0));
    }
    // E.g. current on the last of 3 rows in group 0 with step 1: row becomes 3, out of range, so
    // group 1 is tried at row 0; empty groups are passed over the same way.
    row += step;
    while (g >= 0 && g < groups) {
        const QModelIndex group = m_model.index(g, 0);
        const int rows = m_model.rowCount(group);
        if (row >= 0 && row < rows) {
            // Moving into a collapsed group opens it in the model so the row has a place to show.
            if (group.data(GroupCollapsedRole).toBool())
                m_model.setData(group, false, GroupCollapsedRole);
            const QModelIndex next = m_model.index(row, 0, group);
            SetCurrent(next);
            ScrollTo(next);
            return;
        }
        g += step > 0 ? 1 : -1;
        // At either end of the list the loop stops and the current row stays as it was.
        if (g < 0 || g >= groups) break;
        row = step > 0 ? 0 : m_model.rowCount(m_model.index(g, 0)) - 1;
    }
}

void CMultiListView::ToggleGroup(int group) {
    const QModelIndex index = m_model.index(group, 0);
    if (!index.isValid()) return;
    m_model.setData(index, !index.data(GroupCollapsedRole).toBool(), GroupCollapsedRole);
}

bool CMultiListView::OpenCurrent() {
    if (!m_current.isValid()) return false;
    // Already editing the current row counts as success.
    if (m_editing.isValid() && QModelIndex(m_editing) == QModelIndex(m_current)) return true;
    OpenRow(m_current);
    // Reports whether an editor is open afterwards.
    return m_pEditor != nullptr;
}

void CMultiListView::OpenRow(const QModelIndex& index) {
    if (!IsTask(index) || !m_editorFactory) return;
    const TaskKey key = KeyOfIndex(index);
    // The open editor saves first; if it refuses, this row is not opened.
    if (!CloseEditor()) return;
    // The close may have moved rows: look the row up again.
    const QModelIndex row = m_model.IndexOf(key.first, key.second);
    if (!row.isValid()) return;
    // The factory gets the viewport as parent, the task's key and the box shown; it may return
    // null.
    RowEditor* editor = m_editorFactory(viewport(), key, m_model.ShownBox());
    if (!editor) return;
    m_pEditor = editor;
    m_editing = row;
    // The editor is never shorter than a row, so the block arithmetic never shrinks a row.
    m_nEditorHeight = std::max(kRowHeight, editor->sizeHint().height());
    ConnectEditor(editor);
    SetCurrent(row);
    // Relayout runs after m_editing is set, so the row's block takes the editor's height, and
    // before ScrollTo, which reads it.
    Relayout();
    ScrollTo(row);
    editor->show();
    editor->setFocus();
}

void CMultiListView::ConnectEditor(RowEditor* editor) {
    // The editor may ask to change height at any time; the blocks are rebuilt at once.
    connect(editor, &RowEditor::heightWanted, this, [this](int height) {
        m_nEditorHeight = std::max(kRowHeight, height);
        Relayout();
    });
    connect(editor, &RowEditor::closeRequested, this, [this] { CloseEditor(); });
    connect(editor, &RowEditor::statusMessage, this, &CMultiListView::statusMessage);
    connect(editor, &RowEditor::completeRequested, this, [this, editor] {
        const TaskKey key = editor->Key();
        // A new task has an empty id and nothing to complete yet.
        if (key.first.empty()) return;
        const QModelIndex row = m_model.IndexOf(key.first, key.second);
        if (row.isValid()) RowAction(row, 1);
    });
}

void CMultiListView::OpenNewTask() {
    if (!m_editorFactory || !CloseEditor()) return;
    // An empty key asks the factory for a new-task editor.
    RowEditor* editor = m_editorFactory(viewport(), TaskKey{}, m_model.ShownBox());
    if (!editor) return;
    m_pEditor = editor;
    m_bEditingNew = true;
    m_editing = QPersistentModelIndex();
    m_nEditorHeight = std::max(kRowHeight, editor->sizeHint().height());
    ConnectEditor(editor);
    ClearCurrent();
    Relayout();
    // The new row is last, so scrolling to the maximum shows it.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    editor->show();
    editor->setFocus();
}

bool CMultiListView::CloseEditor() {
    RowEditor* editor = m_pEditor;
    // A nested call made while a save is running returns at once and reports success.
    if (!editor || m_bClosing) return true;
    m_bClosing = true;
    const wexo::Box box = m_model.ShownBox();
    bool saved = true;
    // In Completed and Trash the editor is not saved, only closed.
    if (box != wexo::Box::Completed && box != wexo::Box::Trash) {
        editor->SaveEditor(saved);
        if (!saved) {
            // The editor said why; it stays open with what was typed.
            m_bClosing = false;
            return false;
        }
    }
    // The key is read before the editor is released, to reselect its row after the relayout.
    const TaskKey key = editor->Key();
    m_pEditor = nullptr;
    m_editing = QPersistentModelIndex();
    m_bEditingNew = false;
    m_nEditorHeight = kRowHeight;
    editor->hide();
    // deleteLater keeps the editor alive until control returns to the event loop, since this can
    // run from the editor's own closeRequested signal.
    editor->deleteLater();
    m_bClosing = false;
    Relayout();
    if (!key.first.empty()) {
        const QModelIndex row = m_model.IndexOf(key.first, key.second);
        if (row.isValid()) SetCurrent(row);
    }
    // Focus returns to the list so keys keep working once the editor is gone.
    setFocus();
    return true;
}

void CMultiListView::RowAction(const QModelIndex& index, int action) {
    if (!IsTask(index)) return;
    const TaskKey key = KeyOfIndex(index);
    const wexo::Box box = m_model.ShownBox();
    // An open editor is saved first; a refused save cancels the action.
    if (m_pEditor && !CloseEditor()) return;
    // Action 1 completes a task, or un-completes it in the Completed box, and does nothing in
    // Trash; action 2 trashes it, or deletes it when already in Trash.
    if (action == 1) {
        if (box == wexo::Box::Trash) return;
        m_commands.Complete(key, box != wexo::Box::Completed);
    } else if (action == 2) {
        if (box == wexo::Box::Trash)
            m_commands.Delete(key);
        else
            m_commands.Trash(key, true);
    }
}

void CMultiListView::RemoveCurrent() {
    if (m_current.isValid()) RowAction(m_current, 2);
}

void CMultiListView::ToggleCurrent() {
    if (m_current.isValid()) RowAction(m_current, 1);
}

void CMultiListView::UpdateHover(const QPoint& point) {
    const QModelIndex index = IndexAt(point);
    RowCell cell = RowCell::None;
    // The open row's cells give no hover, and the drag handle counts only where dragging is
    // allowed.
    if (IsTask(index) && QModelIndex(m_editing) != index) {
        const RowLayout layout = LayOutRow(ContentOf(index), RowRect(index), m_fonts);
        cell = layout.CellAt(point);
        if (cell == RowCell::Handle && !index.data(CanDragRole).toBool()) cell = RowCell::None;
    }
    // Nothing changes while the same cell of the same row stays under the pointer, so the cursor
    // and tip are not reset on every move.
    if (index == QModelIndex(m_hover) && cell == m_hoverCell) return;
    m_hover = index;
    m_hoverCell = cell;
    viewport()->setCursor(cell == RowCell::Handle ? Qt::SizeAllCursor : Qt::ArrowCursor);
    m_pTip->SetToolText(viewport(), IsTask(index) ? CellToolTip(index, cell) : QString());
    viewport()->update();
}

void CMultiListView::mouseMoveEvent(QMouseEvent* event) {
    UpdateHover(event->position().toPoint());
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CMultiListView::leaveEvent(QEvent* event) {
    m_hover = QPersistentModelIndex();
    m_hoverCell = RowCell::None;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void CMultiListView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    // Headers toggle on press, not on release.
    const int header = GroupHeaderAt(point);
    if (header >= 0) {
        ToggleGroup(header);
        return;
    }
    const QModelIndex index = IndexAt(point);
    if (!IsTask(index)) {
        // A click beside every row closes the open one, saving it.
        CloseEditor();
        return;
    }
    const RowLayout layout = LayOutRow(ContentOf(index), RowRect(index), m_fonts);
    const RowCell cell = layout.CellAt(point);
    // A press on the handle starts the drag at once; other cells wait for release.
    if (cell == RowCell::Handle && index.data(CanDragRole).toBool()) {
        StartDrag(index);
        return;
    }
    m_pressed = index;
    m_pressedCell = cell;
    viewport()->update();
}

void CMultiListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const QModelIndex index = IndexAt(point);
    const QModelIndex pressed = m_pressed;
    const RowCell pressedCell = m_pressedCell;
    m_pressed = QPersistentModelIndex();
    m_pressedCell = RowCell::None;
    viewport()->update();
    // A click counts only when released over the row it was pressed on.
    if (!pressed.isValid() || index != pressed) return;
    // The key is taken now because closing the editor may save and move rows.
    const TaskKey key = KeyOfIndex(index);
    // A release on the row being edited leaves its editor open.
    if (m_pEditor && QModelIndex(m_editing) != index && !CloseEditor()) return;
    const QModelIndex row = m_model.IndexOf(key.first, key.second);
    if (!row.isValid()) return;  // the saved task left the box
    SetCurrent(row);
    const RowLayout layout = LayOutRow(ContentOf(row), RowRect(row), m_fonts);
    // The check box acts only when both press and release fall on it.
    if (pressedCell == RowCell::Check && layout.CellAt(point) == RowCell::Check) {
        RowAction(row, 1);
        return;
    }
    // A single click is confirmed once the double-click time has passed.
    m_clicked = row;
    // A double click arriving first stops this timer, so no rowClicked is sent for it.
    m_clickTimer.start(QApplication::doubleClickInterval(), this);
}

void CMultiListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_clickTimer.stop();
    m_clicked = QPersistentModelIndex();
    const QPoint point = event->position().toPoint();
    if (GroupHeaderAt(point) >= 0) {
        ToggleGroup(GroupHeaderAt(point));
        return;
    }
    const QModelIndex index = IndexAt(point);
    if (!IsTask(index)) return;
    const RowLayout layout = LayOutRow(ContentOf(index), RowRect(index), m_fonts);
    if (layout.CellAt(point) == RowCell::Check) return;  // a fast second click on the box
    // Double-clicking the row being edited closes it, saving; any other task row opens.
    if (QModelIndex(m_editing) == index) {
        CloseEditor();
        return;
    }
    OpenRow(index);
}

void CMultiListView::timerEvent(QTimerEvent* event) {
    // Only the click timer is handled here; other timers go to the base class.
    if (event->timerId() != m_clickTimer.timerId()) return QAbstractScrollArea::timerEvent(event);
    m_clickTimer.stop();
    // rowClicked gets the pressed row, if it still exists.
    if (m_clicked.isValid()) emit rowClicked(m_clicked);
    m_clicked = QPersistentModelIndex();
}

void CMultiListView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Down:
            // Ctrl+Down and Ctrl+Up ask to step to another box instead of another row.
            if (ctrl)
                emit boxStepRequested(1);
            else
                MoveCurrent(1);
            return;
        case Qt::Key_Up:
            if (ctrl)
                emit boxStepRequested(-1);
            else
                MoveCurrent(-1);
            return;
        case Qt::Key_Home:
            // Clearing first makes MoveCurrent start from the very first row, or with End from the
            // very last.
            ClearCurrent();
            MoveCurrent(1);
            return;
        case Qt::Key_End:
            ClearCurrent();
            MoveCurrent(-1);
            return;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            // A page moves one row fewer than fit, and at least one; each step may cross groups
            // and open collapsed ones.
            const int rows = std::max(1, viewport()->height() / kRowHeight - 1);
            for (int i = 0; i < rows; ++i) MoveCurrent(event->key() == Qt::Key_PageDown ? 1 : -1);
            return;
        }
        case Qt::Key_Delete:
            RemoveCurrent();
            return;
        case Qt::Key_Space:
            ToggleCurrent();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenCurrent();
            return;
        case Qt::Key_Escape:
            if (m_pEditor) CloseEditor();
            return;
        case Qt::Key_Menu:
            if (m_current.isValid()) {
                ScrollTo(m_current);
                const QRect row = RowRect(m_current);
                // The menu opens at the row's middle once the row is scrolled into view.
                ShowContextMenu(m_current, viewport()->mapToGlobal(row.center()));
            }
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void CMultiListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    NotifyAccessibility();
    viewport()->update();
}

void CMultiListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool CMultiListView::viewportEvent(QEvent* event) {
    // Qt's own tooltip is suppressed; UpdateHover already gave the CWxTip the cell's text.
    if (event->type() == QEvent::ToolTip) return true;  // the kit's tip shows cell tips
    return QAbstractScrollArea::viewportEvent(event);
}

void CMultiListView::contextMenuEvent(QContextMenuEvent* event) {
    // The event position is in the scroll area's coordinates and is mapped into the viewport's
    // before hit-testing.
    const QModelIndex index = IndexAt(viewport()->mapFrom(this, event->pos()));
    if (!IsTask(index)) return;
    // An editor open on another row saves first, and the row is looked up again by key because the
    // save may move it.
    if (m_pEditor && QModelIndex(m_editing) != index) {
        const TaskKey key = KeyOfIndex(index);
        if (!CloseEditor()) return;
        const QModelIndex again = m_model.IndexOf(key.first, key.second);
        if (!again.isValid()) return;
        SetCurrent(again);
        ShowContextMenu(again, event->globalPos());
        return;
    }
    SetCurrent(index);
    ShowContextMenu(index, event->globalPos());
}

void CMultiListView::ShowContextMenu(const QModelIndex& index, const QPoint& global) {
    const TaskKey key = KeyOfIndex(index);
    const wexo::Box box = m_model.ShownBox();
    // What the rules look at, from a copy of the stored task.
    TaskRecord task;
    {
        // The store is read under its mutex and the task copied out, so the menu's rules work on a
        // snapshot; a task not found gets only its id and repeat number.
        std::lock_guard lock(m_commands.Store().Mutex());
        TaskRecord* stored = nullptr;
        if (m_commands.Store().FindTask(key.first, key.second, stored) == WX_OK) {
            task = *stored;
        } else {
            task.sId = key.first;
            task.sRepeatNo = key.second;
        }
    }
    const QString project = index.data(ProjectRole).toString();
    const QString context = index.data(ContextRole).toString();
    const QStringList tags = index.data(TagsRole).toStringList();

    CWxMenu menu(this);
    CWxMenu* move = menu.AddSubMenu(Utf8(lpWxMenuMove));
    // One Move entry for each box from Inbox up to WaitingFor; CanMoveTask enables each one from
    // the task and the shown box.
    for (int b = 0; b <= static_cast<int>(wexo::Box::WaitingFor); ++b) {
        QAction* action = move->AddItem(
            kMoveFirst + b, CWxMenuItem{QString::fromLatin1(BoxIconKey(static_cast<wexo::Box>(b))),
                                        0, Utf8(BoxTitle(static_cast<wexo::Box>(b)))});
        action->setEnabled(CanMoveTask(task, box, static_cast<wexo::Box>(b)));
    }
    CWxMenu* projects = menu.AddSubMenu(Utf8(lpWxMenuProject));
    const std::vector<std::string> projectNames = m_commands.Board().Projects().Names();
    QAction* noProject = projects->AddItem(kNoProject, CWxMenuText{Utf8(lpWxNoProject)});
    noProject->setCheckable(true);
    // "No Project" is checked when the row has no project, a project entry when its name matches.
    noProject->setChecked(project.isEmpty());
    for (std::size_t k = 0; k < projectNames.size(); ++k) {
        const QString name = QString::fromStdString(projectNames[k]);
        QAction* action =
            projects->AddItem(kNoProject + 1 + static_cast<int>(k), CWxMenuText{name});
        action->setCheckable(true);
        action->setChecked(name == project);
    }
    CWxMenu* contexts = menu.AddSubMenu(Utf8(lpWxMenuContext));
    const std::vector<std::string> contextNames = m_commands.Board().Contexts().Names();
    QAction* noContext = contexts->AddItem(kNoContext, CWxMenuText{Utf8(lpWxNoContext)});
    noContext->setCheckable(true);
    noContext->setChecked(context.isEmpty());
    for (std::size_t k = 0; k < contextNames.size(); ++k) {
        const QString name = QString::fromStdString(contextNames[k]);
        QAction* action =
            contexts->AddItem(kNoContext + 1 + static_cast<int>(k), CWxMenuText{name});
        action->setCheckable(true);
        action->setChecked(name == context);
    }
    const std::vector<std::string> tagNames = m_commands.Board().Tags().Names();
    CWxMenu* tagMenu = nullptr;
    if (tagNames.empty()) {
        // With no tags the Tag entry is a disabled plain item, tagMenu stays null and is skipped
        // when connecting.
        menu.AddItem(kTagFirst - 1, CWxMenuText{Utf8(lpWxMenuTag)})->setEnabled(false);
    } else {
        tagMenu = menu.AddSubMenu(Utf8(lpWxMenuTag));
        for (std::size_t k = 0; k < tagNames.size(); ++k) {
            const QString name = QString::fromStdString(tagNames[k]);
            QAction* action = tagMenu->AddItem(kTagFirst + static_cast<int>(k), CWxMenuText{name});
            action->setCheckable(true);
            action->setChecked(tags.contains(name));
        }
    }
    menu.AddSeparator();
    menu.AddItem(kDelete, CWxMenuText{Utf8(lpWxMenuDelete)})->setEnabled(box != wexo::Box::Trash);

    // The menu and each submenu report their own choices, so all are connected to one handler; -1
    // means the menu was dismissed.
    int command = -1;
    const auto take = [&command](int chosen) { command = chosen; };
    connect(&menu, &CWxMenuBase::commandChosen, this, take);
    for (CWxMenu* sub : {move, projects, contexts, tagMenu})
        if (sub) connect(sub, &CWxMenuBase::commandChosen, this, take);
    menu.exec(global);
    if (command < 0) return;

    bool changed = false;
    // Command ids are mapped back by range; e.g. 2228 is project index 2228 - 2225 - 1 = 2.
    if (command >= kMoveFirst && command <= kMoveFirst + static_cast<int>(wexo::Box::WaitingFor)) {
        DropOutcome outcome = DropOutcome::Done;
        m_commands.Move(key, box, static_cast<wexo::Box>(command - kMoveFirst), outcome);
    } else if (command == kNoProject) {
        m_commands.SetProject(key, "", changed);
    } else if (command > kNoProject && command < kNoContext) {
        const std::size_t k = static_cast<std::size_t>(command - kNoProject - 1);
        if (k < projectNames.size()) m_commands.SetProject(key, projectNames[k], changed);
    } else if (command == kNoContext) {
        m_commands.SetContext(key, "", changed);
    } else if (command > kNoContext && command < kTagFirst - 1) {
        const std::size_t k = static_cast<std::size_t>(command - kNoContext - 1);
        if (k < contextNames.size()) m_commands.SetContext(key, contextNames[k], changed);
    } else if (command >= kTagFirst) {
        const std::size_t k = static_cast<std::size_t>(command - kTagFirst);
        if (k < tagNames.size()) m_commands.ToggleTag(key, tagNames[k], changed);
    } else if (command == kDelete) {
        // Delete goes through RowAction, so outside Trash it trashes the task.
        RowAction(index, 2);
    }
}

void CMultiListView::StartDrag(const QModelIndex& index) {
    // The key is taken before the editor closes, because the save may move rows.
    const TaskKey key = KeyOfIndex(index);
    if (m_pEditor && !CloseEditor()) return;
    const QModelIndex row = m_model.IndexOf(key.first, key.second);
    if (!row.isValid()) return;
    SetCurrent(row);
    const QRect rect = RowRect(row);
    // The pixmap matches the widget's device pixel ratio, so the drag picture has as many pixels
    // as the row on screen.
    QPixmap picture(rect.size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        // The row is painted at its viewport rect shifted to the pixmap's origin; last = true
        // leaves off the separator.
        painter.translate(-rect.topLeft());
        PaintRow(painter, row, rect, true);
    }
    WxRunTaskDrag(viewport(), WxTaskKey{key.first, key.second}, picture);
    // The target moved the task through the task commands; whatever it did,
    // the lists follow the store.
    m_commands.RefreshBoxes();
}

}  // namespace wexo
