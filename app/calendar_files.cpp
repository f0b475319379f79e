/*
 * Exports every task of the store to a chosen .ics file and imports a chosen .ics file into the
 * store, each entry first checking through Ready that the iCalendar library can be used. Export
 * asks TasksForExport for the whole calendar text and writes it through QSaveFile; import reads
 * the file whole, parses it with IcsToTasks and hands the tasks to ImportTasks. Most failures are
 * shown in a warning box and give an empty string, the same as a cancelled chooser. A failed
 * TasksForExport instead comes back as the status text itself, and success gives a line with a
 * count and the file name.
 */
#include "calendar_files.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

#include "ical/ics.h"
#include "lang/language_table.h"
#include "planning/text_format.h"
#include "store/task_store.h"

namespace wexo {

namespace {

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

QString Format(const char* format, std::initializer_list<FormatArg> args) {
    return QString::fromStdString(FormatText(format, args));
}

// Without libical the menu entries say why instead of opening a chooser.
bool Ready(QWidget* parent, const char* title) {
    std::string why;
    if (IcsLibraryReady(why)) return true;
    QMessageBox::warning(parent, Utf8(title), QString::fromStdString(why));
    return false;
}

}  // namespace

QString ExportCalendarFile(QWidget* parent, TaskStore& store) {
    // Ready has already shown its own warning, so the empty result here does not hide the failure.
    if (!Ready(parent, lpWxExportTitle)) return {};
    QString path = QFileDialog::getSaveFileName(parent, Utf8(lpWxExportTitle),
                                                QDir::home().filePath(QStringLiteral("wexo.ics")),
                                                Utf8(lpWxIcsFilter));
    if (path.isEmpty()) return {};
    // A name typed without the extension gets it; the check ignores case, so "Plan.ICS" is kept as
    // it is.
    if (!path.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive)) path += QStringLiteral(".ics");
    std::string text;
    std::size_t count = 0;
    // On failure the message goes back as the result, without a warning box, with its line breaks
    // turned into spaces so it stays one line.
    if (TasksForExport(store, {}, text, count) != WX_OK)
        return Format(lpWxExportFailed, {path.toStdString()}).replace('\n', ' ');
    // Written whole or not at all: an older file of that name stays as it was.
    QSaveFile file(path);
    // A short write counts as a failure too, and commit only replaces the target when every step
    // before it succeeded.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        QMessageBox::warning(parent, Utf8(lpWxExportTitle),
                             Format(lpWxExportFailed, {file.errorString().toStdString()}));
        return {};
    }
    // The count is the one TasksForExport reported, and only the file name is shown, not its
    // folder.
    return Format(lpWxExportDone,
                  {static_cast<std::int64_t>(count), QFileInfo(path).fileName().toStdString()});
}

QString ImportCalendarFile(QWidget* parent, TaskStore& store) {
    if (!Ready(parent, lpWxImportTitle)) return {};
    const QString path = QFileDialog::getOpenFileName(parent, Utf8(lpWxImportTitle),
                                                      QDir::homePath(), Utf8(lpWxIcsFilter));
    if (path.isEmpty()) return {};
    const std::string name = QFileInfo(path).fileName().toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(
            parent, Utf8(lpWxImportTitle),
            QString::fromStdString(name) + QStringLiteral(": ") + file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    std::vector<IcsTask> tasks;
    IcsNote fault;
    std::vector<IcsNote> notes;
    // On refusal, fault holds the line number and the reason the message shows.
    if (!IcsToTasks(bytes.toStdString(), tasks, fault, notes)) {
        QMessageBox::warning(
            parent, Utf8(lpWxImportTitle),
            Format(lpWxImportRefused, {name, std::int64_t{fault.nLine}, fault.sReason}));
        return {};
    }
    std::size_t added = 0, present = 0;
    if (ImportTasks(store, tasks, added, present) != WX_OK) {
        QMessageBox::warning(parent, Utf8(lpWxImportTitle), Utf8(lpWxImportFailed));
        return {};
    }
    // Only the number of tasks added is reported.
    return Format(lpWxImportDone, {static_cast<std::int64_t>(added), name});
}

}  // namespace wexo
