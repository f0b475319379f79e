/*
 * Saves and restores the main window's geometry and state in the settings section named by
 * kPlacementKey, with each number stored as a string value. PlacementOf captures a live window,
 * SavePlacement writes it and LoadPlacement reads it back. RestorePlacement applies only the
 * normal rectangle, and only after checking that it is usable.
 */
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <string>

#include "settings/registry_file.h"
#include "settings/user_setting.h"

namespace wexo {

namespace {

const std::string kPlacementKey = std::string(kProductKey) + "WexoPos";

void Write(RegistryFile& file, const char* name, int value) {
    file.WriteValue(kPlacementKey, name,
                    RegistryValue{RegistryType::String, std::to_string(value)});
}

int Read(const RegistryFile& file, const char* name) {
    const auto value = file.ReadValue(kPlacementKey, name);
    // Missing, non-string, non-numeric or out-of-range values all read as 0; std::stoi throws for
    // the last two.
    if (!value || value->type != RegistryType::String) return 0;
    try {
        return std::stoi(value->data);
    } catch (...) {
        return 0;
    }
}

}  // namespace

WindowPlacement PlacementOf(const QWidget& window) {
    WindowPlacement placement;
    placement.nShowCmd = window.isMinimized() ? 2 : window.isMaximized() ? 3 : 1;
    placement.normal =
        window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    placement.maxPosition = window.isMaximized() ? window.geometry().topLeft() : QPoint();
    placement.minPosition = window.isMinimized() ? window.geometry().topLeft() : QPoint();
    return placement;
}

bool SavePlacement(const WindowPlacement& p) {
    RegistryFile file = RegistryFile::Default();
    Write(file, "MinPosX", p.minPosition.x());
    Write(file, "MinPosY", p.minPosition.y());
    Write(file, "MaxPosX", p.maxPosition.x());
    Write(file, "MaxPosY", p.maxPosition.y());
    Write(file, "NorPosLeft", p.normal.left());
    Write(file, "NorPosTop", p.normal.top());
    // QRect's right() and bottom() are inclusive, so the stored edges are exclusive: left 10 with
    // width 200 has right() 209 and stores 210, and LoadPlacement subtracts 1 again to give width
    // 200.
    Write(file, "NorPosRight", p.normal.right() + 1);
    Write(file, "NorPosBottom", p.normal.bottom() + 1);
    Write(file, "ShowCmd", p.nShowCmd);
    // This reports only that the section exists afterwards, not that each write succeeded.
    return file.KeyExists(kPlacementKey);
}

WindowPlacement LoadPlacement() {
    const RegistryFile file = RegistryFile::Default();
    WindowPlacement p;
    p.nShowCmd = Read(file, "ShowCmd");
    p.minPosition = QPoint(Read(file, "MinPosX"), Read(file, "MinPosY"));
    p.maxPosition = QPoint(Read(file, "MaxPosX"), Read(file, "MaxPosY"));
    p.normal = QRect(QPoint(Read(file, "NorPosLeft"), Read(file, "NorPosTop")),
                     QPoint(Read(file, "NorPosRight") - 1, Read(file, "NorPosBottom") - 1));
    return p;
}

bool RestorePlacement(QWidget& window, const WindowPlacement& p) {
    if (p.nShowCmd == 2 || p.nShowCmd == 3) return false;
    // With nothing stored every value reads 0, giving a rectangle from (0,0) to (-1,-1) of width
    // 0, which this check rejects.
    if (p.normal.width() <= 100 || p.normal.height() <= 100) return false;
    // A screen that is gone would leave the window out of reach.
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(p.normal)) visible = true;
    // When no screen is known at all, the rectangle is applied anyway.
    if (!visible && !QGuiApplication::screens().isEmpty()) return false;
    window.setGeometry(p.normal);
    return true;
}

}  // namespace wexo
