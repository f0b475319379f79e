#pragma once

#include <QString>

class QWidget;

// The pages of the gallery; each shows a group of kit controls in their
// states, with plain English captions.
QWidget* CreateOverviewPage();
QWidget* CreateButtonsPage();
QWidget* CreateInputsPage();
QWidget* CreatePicturesPage();

// A caption above a group of controls.
QWidget* GalleryHeading(const QString& text, QWidget* parent);
// A small grey note under a control.
QWidget* GalleryNote(const QString& text, QWidget* parent);
