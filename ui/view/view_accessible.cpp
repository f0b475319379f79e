/*
 * Exposes the task view to Qt accessibility as a flat list in display order. AccessibleTaskView
 * turns the two-level model (groups at top level, tasks under them) into numbered children,
 * skipping hidden group headers and the rows of collapsed groups, and puts the open in-place
 * editor after them. ChildFor creates an AccessibleTaskRow for each requested index on demand,
 * registers it with QAccessible and caches its id by persistent index; Reset and the destructor
 * unregister these rows. InstallTaskViewAccessibility registers the factory that builds the view
 * interface for CMultiListView widgets.
 */
#include "view/view_accessible.h"

#include <QApplication>
#include <QScrollBar>

#include "uimodel/task_list_model.h"
#include "uimodel/task_roles.h"
#include "view/multi_list_view.h"
#include "view/row_editor.h"

namespace wexo {

namespace {

// Groups are top-level indexes; a task row always has its group as parent.
bool IsGroup(const QModelIndex& index) {
    return index.isValid() && !index.parent().isValid();
}

// Matches the class name Qt reports for the object, and only then casts it to CMultiListView; null
// lets other factories or Qt's default handle every other class.
QAccessibleInterface* TaskViewFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("wexo::CMultiListView") && object && object->isWidgetType())
        return new AccessibleTaskView(static_cast<CMultiListView*>(object));
    return nullptr;
}

}  // namespace

AccessibleTaskView::AccessibleTaskView(CMultiListView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

// Row interfaces are registered with QAccessible, so they are unregistered here rather than left
// behind the view.
AccessibleTaskView::~AccessibleTaskView() {
    Reset();
}

CMultiListView* AccessibleTaskView::View() const {
    return static_cast<CMultiListView*>(widget());
}

void AccessibleTaskView::Reset() {
    for (QAccessible::Id id : std::as_const(m_children)) QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

QWidget* AccessibleTaskView::Editor() const {
    return View()->OpenEditor();
}

int AccessibleTaskView::childCount() const {
    return RowCount() + (Editor() ? 1 : 0);
}

// Each group adds one for its header unless hidden, plus its task rows unless collapsed. Example:
// group A (header shown, 3 rows) and group B (header hidden, collapsed, 2 rows) give 1 + 3 + 0 =
// 4.
int AccessibleTaskView::RowCount() const {
    const TaskListModel& model = View()->Model();
    int n = 0;
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        if (!group.data(GroupHeaderHiddenRole).toBool()) ++n;
        if (!group.data(GroupCollapsedRole).toBool()) n += model.rowCount(group);
    }
    return n;
}

// Walks the groups in the same order as RowCount and uses up number as it goes. With A and B
// above, 0 is A's header, 1 to 3 are A's tasks 0 to 2, and 4 or a negative number gives an invalid
// index.
QModelIndex AccessibleTaskView::IndexOfChildNumber(int number) const {
    const TaskListModel& model = View()->Model();
    int n = number;
    for (int g = 0; g < model.rowCount() && n >= 0; ++g) {
        const QModelIndex group = model.index(g, 0);
        if (!group.data(GroupHeaderHiddenRole).toBool()) {
            if (n == 0) return group;
            --n;
        }
        if (group.data(GroupCollapsedRole).toBool()) continue;
        const int rows = model.rowCount(group);
        if (n < rows) return model.index(n, 0, group);
        n -= rows;
    }
    return {};
}

int AccessibleTaskView::ChildIndexOf(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    const TaskListModel& model = View()->Model();
    // For a task, the group to find is its parent.
    const QModelIndex target = IsGroup(index) ? index : index.parent();
    int n = 0;
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        const bool header = !group.data(GroupHeaderHiddenRole).toBool();
        const bool collapsed = group.data(GroupCollapsedRole).toBool();
        if (g == target.row()) {
            // A hidden header has no child number.
            if (IsGroup(index)) return header ? n : -1;
            if (collapsed) return -1;
            // Example: if the group starts at n = 4 and shows its header, task row 2 is child 7.
            return n + (header ? 1 : 0) + index.row();
        }
        // Skips the whole group exactly as RowCount counts it, so both functions agree on
        // numbering.
        n += (header ? 1 : 0) + (collapsed ? 0 : model.rowCount(group));
    }
    return -1;
}

QAccessibleInterface* AccessibleTaskView::ChildFor(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    // Rows that left the model leave invalid keys behind; drop them now and then.
    if (m_children.size() > 512) {
        for (auto it = m_children.begin(); it != m_children.end();) {
            if (!it.key().isValid()) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_children.erase(it);
            } else {
                ++it;
            }
        }
    }
    // A persistent index follows its row while the model moves it, so a row keeps the same
    // interface across reorders.
    const QPersistentModelIndex key(index);
    if (auto it = m_children.find(key); it != m_children.end()) {
        // The cached id may name an interface that was already deleted; the stale entry is then
        // dropped and a new row is made.
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(it.value()))
            return known;
        m_children.erase(it);
    }
    auto* row = new AccessibleTaskRow(View(), index);
    // Only the id is kept; the registered interface is reached through QAccessible from then on.
    m_children.insert(key, QAccessible::registerAccessibleInterface(row));
    return row;
}

// The open in-place editor comes after the rows, so that its fields are
// reachable too.
QAccessibleInterface* AccessibleTaskView::child(int index) const {
    // The editor's child number is RowCount, one past the last row.
    if (QWidget* editor = Editor(); editor && index == RowCount())
        return QAccessible::queryAccessibleInterface(editor);
    return ChildFor(IndexOfChildNumber(index));
}

int AccessibleTaskView::indexOfChild(const QAccessibleInterface* child) const {
    // Scroll bars are not counted by childCount, so they have no child number here.
    if (!child || child->role() == QAccessible::ScrollBar) return -1;
    if (QWidget* editor = Editor(); editor && child->object() == editor) return RowCount();
    // Only rows made by ChildFor carry a model index to look up.
    const auto* row = dynamic_cast<const AccessibleTaskRow*>(child);
    return row ? ChildIndexOf(row->Index()) : -1;
}

QAccessibleInterface* AccessibleTaskView::childAt(int x, int y) const {
    // x and y are global screen coordinates.
    const QPoint local = View()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = View()->IndexAt(local);
    if (index.isValid()) return ChildFor(index);
    // A point between task rows may lie on a group header; a negative result means none.
    const int header = View()->GroupHeaderAt(local);
    return header >= 0 ? ChildFor(View()->Model().index(header, 0)) : nullptr;
}

QAccessibleInterface* AccessibleTaskView::focusChild() const {
    // While focus is inside the editor, the editor is reported; otherwise the current row, or null
    // when none is current.
    if (QWidget* editor = Editor(); editor && editor->isAncestorOf(QApplication::focusWidget()))
        return QAccessible::queryAccessibleInterface(editor);
    return ChildFor(View()->CurrentIndex());
}

AccessibleTaskRow::AccessibleTaskRow(CMultiListView* view, const QModelIndex& index)
    : m_pView(view), m_index(index) {}

bool AccessibleTaskRow::isValid() const {
    // The persistent index becomes invalid once its row leaves the model.
    return m_pView && m_index.isValid();
}

QWindow* AccessibleTaskRow::window() const {
    return m_pView->window()->windowHandle();
}

QAccessibleInterface* AccessibleTaskRow::parent() const {
    return QAccessible::queryAccessibleInterface(m_pView);
}

QString AccessibleTaskRow::text(QAccessible::Text t) const {
    if (!isValid()) return {};
    switch (t) {
        case QAccessible::Name:
            return IsGroup(m_index) ? m_index.data().toString()
                                    : m_index.data(AccessibleTextRole).toString();
        case QAccessible::Description: {
            if (IsGroup(m_index)) return {};
            QStringList parts;
            const QString context = m_index.data(ContextRole).toString();
            const QString project = m_index.data(ProjectRole).toString();
            // Example: context "home", project "garden" and tag "a" give "@home, #garden, a".
            if (!context.isEmpty()) parts << QStringLiteral("@") + context;
            if (!project.isEmpty()) parts << QStringLiteral("#") + project;
            parts << m_index.data(TagsRole).toStringList();
            return parts.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

QRect AccessibleTaskRow::rect() const {
    if (!isValid()) return {};
    const QRect local =
        IsGroup(m_index) ? m_pView->HeaderRect(m_index.row()) : m_pView->RowRect(m_index);
    // A row with no laid-out area reports an empty rect instead of one mapped to the viewport's
    // corner.
    if (local.isEmpty()) return {};
    return QRect(m_pView->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role AccessibleTaskRow::role() const {
    return IsGroup(m_index) ? QAccessible::Heading : QAccessible::ListItem;
}

QAccessible::State AccessibleTaskRow::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QRect local =
        IsGroup(m_index) ? m_pView->HeaderRect(m_index.row()) : m_pView->RowRect(m_index);
    state.invisible = local.isEmpty();
    // Offscreen also covers rows laid out but scrolled outside the viewport.
    state.offscreen = local.isEmpty() || !local.intersects(m_pView->viewport()->rect());
    if (IsGroup(m_index)) {
        state.expandable = true;
        const bool collapsed = m_index.data(GroupCollapsedRole).toBool();
        state.expanded = !collapsed;
        state.collapsed = collapsed;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    const bool current = m_pView->CurrentIndex() == QModelIndex(m_index);
    // Selection follows the current index only.
    state.selected = current;
    state.focused = current && m_pView->hasFocus();
    const QVariant check = m_index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        state.checkable = true;
        // A partially checked state counts as not checked.
        state.checked = check.toInt() == Qt::Checked;
    }
    return state;
}

void* AccessibleTaskRow::interface_cast(QAccessible::InterfaceType type) {
    // Only the action interface is offered; every other type gets null.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList AccessibleTaskRow::actionNames() const {
    if (!isValid()) return {};
    if (IsGroup(m_index)) return {toggleAction()};
    QStringList names{pressAction()};
    // Checkable tasks list the toggle first, so it becomes their first action.
    if (m_index.data(Qt::CheckStateRole).isValid()) names.prepend(toggleAction());
    return names;
}

void AccessibleTaskRow::doAction(const QString& actionName) {
    if (!isValid()) return;
    if (IsGroup(m_index)) {
        if (actionName == toggleAction()) m_pView->ToggleGroup(m_index.row());
        return;
    }
    // The task is found by its id and repeat number, as the view's key.
    const TaskKey key{m_index.data(TaskIdRole).toString().toStdString(),
                      m_index.data(TaskRepeatNoRole).toString().toStdString()};
    // Each task action first makes the row current; if the view cannot, nothing happens, and the
    // press action stops there.
    if (!m_pView->SetCurrentKey(key)) return;
    if (actionName == toggleAction()) m_pView->ToggleCurrent();
}

void InstallTaskViewAccessibility() {
    // A static local is initialised once, so the factory is installed only once however often this
    // is called.
    static const bool installed = [] {
        QAccessible::installFactory(TaskViewFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace wexo
