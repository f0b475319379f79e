#pragma once

#include <QColor>
#include <QComboBox>
#include <QListView>

// The drop list of a CBitComboBox: plain rows with a light highlight under
// the pointer and the kit's blue for the current row.
class CBitListBox : public QListView {
    Q_OBJECT
public:
    explicit CBitListBox(QWidget* parent = nullptr);
};

// A flat combo box: a light face with a one-pixel border, the current text
// and a drawn arrow. "Inactive" keeps it usable but draws it greyed (a
// choice that is not the selected one).
class CBitComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CBitComboBox(QWidget* parent = nullptr);

    void SetInactiveLook(bool inactive);
    bool HasInactiveLook() const { return m_bInactive; }
    void SetColors(const QColor& text, const QColor& background, const QColor& border);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_bInactive = false;
    bool m_bHover = false;
    QColor m_crText = QColor(80, 80, 80);
    QColor m_crBackground = Qt::white;
    QColor m_crBorder = QColor(187, 187, 187);
};
