#pragma once

#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <vector>

// Places child windows in a column or a row, in insertion order: each one
// from the start or from the end of the area at its current size, with its
// own margins; across, it spans the area or is centred. The last item may
// fill the space left between the two ends. A window that is both hidden
// and disabled takes no place.
//
// It works as an ordinary QLayout installed on a widget, or, since a
// window may carry several of them (a band at the top, one at the bottom),
// standalone on an owner whose resizes re-run it.
class CWxStackLayout : public QLayout {
    Q_OBJECT
public:
    enum class Direction { Vertical, Horizontal };
    enum Placement { FromTop = 1, FromBottom = 2, FromLeft = 3, FromRight = 4 };
    enum class Band { None = 0, Top = 1, Bottom = 2 };

    // With an owner the layout runs on every resize of it (without being
    // the owner's layout) and is deleted with it.
    explicit CWxStackLayout(Direction direction, QWidget* owner = nullptr);
    ~CWxStackLayout() override;

    void SetDirection(Direction direction) { m_direction = direction; }
    void SetMargins(int left, int top, int right, int bottom);
    void SetLastFills(bool fills) { m_bLastFills = fills; }
    // Limits the area to a band of this height at its top or bottom.
    void SetBand(Band band, int height);

    void AddWindow(QWidget* window, int left, int top, int right, int bottom, Placement placement,
                   bool centerAcross = false);
    void RemoveWindow(QWidget* window);

    struct Placed {
        QWidget* pWindow;
        QRect rect;
    };
    // Where every window that takes part goes within a client rectangle;
    // Run() applies the same.
    std::vector<Placed> Compute(const QRect& client) const;
    // Lays out in the owner's client rectangle.
    void Run();

    // QLayout
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QLayoutItem* pItem;
        QMargins margins;
        Placement placement;
        bool bCenterAcross;
    };
    static bool TakesPart(const QWidget* window);
    void Apply(const QRect& client);

    Direction m_direction;
    QPointer<QWidget> m_pOwner;
    bool m_bLastFills = false;
    Band m_band = Band::None;
    int m_nBandHeight = -1;
    std::vector<Item> m_items;
};
