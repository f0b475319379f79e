#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class CWxStatic;
class QCheckBox;
class QRadioButton;

// A page of the settings dialog: a light background with a white line along
// its left edge, headings and labels as kit statics, and standard check
// boxes and radio buttons in the panels' colours.
class CSetupPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 228;
    static QColor Background() { return QColor(246, 248, 249); }
    static QColor TextColor() { return QColor(109, 111, 112); }
    static QColor HeadingColor() { return QColor(128, 153, 177); }

    explicit CSetupPanel(QWidget* parent = nullptr);

    void SetEdgeLine(bool shown);

protected:
    CWxStatic* AddHeading(const QString& text, const QRect& rect);
    CWxStatic* AddLabel(const QString& text, const QRect& rect);
    QCheckBox* AddCheckBox(const QString& text, const QRect& rect);
    QRadioButton* AddRadio(const QString& text, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bEdgeLine = true;
};
