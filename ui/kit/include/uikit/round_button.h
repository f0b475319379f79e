/*
 * Declares a push button with a drawn rounded face. It holds face colours for the normal, hover,
 * pressed and disabled states, a text colour, an optional border colour and a corner radius, along
 * with a hover flag set through enter and leave events.
 */
#pragma once

#include <QAbstractButton>
#include <QColor>

// A push button with a rounded, drawn face.
class CRoundButton2 : public QAbstractButton {
    Q_OBJECT
public:
    struct Colors {
        QColor crFace = QColor(47, 127, 207);
        QColor crFaceHover = QColor(64, 144, 222);
        QColor crFacePressed = QColor(33, 104, 176);
        QColor crFaceDisabled = QColor(200, 205, 210);
        QColor crText = Qt::white;
        QColor crBorder;  // none when invalid
    };

    explicit CRoundButton2(QWidget* parent = nullptr);

    void SetColors(const Colors& colors);
    const Colors& GetColors() const { return m_colors; }
    void SetRadius(int radius);
    QColor CurrentFaceColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Colors m_colors;
    // Corner radius in pixels; SetRadius changes it.
    int m_nRadius = 4;
    bool m_bHover = false;
};
