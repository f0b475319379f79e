#pragma once

#include <QString>

class QWidget;
class TaskStore;

namespace wexo {

// The main window's menu entries for iCalendar files: a file chooser, then
// the export of every box or the import of a whole file (a refused file is
// explained in a message box). The text for the status line; empty when the
// user cancelled.
QString ExportCalendarFile(QWidget* parent, TaskStore& store);
QString ImportCalendarFile(QWidget* parent, TaskStore& store);

}  // namespace wexo
