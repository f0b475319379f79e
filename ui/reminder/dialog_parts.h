#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class CButtonHtmlLinkCtrl;
class CWxBitmapButton;
class CWxStatic;
class QWidget;

// Results of the program's dialogs, as their callers test them: OK equals
// QDialog::Accepted.
inline constexpr int kWxIdOk = 1;
inline constexpr int kWxIdCancel = 2;

// The dialog button of the kit: a 56, 110 or 200 pixel face, the narrowest
// whose width holds the text, text 12 pixels high, blue while the pointer is
// over it, pressed, or while it has the keyboard focus.
CWxBitmapButton* MakeDialogButton(QWidget* parent, const QString& text, int minimumWidth = 56);
// The face width MakeDialogButton picks.
int DialogButtonWidth(const QString& text, int minimumWidth = 56);

// A kit static with the given text height, weight and colour.
CWxStatic* MakeStatic(QWidget* parent, const QString& text, int height, int weight,
                      const QColor& color);

// The font a kit static draws with.
QFont StaticFont(const CWxStatic& text);

// The room a text takes in this font, with the fonts that stand in for
// characters the font lacks (Chinese lines are taller than Latin ones).
QSize TextSize(const QFont& font, const QString& text);

// Breaks a text into lines no wider than `width` for this font (at word
// boundaries, or anywhere in a word that is too long, as CJK text needs);
// the line breaks it already has stay.
QString WrapText(const QString& text, const QFont& font, int width);

// Kit buttons show the highlighted face while they have the keyboard focus,
// so that Tab can be followed.
void ShowFocusAsHighlight(CWxBitmapButton* button);

// A link shows its text in the highlight colour while it has the focus.
void ShowFocusAsHighlight(CButtonHtmlLinkCtrl* link, const QColor& normal);
