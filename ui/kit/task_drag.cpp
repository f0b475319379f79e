/*
 * Carries a task's key through drag and drop as a small JSON object under the kit's own MIME type.
 * WxRunTaskDrag packs the key and runs the drag; the receiving side calls WxReadTaskKey, which
 * returns nothing for data that did not come from this packing.
 */
#include "uikit/task_drag.h"

#include <QDrag>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QWidget>

QMimeData* WxMakeTaskMimeData(const WxTaskKey& key) {
    QJsonObject object;
    object.insert(QStringLiteral("id"), QString::fromStdString(key.sId));
    object.insert(QStringLiteral("repeat_no"), QString::fromStdString(key.sRepeatNo));
    // Returned without an owner; WxRunTaskDrag hands it to the QDrag, which takes ownership.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kWxTaskKeyMimeType),
                  QJsonDocument(object).toJson(QJsonDocument::Compact));
    return data;
}

std::optional<WxTaskKey> WxReadTaskKey(const QMimeData* data) {
    const QString type = QString::fromLatin1(kWxTaskKeyMimeType);
    if (!data || !data->hasFormat(type)) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data->data(type), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue repeatNo = object.value(QStringLiteral("repeat_no"));
    // A missing or empty id rejects the whole drop, while a missing repeat number is accepted and
    // becomes an empty string.
    if (!id.isString() || id.toString().isEmpty()) return std::nullopt;
    if (!repeatNo.isUndefined() && !repeatNo.isString()) return std::nullopt;
    return WxTaskKey{id.toString().toStdString(), repeatNo.toString().toStdString()};
}

Qt::DropAction WxRunTaskDrag(QWidget* source, const WxTaskKey& key, const QPixmap& picture) {
    auto* drag = new QDrag(source);
    drag->setMimeData(WxMakeTaskMimeData(key));
    if (!picture.isNull()) drag->setPixmap(picture);
    // Only copying is offered, so the source keeps its task. exec blocks and runs its own event
    // loop until the drop ends.
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}
