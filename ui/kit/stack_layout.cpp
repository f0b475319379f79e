/*
 * Arranges child windows in a stack, either vertical or horizontal, inside an owner widget.
 * Windows are placed from the start or from the end of the stack, each with its own margins, and
 * the last window can take all the space that is left. It serves both as a QLayout, which Qt
 * drives through setGeometry, and as an event filter on the owner, which lays the windows out
 * again whenever the owner is resized or asks for layout. Compute works out the rectangles without
 * touching any window, and Apply sets only the geometries that changed.
 */
#include "uikit/stack_layout.h"

#include <QEvent>
#include <QWidget>

CWxStackLayout::CWxStackLayout(Direction direction, QWidget* owner)
    : m_direction(direction), m_pOwner(owner) {
    setContentsMargins(0, 0, 0, 0);
    if (owner) {
        owner->installEventFilter(this);
        // When the owner is destroyed, the layout clears its owner pointer before deleting itself,
        // so the destructor does not try to remove a filter from a dead object.
        connect(owner, &QObject::destroyed, this, [this] {
            m_pOwner = nullptr;
            delete this;
        });
    }
}

CWxStackLayout::~CWxStackLayout() {
    if (m_pOwner) m_pOwner->removeEventFilter(this);
    // The layout owns every item wrapper; the windows themselves are not deleted.
    for (Item& item : m_items) delete item.pItem;
}

void CWxStackLayout::SetMargins(int left, int top, int right, int bottom) {
    setContentsMargins(left, top, right, bottom);
}

void CWxStackLayout::SetBand(Band band, int height) {
    m_band = band;
    m_nBandHeight = height;
}

void CWxStackLayout::AddWindow(QWidget* window, int left, int top, int right, int bottom,
                               Placement placement, bool centerAcross) {
    // Each window is wrapped in its own item, which RemoveWindow or the destructor later deletes.
    m_items.push_back(
        Item{new QWidgetItem(window), QMargins(left, top, right, bottom), placement, centerAcross});
    invalidate();
}

void CWxStackLayout::RemoveWindow(QWidget* window) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->pItem->widget() == window) {
            delete it->pItem;
            m_items.erase(it);
            invalidate();
            return;
        }
    }
}

bool CWxStackLayout::TakesPart(const QWidget* window) {
    // A null widget (a layout item that is not a window) never takes part and keeps no space.
    if (!window) return false;
    const bool bVisible = !window->isHidden();
    const bool bEnabled = window->isEnabledTo(window->parentWidget());
    return bVisible || bEnabled;
}

std::vector<CWxStackLayout::Placed> CWxStackLayout::Compute(const QRect& client) const {
    std::vector<Placed> placed;
    QRect area = client.marginsRemoved(contentsMargins());
    // A negative band height leaves the whole area in use. A top band keeps only the first rows of
    // the area, while a bottom band keeps the last ones: an area from top 10 and 200 high with a
    // bottom band of 40 begins at 170.
    if (m_band == Band::Top && m_nBandHeight >= 0) {
        area.setHeight(m_nBandHeight);
    } else if (m_band == Band::Bottom && m_nBandHeight >= 0) {
        area.setTop(area.top() + area.height() - m_nBandHeight);
    }
    const bool bVertical = m_direction == Direction::Vertical;
    // Cursors as exclusive edges along the stacking direction.
    int nStart = bVertical ? area.top() : area.left();
    int nEnd = bVertical ? area.top() + area.height() : area.left() + area.width();

    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        QWidget* window = item.pItem->widget();
        if (!TakesPart(window)) continue;
        const QMargins& m = item.margins;
        const QSize size = window->size();
        // The fill rule applies to the item that is last in the list, whether or not it takes
        // part.
        const bool bFills = m_bLastFills && i + 1 == m_items.size();

        QRect r;
        if (bVertical) {
            int top, height;
            // For example, in an area 100 high, a top item 20 high with margins of 2 above and 3
            // below sits at 2 and moves the start to 25. A bottom item 10 high with margins of 1
            // above and 4 below sits at 86 and moves the end to 85. A last item that fills, with
            // no margins, then gets top 25 and height 60.
            if (bFills) {
                top = nStart + m.top();
                height = nEnd - m.bottom() - top;
            } else if (item.placement == FromBottom) {
                height = size.height();
                top = nEnd - m.bottom() - height;
                nEnd = top - m.top();
            } else {
                height = size.height();
                top = nStart + m.top();
                nStart = top + height + m.bottom();
            }
            if (item.bCenterAcross) {
                // Centred between the side margins at the window's own width; otherwise the window
                // spans the full area width and the side margins are ignored.
                const int span = area.width() - m.left() - m.right();
                r = QRect(area.left() + m.left() + (span - size.width()) / 2, top, size.width(),
                          height);
            } else {
                r = QRect(area.left(), top, area.width(), height);
            }
        } else {
            int left, width;
            if (bFills) {
                // Unlike the vertical case, the filling item here ignores its own margins and
                // takes the exact gap that is left.
                left = nStart;
                width = nEnd - nStart;
            } else if (item.placement == FromRight) {
                width = size.width();
                left = nEnd - m.right() - width;
                nEnd = left - m.left();
            } else {
                width = size.width();
                left = nStart + m.left();
                nStart = left + width + m.right();
            }
            if (item.bCenterAcross) {
                const int span = area.height() - m.top() - m.bottom();
                r = QRect(left, area.top() + m.top() + (span - size.height()) / 2, width,
                          size.height());
            } else {
                r = QRect(left, area.top(), width, area.height());
            }
        }
        // When items overlap or the area is too small, sizes are clamped to zero instead of going
        // negative.
        r.setWidth(std::max(0, r.width()));
        r.setHeight(std::max(0, r.height()));
        placed.push_back(Placed{window, r});
    }
    return placed;
}

void CWxStackLayout::Apply(const QRect& client) {
    for (const Placed& p : Compute(client)) {
        // Skipping unchanged windows avoids extra resize and move events.
        if (p.pWindow->geometry() != p.rect) p.pWindow->setGeometry(p.rect);
    }
}

void CWxStackLayout::Run() {
    // Falls back to the parent widget when the layout was built without an owner.
    QWidget* owner = m_pOwner ? m_pOwner.data() : parentWidget();
    if (owner) Apply(owner->rect());
}

void CWxStackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Apply(rect);
}

bool CWxStackLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pOwner &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        Run();
    // Never consumes the event; the owner still handles its own resize.
    return false;
}

void CWxStackLayout::addItem(QLayoutItem* item) {
    // Items that Qt adds take no margins and stack from the start edge.
    m_items.push_back(
        Item{item, QMargins(), m_direction == Direction::Vertical ? FromTop : FromLeft, false});
}

QLayoutItem* CWxStackLayout::itemAt(int index) const {
    if (index < 0 || index >= int(m_items.size())) return nullptr;
    return m_items[size_t(index)].pItem;
}

QLayoutItem* CWxStackLayout::takeAt(int index) {
    if (index < 0 || index >= int(m_items.size())) return nullptr;
    QLayoutItem* item = m_items[size_t(index)].pItem;
    // Ownership of the removed item passes to the caller, as QLayout::takeAt requires.
    m_items.erase(m_items.begin() + index);
    return item;
}

int CWxStackLayout::count() const {
    return int(m_items.size());
}

QSize CWxStackLayout::sizeHint() const {
    int along = 0;
    int across = 0;
    const bool bVertical = m_direction == Direction::Vertical;
    for (const Item& item : m_items) {
        const QWidget* window = item.pItem->widget();
        if (!TakesPart(window)) continue;
        const QSize size = window->size();
        const QMargins& m = item.margins;
        if (bVertical) {
            // Sums the sizes along the stack and takes the largest size across it, with each
            // item's margins; the layout's own margins are added at the end.
            along += size.height() + m.top() + m.bottom();
            across = std::max(across, size.width() + m.left() + m.right());
        } else {
            along += size.width() + m.left() + m.right();
            across = std::max(across, size.height() + m.top() + m.bottom());
        }
    }
    const QMargins margins = contentsMargins();
    const QSize inner = bVertical ? QSize(across, along) : QSize(along, across);
    return inner.grownBy(margins);
}

QSize CWxStackLayout::minimumSize() const {
    // Reports no minimum, so the owner can shrink below the sum of its windows; Compute then
    // clamps their sizes.
    return QSize(0, 0);
}

Qt::Orientations CWxStackLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}
