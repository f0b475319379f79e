#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "uikit/wx_list_box.h"

// The look of a static's text painter.
struct WxStaticStyle {
    enum Align { TopLeft = 0, Centered = 1, BottomRight = 2 };
    enum FontFlag { Underline = 0x1, Italic = 0x2 };

    int nAlign = TopLeft;
    int nFontFlags = 0;
    int nHeight = 16;   // pixels; 0 keeps the window font's
    int nWeight = 400;  // 0 keeps the window font's
    int bFill = 0;      // fill the window with crFill first
    QColor crText = Qt::black;
    QColor crFill = Qt::black;
    int nPadLeft = 0;
    int nPadTop = 0;
    int nPadRight = 0;
    int nPadBottom = 0;
    QString sFaceName;  // replaces the font's family when set
};

// A painted static: styled text after an optional prefix, or (with the
// colour-fill painter) a solid colour, as used for separator lines. It may
// show a picture behind the text and open an attached drop-down list.
class CWxStatic : public QWidget {
    Q_OBJECT
public:
    enum class Painter { Text, ColorFill };

    explicit CWxStatic(QWidget* parent = nullptr);
    ~CWxStatic() override;

    void SetText(const QString& text);
    const QString& Text() const { return m_sText; }
    void SetPrefix(const QString& prefix);
    const QString& Prefix() const { return m_sPrefix; }

    WxStaticStyle& Style() { return m_style; }
    const WxStaticStyle& Style() const { return m_style; }
    // Sets the style and repaints.
    void SetStyle(const WxStaticStyle& style);
    // Switches to the colour-fill painter with this colour.
    void SetFillColor(const QColor& color);
    Painter PainterKind() const { return m_painter; }

    // A picture drawn centred behind the text; empty for none.
    void SetPicture(const QString& name);

    // A click on the static opens or closes the list's pop-up.
    void AttachDropDown(CWxListBox* list);
    CWxListBox* DropDown() const { return m_pDropDown; }

    // Where and how the text is drawn; painting uses the same.
    struct TextLayout {
        QFont font;
        QRect rect;  // the text rectangle (client area minus the paddings)
        int nFlags = 0;
        QString sText;  // prefix + text, with ellipses where it does not fit
        bool bFits = true;
    };
    TextLayout ComputeTextLayout() const;

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_sText;
    QString m_sPrefix;
    QString m_sPicture;
    WxStaticStyle m_style;
    Painter m_painter = Painter::Text;
    QPointer<CWxListBox> m_pDropDown;
};
