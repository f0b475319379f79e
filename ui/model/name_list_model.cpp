/*
 * Keeps a flat list of names in step with each new list by applying only the differences, so views
 * keep their selection and scroll position. Names are compared through their std::hash values.
 * DiffSequences turns the old and new lists into removal and insertion runs, and SetNames applies
 * each run between Qt's begin and end row signals.
 */
#include "uimodel/name_list_model.h"

#include <functional>
#include <string_view>

#include "uimodel/sequence_diff.h"

namespace wexo {

namespace {

std::vector<std::uint64_t> Hashes(const std::vector<std::string>& names) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(names.size());
    // Each name's identity is its string hash, kept in the same order as the names.
    for (const std::string& name : names) hashes.push_back(std::hash<std::string_view>()(name));
    return hashes;
}

}  // namespace

NameListModel::NameListModel(QObject* parent) : QAbstractListModel(parent) {}

void NameListModel::SetNames(const std::vector<std::string>& names) {
    const SequenceEdits edits = DiffSequences(Hashes(m_names), Hashes(names));
    // Removal runs are descending, so erasing one run leaves the positions of the runs still to
    // remove valid.
    for (const IndexRun& run : edits.removals) {
        beginRemoveRows(QModelIndex(), run.nFirst, run.nLast);
        m_names.erase(m_names.begin() + run.nFirst, m_names.begin() + run.nLast + 1);
        endRemoveRows();
    }
    for (const IndexRun& run : edits.insertions) {
        beginInsertRows(QModelIndex(), run.nFirst, run.nLast);
        // Insertion runs are ascending positions in the new list; when each run is applied, every
        // row before it already matches the new list, so nFirst is also the right place in
        // m_names.
        m_names.insert(m_names.begin() + run.nFirst, names.begin() + run.nFirst,
                       names.begin() + run.nLast + 1);
        endInsertRows();
    }
}

int NameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(m_names.size()))
        return {};
    // The display, edit and accessible roles all answer the plain name.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    const std::string& name = m_names[index.row()];
    return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
}

}  // namespace wexo
