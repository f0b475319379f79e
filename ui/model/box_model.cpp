/*
 * Backs the left panel's list of boxes: one row per Box in enum order, each answering its name,
 * picture key, task count and whether that count is shown. Counts arrive through SetCounts and
 * live in m_counts. Names are fetched from BoxTitle on every data() call, so Retranslate only has
 * to signal all rows.
 */
#include "uimodel/box_model.h"

namespace wexo {

const char* BoxIconKey(Box box) {
    static constexpr const char* kKeys[kBoxCount] = {"box-inbox",     "box-today",   "box-next",
                                                     "box-scheduled", "box-someday", "box-waiting",
                                                     "box-completed", "box-trash"};
    // A value outside the box range gets an empty key instead of reading past the table.
    return IsValidBox(static_cast<int>(box)) ? kKeys[static_cast<int>(box)] : "";
}

BoxListModel::BoxListModel(QObject* parent) : QAbstractListModel(parent) {}

void BoxListModel::SetCounts(const std::array<std::size_t, kBoxCount>& counts) {
    for (int b = 0; b < kBoxCount; ++b) {
        // Only rows whose count moved signal a change, and only for the roles that show the count,
        // so the name roles stay untouched.
        if (m_counts[b] == counts[b]) continue;
        m_counts[b] = counts[b];
        const QModelIndex at = index(b);
        emit dataChanged(at, at, {CountRole, Qt::AccessibleTextRole, Qt::ToolTipRole});
    }
}

void BoxListModel::Retranslate() {
    // Rows 0 to kBoxCount - 1 cover every box, so one signal makes views fetch every name again
    // from BoxTitle.
    emit dataChanged(index(0), index(kBoxCount - 1),
                     {Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ToolTipRole});
}

int BoxListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : kBoxCount;
}

QVariant BoxListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= kBoxCount) return {};
    const Box box = static_cast<Box>(index.row());
    const QString name = QString::fromUtf8(BoxTitle(box));
    const int count = static_cast<int>(m_counts[index.row()]);
    switch (role) {
        case Qt::DisplayRole:
            return name;
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            // For example, a name "Today" with a count of 3 gives "Today (3)".
            return QStringLiteral("%1 (%2)").arg(name).arg(count);
        case BoxRole:
            return index.row();
        case IconKeyRole:
            return QString::fromLatin1(BoxIconKey(box));
        case CountRole:
            return count;
        case ShowsCountRole:
            // Only Inbox and Today answer true; the other boxes still report their count through
            // CountRole.
            return box == Box::Inbox || box == Box::Today;
        default:
            return {};
    }
}

QHash<int, QByteArray> BoxListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names[BoxRole] = "box";
    names[IconKeyRole] = "iconKey";
    names[CountRole] = "count";
    names[ShowsCountRole] = "showsCount";
    return names;
}

}  // namespace wexo
