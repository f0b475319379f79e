/*
 * Shared pieces of the repeat-rule dialogs. An accessibility factory reports a CBitComboBox's
 * accessible name and current text. There is also a date button that draws a focus border, and
 * factories for captions and digit-only edits sized to 22-pixel rows. MakeDialogButtons builds an
 * OK/Cancel/Unset button row. Conversions map Unix times to local QDates and back, and yield an
 * invalid date or false when conversion fails.
 */
#include "repeat/dialog_parts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "base/clock.h"
#include "lang/language_table.h"
#include "planning/local_time.h"
#include "reminder/dialog_parts.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

namespace wexo {

namespace {

class NamedComboBoxAccessible : public QAccessibleWidget {
public:
    explicit NamedComboBoxAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    // Name comes from accessibleName and Value from the current text; all other roles use the
    // default.
    QString text(QAccessible::Text t) const override {
        auto* combo = static_cast<QComboBox*>(widget());
        if (t == QAccessible::Name) return combo->accessibleName();
        if (t == QAccessible::Value) return combo->currentText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* NamedComboBoxFactory(const QString&, QObject* object) {
    auto* combo = qobject_cast<CBitComboBox*>(object);
    // Returning null lets Qt fall back to its other interfaces for unnamed combos and for other
    // objects.
    if (!combo || combo->accessibleName().isEmpty()) return nullptr;
    return new NamedComboBoxAccessible(combo);
}

}  // namespace

void InstallComboBoxNames() {
    // A function-local static runs its initializer once, so the factory is installed only once
    // however many dialogs call this.
    static const bool installed = [] {
        QAccessible::installFactory(NamedComboBoxFactory);
        return true;
    }();
    (void)installed;
}

CFocusDateButton::CFocusDateButton(QWidget* parent) : CDateButton(parent) {
    SetTextFont(12, false);
    SetBackgroundColor(Qt::white);
    SetTextInsets(-4, 0, 0, 0);
}

// The border is drawn after the base paint so it lies on top; the -1 adjustment keeps the right
// and bottom edges inside the widget.
void CFocusDateButton::paintEvent(QPaintEvent* event) {
    CDateButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(hasFocus() ? WxColor::MenuHighlight() : WxColor::EditBottomLine());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

QString FieldName(const char* caption) {
    QString name = LangText(caption).trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) name.chop(1);
    return name.trimmed();
}

DialogButtons MakeDialogButtons(QDialog* dialog) {
    // OK is not connected here; the caller wires it up.
    DialogButtons b{};
    b.pOk = ::MakeDialogButton(dialog, LangText(lpWxOK));
    b.pOk->setObjectName(QStringLiteral("Ok"));
    b.pCancel = ::MakeDialogButton(dialog, LangText(lpWxCancel));
    b.pCancel->setObjectName(QStringLiteral("Cancel"));
    b.pUnset = ::MakeDialogButton(dialog, LangText(lpWxRptButtonUnSet).trimmed());
    b.pUnset->setObjectName(QStringLiteral("Unset"));
    QObject::connect(b.pCancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    QObject::connect(b.pUnset, &QAbstractButton::clicked, dialog,
                     [dialog] { dialog->done(kDialogUnset); });
    // The row layout has no parent; the caller must add it to a layout.
    b.pRow = new QHBoxLayout;
    b.pRow->setSpacing(10);
    b.pRow->addWidget(b.pUnset);
    b.pRow->addStretch(1);
    b.pRow->addWidget(b.pOk);
    b.pRow->addWidget(b.pCancel);
    return b;
}

CWxStatic* MakeCaption(QWidget* parent, const QString& text) {
    auto* caption = new CWxStatic(parent);
    WxStaticStyle style;
    style.nHeight = 12;
    style.crText = QColor(95, 94, 92);
    // One line in the middle of the row's 22 pixels, level with the fields.
    QFont font = caption->font();
    font.setPixelSize(style.nHeight);
    // A 15-pixel font height gives (22 - 15) / 2 = 3 pixels of top padding; fonts taller than 22
    // get 0.
    style.nPadTop = std::max(0, (22 - QFontMetrics(font).height()) / 2);
    caption->SetStyle(style);
    caption->SetText(text);
    caption->setFixedHeight(22);
    return caption;
}

CWxEdit* MakeNumberEdit(QWidget* parent, int maxLength, int width) {
    auto* edit = new CWxEdit(parent);
    edit->SetBorder(CWxEdit::Border::Frame);
    edit->SetTextColor(WxColor::ChosenText());
    edit->SetBackgroundColor(Qt::white);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedSize(width, 22);
    return edit;
}

void ShowCheckMessage(QWidget* parent, const QString& text) {
    QMessageBox box(parent);
    box.setWindowTitle(QString());
    box.setIcon(QMessageBox::NoIcon);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QDate LocalDate(std::int64_t t) {
    LocalTime local;
    // A failed conversion gives a null, invalid QDate.
    if (ToLocalTime(t, local) != WX_OK) return {};
    return QDate(local.nYear, local.nMonth, local.nDay);
}

bool LocalMidnightOf(const QDate& date, std::int64_t& t) {
    // False for an invalid date or when the local midnight cannot be made.
    return date.isValid() &&
           MakeLocalTime(date.year(), date.month(), date.day(), 0, 0, 0, t) == WX_OK;
}

QDate LocalToday() {
    return LocalDate(Now());
}

}  // namespace wexo
