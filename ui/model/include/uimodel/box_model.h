#pragma once

#include <QAbstractListModel>
#include <array>
#include <cstddef>

#include "planning/boxes.h"

namespace wexo {

// The left panel's eight boxes in box order: name (from the language
// table), the key of the box's picture, and the count of its tasks. Only
// Inbox and Today show their count (as a badge); the others carry it for
// screen readers and tooltips.
class BoxListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role : int {
        BoxRole = Qt::UserRole + 1,  // int, the Box
        IconKeyRole,                 // QString: "box-inbox" ...
        CountRole,                   // int
        ShowsCountRole,              // bool
    };

    explicit BoxListModel(QObject* parent = nullptr);

    // The counts of a refresh; rows whose count changed tell their views.
    void SetCounts(const std::array<std::size_t, kBoxCount>& counts);
    // The names, after the language table was loaded.
    void Retranslate();
    std::size_t Count(Box box) const { return m_counts[static_cast<int>(box)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::array<std::size_t, kBoxCount> m_counts{};
};

// The picture of a box ("box-inbox", "box-today", ...).
const char* BoxIconKey(Box box);

}  // namespace wexo
