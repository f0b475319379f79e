#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>

namespace wexo {

class CMultiListView;

// What a screen reader sees of the task view: a list whose children are the
// group headers (headings) and the task rows (list items named by their
// title and time texts, checkable, selectable), in display order.
class AccessibleTaskView : public QAccessibleWidget {
public:
    explicit AccessibleTaskView(CMultiListView* view);
    ~AccessibleTaskView() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    CMultiListView* View() const;
    // The child for a model index (a group or a task); null when hidden.
    QAccessibleInterface* ChildFor(const QModelIndex& index) const;
    int ChildIndexOf(const QModelIndex& index) const;
    QModelIndex IndexOfChildNumber(int number) const;
    // The rows and headers shown; the open editor, if any, follows them.
    int RowCount() const;
    QWidget* Editor() const;
    // Forgets the children (the model changed).
    void Reset();

private:
    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_children;
};

// One row of the task view: a group header or a task.
class AccessibleTaskRow : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleTaskRow(CMultiListView* view, const QModelIndex& index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QModelIndex Index() const { return m_index; }

private:
    CMultiListView* m_pView;
    QPersistentModelIndex m_index;
};

// Installs the factory that gives task views their accessible interface.
void InstallTaskViewAccessibility();

}  // namespace wexo
