#pragma once

#include <QColor>
#include <QProgressBar>

// A progress bar whose filled part is a horizontal gradient between two
// colours over a plain background.
class CGradientProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    explicit CGradientProgressCtrl(QWidget* parent = nullptr);

    void SetBackgroundColor(const QColor& color);
    void SetGradientColors(const QColor& start, const QColor& end);
    QColor BackgroundColor() const { return m_crBackground; }
    // The filled part of the bar for the current value.
    QRect FilledRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_crBackground = QColor(233, 233, 233);
    QColor m_crStart = QColor(0, 255, 128);
    QColor m_crEnd = QColor(0, 123, 62);
};
