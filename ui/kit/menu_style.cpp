/*
 * Routes menu painting and sizing to the owning kit menu while leaving every other widget to the
 * Fusion style. Each override first checks whether the widget is a CWxMenuBase, and only then
 * answers from the menu's own painting and width methods or from fixed metrics. All other cases
 * fall through to QProxyStyle.
 */
#include "menu_style.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "uikit/wx_menu_base.h"

CWxMenuStyle::CWxMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

CWxMenuStyle* CWxMenuStyle::Instance() {
    // A guarded pointer, so that a style destroyed along with the application is created again on
    // the next call instead of being used after it has been freed.
    static QPointer<CWxMenuStyle> style;
    if (!style) {
        style = new CWxMenuStyle;
        // Parenting to the application object ties the shared style's lifetime to the application.
        style->setParent(qApp);
    }
    return style;
}

static const CWxMenuBase* MenuOf(const QWidget* widget) {
    return qobject_cast<const CWxMenuBase*>(widget);
}

void CWxMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const CWxMenuBase* menu = MenuOf(widget);
    if (menu && element == CE_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // An option of the wrong type is skipped and not drawn.
        if (!item) return;
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            menu->PaintSeparator(*painter, option->rect);
            return;
        }
        // The action is found from the centre of its own row, so the option's rectangle must be
        // the row that the menu itself laid out.
        const QAction* action = menu->actionAt(option->rect.center());
        if (!action) return;
        // A disabled row under the cursor is still drawn plain, not highlighted.
        const bool highlighted =
            (option->state & State_Selected) && (option->state & State_Enabled);
        // Saved and restored so pens, fonts and clips set by the item's painter cannot leak into
        // the next row.
        painter->save();
        menu->PaintItem(*painter, action, option->rect, highlighted);
        painter->restore();
        return;
    }
    if (menu && element == CE_MenuEmptyArea) {
        menu->PaintBackground(*painter, option->rect);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CWxMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    const CWxMenuBase* menu = MenuOf(widget);
    if (menu && (element == PE_PanelMenu || element == PE_FrameMenu)) {
        menu->PaintBackground(*painter, option->rect);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize CWxMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                     const QSize& size, const QWidget* widget) const {
    const CWxMenuBase* menu = MenuOf(widget);
    if (menu && type == CT_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const bool separator = item && item->menuItemType == QStyleOptionMenuItem::Separator;
        // Every row reports the menu's content width, so all rows are as wide as the widest row;
        // separators and items each get their own fixed height.
        return QSize(menu->ContentWidth(),
                     separator ? CWxMenuBase::kSeparatorHeight : CWxMenuBase::kItemHeight);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int CWxMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const {
    if (MenuOf(widget)) {
        switch (metric) {
            case PM_MenuPanelWidth:
                // A one-pixel frame, no inner margins and no overlap, so submenus open flush
                // against their parent menu.
                return 1;
            case PM_MenuHMargin:
            case PM_MenuVMargin:
            case PM_MenuDesktopFrameWidth:
                return 0;
            case PM_SubMenuOverlap:
                return 0;
            default:
                break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int CWxMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    // Kit menus never scroll; a list taller than the screen is shown without scroll arrows.
    if (MenuOf(widget) && hint == SH_Menu_Scrollable) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
