#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>

#include "planning/boxes.h"

namespace wexo {

// The cells of a task row, in the order they are placed: from the left the
// drag handle, the check box, the repeat icon, the start label, the title,
// the context, the project, the tags and the notes icon; from the right the
// deadline label, the forward icon and the reminder icon.
enum class RowCell : int {
    None = -1,
    Handle = 0,
    Check,
    Repeat,
    Start,
    Title,
    Context,
    Project,
    Tags,
    Notes,
    Deadline,
    Forward,
    Reminder,
    Count
};

// What a row shows, read from the model.
struct RowContent {
    QString sTitle;
    QString sStart;
    QColor startColor;
    QString sDeadline;
    QColor deadlineColor;
    QString sContext;  // without "@"
    QString sProject;  // without "#"
    QStringList tags;
    int nPriority = 0;
    bool bRepeating = false;
    bool bNotes = false;
    bool bReminder = false;
    bool bForwarded = false;
    bool bCanDrag = false;
    bool bCheckBox = true;  // none in the Trash
};

// The fonts of a row: labels of height 11, the title of height 12.
struct RowFonts {
    QFont label;
    QFont title;
    static RowFonts ForWidget(const QFont& base);
};

// Where each cell of a row goes. Measuring, painting and hit testing all use
// this one placement.
struct RowLayout {
    std::array<QRect, static_cast<int>(RowCell::Count)> cells{};
    // Texts as drawn, elided to their cells.
    QString sTitle, sStart, sContext, sProject, sDeadline;
    // One rectangle per tag shown, with its (possibly elided) text.
    std::vector<std::pair<QRect, QString>> tags;
    // Vertical separators between visible right-hand cells (their x).
    std::vector<int> separators;

    const QRect& Cell(RowCell cell) const { return cells[static_cast<int>(cell)]; }
    RowCell CellAt(const QPoint& point) const;
};

inline constexpr int kRowHeight = 33;
inline constexpr int kHeaderHeight = 22;
inline constexpr int kFirstHeaderHeight = 21;
inline constexpr int kIconSize = 16;

RowLayout LayOutRow(const RowContent& content, const QRect& row, const RowFonts& fonts);

// The colours of the time labels.
QColor LabelColor(int tone);

}  // namespace wexo
