#pragma once

#include <QEvent>
#include <QPainter>
#include <QString>
#include <cstdint>

#include "uikit/bit_combo_box.h"
#include "uikit/date_button.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_colors.h"

class CWxEdit;
class CWxStatic;
class QDate;
class QDialog;
class QHBoxLayout;

namespace wexo {

// A kit control that shows where the keyboard focus is with a frame in the
// kit's highlight colour, and that looks faded while disabled.
template <class Control>
class FocusFramed : public Control {
public:
    using Control::Control;

protected:
    void paintEvent(QPaintEvent* event) override {
        Control::paintEvent(event);
        QPainter painter(this);
        if (!this->isEnabled()) {
            QColor veil = WxColor::DialogBackground();
            veil.setAlpha(170);
            painter.fillRect(this->rect(), veil);
        }
        if (!this->hasFocus()) return;
        painter.setPen(WxColor::MenuHighlight());
        painter.drawRect(this->rect().adjusted(0, 0, -1, -1));
    }
    void changeEvent(QEvent* event) override {
        Control::changeEvent(event);
        if (event->type() == QEvent::EnabledChange) this->update();
    }
};

using CFocusButton = FocusFramed<CWxBitmapButton>;
using CFocusComboBox = FocusFramed<CBitComboBox>;

// A date button framed like the dialogs' edits, so that it reads as a field.
class CFocusDateButton : public CDateButton {
public:
    explicit CFocusDateButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Screen readers on this platform take a combo box's name from its current
// text and look for its caption in a label; the kit's captions are not
// labels. This gives a combo box with an accessible name that name, and its
// current text as its value. Installed once by the dialogs.
void InstallComboBoxNames();

// The result of the dialogs' Unset button, besides accepted (OK) and
// rejected (Cancel).
inline constexpr int kDialogUnset = 3;

// A text of the language table.
inline QString LangText(const char* text) {
    return QString::fromUtf8(text);
}
// A caption without its colon, as the name of the field it labels.
QString FieldName(const char* caption);

// The dialog buttons (OK, Cancel, Unset) are those of the program's other
// dialogs (reminder/dialog_parts.h), highlighted while they have the focus.
// A caption of the dialogs.
CWxStatic* MakeCaption(QWidget* parent, const QString& text);

// The dialogs' button row: Unset on the left, OK and Cancel on the right.
// Cancel rejects, Unset ends the dialog with kDialogUnset; OK is the
// dialog's own to connect.
struct DialogButtons {
    CWxBitmapButton* pOk;
    CWxBitmapButton* pCancel;
    CWxBitmapButton* pUnset;
    QHBoxLayout* pRow;
};
DialogButtons MakeDialogButtons(QDialog* dialog);
// A digits-only edit with a frame.
CWxEdit* MakeNumberEdit(QWidget* parent, int maxLength, int width);

// A check message: the text, no caption, an OK button; modal.
void ShowCheckMessage(QWidget* parent, const QString& text);

// The local calendar date of a time, and the local midnight of a date;
// invalid / false when the C library cannot convert them.
QDate LocalDate(std::int64_t t);
bool LocalMidnightOf(const QDate& date, std::int64_t& t);
// Today's local date from the clock.
QDate LocalToday();

}  // namespace wexo
