#pragma once

#include <QPixmap>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

// The key of a dragged task: its id and its occurrence key (empty for an
// ordinary or repeating task). A drag carries the key, never an address:
// the receiver looks the task up in the store.
struct WxTaskKey {
    std::string sId;
    std::string sRepeatNo;

    bool operator==(const WxTaskKey&) const = default;
};

inline constexpr char kWxTaskKeyMimeType[] = "application/x-wexo-task-key";

QMimeData* WxMakeTaskMimeData(const WxTaskKey& key);
// The key a drag carries; nothing when the data has no key or a malformed
// one.
std::optional<WxTaskKey> WxReadTaskKey(const QMimeData* data);
// Runs a drag of a task from a window with the copy effect; the result is
// Qt::CopyAction when a target took the drop.
Qt::DropAction WxRunTaskDrag(QWidget* source, const WxTaskKey& key,
                             const QPixmap& picture = QPixmap());
