#pragma once

#include <QHash>
#include <QMenu>

// What the kit's owner-drawn menus share: items are 24 pixels high and as
// wide as the widest, each paints itself, and a chosen item's command id is
// reported by commandChosen().
class CWxMenuBase : public QMenu {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 24;
    static constexpr int kSeparatorHeight = 7;

    explicit CWxMenuBase(QWidget* parent = nullptr);
    ~CWxMenuBase() override;

    // The command id of an item; -1 for none.
    int CommandOf(const QAction* action) const;
    QAction* ActionOf(int command) const;

    // Paints one item (not a separator) into its rectangle.
    virtual void PaintItem(QPainter& painter, const QAction* action, const QRect& rect,
                           bool highlighted) const = 0;
    // The width the widest item needs.
    virtual int ContentWidth() const = 0;
    virtual void PaintBackground(QPainter& painter, const QRect& rect) const;
    virtual void PaintSeparator(QPainter& painter, const QRect& rect) const;

    // Menus are drawn in the default font with a height of 12 pixels.
    static QFont MenuFont();

signals:
    void commandChosen(int command);

protected:
    QAction* AddCommand(int command, const QString& text);
    void DrawSubmenuArrow(QPainter& painter, const QRect& rect, const QColor& color) const;

private:
    QHash<const QAction*, int> m_commands;
};
