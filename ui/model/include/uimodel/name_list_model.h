#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace wexo {

// A list of names in their order (projects, contexts or tags as the store
// offers them), changed in place when the names change.
class NameListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit NameListModel(QObject* parent = nullptr);

    void SetNames(const std::vector<std::string>& names);
    const std::vector<std::string>& Names() const { return m_names; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> m_names;
};

}  // namespace wexo
