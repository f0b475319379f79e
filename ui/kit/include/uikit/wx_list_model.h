#pragma once

#include <QAbstractListModel>
#include <QString>
#include <vector>

// The items of a kit list: an optional icon picture and a text.
class CWxListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PictureRole = Qt::UserRole + 1 };

    struct Item {
        QString sPicture;  // a 16 x 17 two-frame strip; empty for none
        QString sText;
    };

    using QAbstractListModel::QAbstractListModel;

    int AddItem(const QString& picture, const QString& text);
    void Clear();
    const Item& ItemAt(int row) const { return m_items.at(size_t(row)); }
    int Count() const { return int(m_items.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Item> m_items;
};
