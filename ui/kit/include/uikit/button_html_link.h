#pragma once

#include <QAbstractButton>
#include <QColor>

// A text link: the prefix and the link text on a light background, with a
// hand cursor and, when switched on, an underline while the pointer is
// over it. Opening the link is the owner's (clicked()).
class CButtonHtmlLinkCtrl : public QAbstractButton {
    Q_OBJECT
public:
    explicit CButtonHtmlLinkCtrl(QWidget* parent = nullptr);

    void SetPrefix(const QString& prefix);
    const QString& Prefix() const { return m_sPrefix; }
    void SetLink(const QString& link);  // the address the link stands for
    const QString& Link() const { return m_sLink; }
    void SetTextColor(const QColor& color);
    void SetBackgroundColor(const QColor& color);
    void SetBold(bool bold);  // medium weight otherwise
    void SetTextHeight(int height);
    void SetUnderlineOnHover(bool underline);
    bool IsUnderlined() const { return m_bUnderlineOnHover && m_bHover; }

    QFont TextFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_sPrefix;
    QString m_sLink;
    QColor m_crText;
    QColor m_crBackground;
    int m_nHeight = 14;
    bool m_bBold = false;
    bool m_bUnderlineOnHover = false;
    bool m_bHover = false;
};
