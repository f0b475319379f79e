/*
 * Makes the two label styles the gallery pages use: a 13 px demi-bold dark heading, and an 11 px
 * grey note centred at the top of its space.
 */
#include <QLabel>

#include "gallery_pages.h"

QWidget* GalleryHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #3c4650;"));
    return label;
}

QWidget* GalleryNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #8a939c;"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}
