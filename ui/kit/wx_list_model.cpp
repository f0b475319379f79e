/*
 * Flat list model of picture and text items for CWxListBox, giving the text as display data and
 * the picture under a custom role.
 */
#include "uikit/wx_list_model.h"

int CWxListModel::AddItem(const QString& picture, const QString& text) {
    const int row = Count();
    // Appends one row at the end and returns its index, 3 when three items were there.
    beginInsertRows(QModelIndex(), row, row);
    m_items.push_back(Item{picture, text});
    endInsertRows();
    return row;
}

void CWxListModel::Clear() {
    // Clearing an empty model sends no reset.
    if (m_items.empty()) return;
    beginResetModel();
    m_items.clear();
    endResetModel();
}

int CWxListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant CWxListModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes and indexes with a parent give an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& item = m_items[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return item.sText;
        case PictureRole:
            return item.sPicture;
        default:
            return {};
    }
}

Qt::ItemFlags CWxListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
