#pragma once

#include <QDialog>
#include <QPoint>

#include "uikit/wx_title_bar.h"

// A frameless dialog with a drawn title bar. The bar drags the window, a
// double click on it maximises or restores, and its buttons act on
// release. With the end-on-close flag set (the default) the close button
// ends the dialog as rejected; without it (the main window) it hides it.
class CWxDialog : public QDialog {
    Q_OBJECT
public:
    explicit CWxDialog(QWidget* parent = nullptr);
    ~CWxDialog() override;

    CWxTitleBar& TitleBar() { return m_titleBar; }
    const CWxTitleBar& TitleBar() const { return m_titleBar; }
    // Sets the bar's text (and height and weight when given) and the
    // window title.
    void SetTitle(const QString& text, int height = -1, int weight = -1);
    // Keeps only the given title bar buttons and repaints the bar.
    void SetTitleButtons(unsigned flags);

    void SetEndOnClose(bool end) { m_bEndOnClose = end; }
    bool EndOnClose() const { return m_bEndOnClose; }

signals:
    // The settings button of the title bar was released over.
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The pieces of the default painting, for windows that paint more.
    void PaintBackground(QPainter& painter);
    void PaintTitleBar(QPainter& painter);
    void PaintFrame(QPainter& painter);

    // What a title bar button does when released over.
    virtual void OnTitleButton(CWxTitleBar::Button button);

private:
    void UpdateHover(const QPoint& pt);
    void ToggleMaximized();

    CWxTitleBar m_titleBar;
    bool m_bEndOnClose = true;
    CWxTitleBar::Button m_pressed = CWxTitleBar::None;
    bool m_bDragging = false;
    QPoint m_dragOffset;
};
