/*
 * Loads SVG pictures from the compiled-in resource tree, renders them to pixmaps at the painter's
 * device pixel ratio, and caches both renderers and pixmaps. The caches live in one lazily built
 * struct and are emptied by a post routine when the application object is torn down.
 * WxPictureStrip treats a wide picture as a row of equal frames for button states. WxDrawStretched
 * renders a whole picture to an arbitrary target size. The icon helpers build multi-size QIcons.
 * Every renderer lookup goes through Renderer, so a missing picture is warned about only once.
 */
#include "uikit/wx_pictures.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

static void InitPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace {

QString PicturePath(const QString& name) {
    return QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
}

// Renderers and rendered pictures, kept for the life of the application
// object (pixmaps must not outlive it).
struct PictureCaches {
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    QHash<QString, std::vector<QPixmap>> frames;
    QHash<QString, QPixmap> stretched;
};

void ClearCaches();

// On first use this registers the resource file and schedules ClearCaches. Because of that, every
// cached pixmap is freed before the application object goes away.
PictureCaches& Caches() {
    static PictureCaches caches;
    static bool bInit = false;
    if (!bInit) {
        InitPictureResources();
        qAddPostRoutine(ClearCaches);
        bInit = true;
    }
    return caches;
}

// By the time this runs, bInit is already true, so calling Caches does not register the routine a
// second time.
void ClearCaches() {
    PictureCaches& caches = Caches();
    caches.frames.clear();
    caches.stretched.clear();
    caches.renderers.clear();
}

// Failures are cached as a null renderer. Later calls for the same name therefore return null at
// once, with no reload and no repeated warning.
QSvgRenderer* Renderer(const QString& name) {
    auto& renderers = Caches().renderers;
    auto it = renderers.find(name);
    if (it == renderers.end()) {
        auto renderer = std::make_shared<QSvgRenderer>(PicturePath(name));
        if (!renderer->isValid()) {
            qWarning("picture \"%s\" is missing or not valid SVG", qPrintable(name));
            renderer.reset();
        }
        it = renderers.insert(name, renderer);
    }
    return it->get();
}

qreal DeviceRatio(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatio() : 1.0;
}

// The ratio is fixed to three decimals for cache keys, so 1.25 becomes "1.250". Ratios that differ
// only beyond that precision share one entry.
QString RatioKey(qreal dpr) {
    return QString::number(dpr, 'f', 3);
}

// Renders a whole picture into a pixmap of a logical size.
QPixmap RenderWhole(QSvgRenderer* renderer, const QSize& size, qreal dpr) {
    // Pixel size is rounded up and is at least 1. For example, 10×10 logical at a ratio of 1.25
    // gives 13×13 pixels. Setting the ratio afterwards keeps the logical size close to the
    // request.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * dpr))),
                       std::max(1, int(std::ceil(size.height() * dpr))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer->render(&p, QRectF(0, 0, pixels.width(), pixels.height()));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

}  // namespace

// The frame count comes from scaling the view box to the frame height. For example, a 152×21 view
// box with 38×21 frames gives scale 1 and 152/38 = 4 frames. A missing renderer or a non-positive
// size leaves m_nFrames at its default.
WxPictureStrip::WxPictureStrip(const QString& name, int frameWidth, int frameHeight)
    : m_sName(name), m_frameSize(frameWidth, frameHeight) {
    QSvgRenderer* renderer = Renderer(name);
    if (!renderer || frameWidth <= 0 || frameHeight <= 0) return;
    const QRectF box = renderer->viewBoxF();
    const qreal scale = box.height() > 0 ? frameHeight / box.height() : 1.0;
    m_nFrames = std::max(1, int(std::lround(box.width() * scale / frameWidth)));
}

QPixmap WxPictureStrip::Frame(int index, qreal dpr) const {
    if (index < 0 || index >= m_nFrames) return {};
    auto& cache = Caches().frames;
    // The key joins name, frame size and ratio, so the same strip at two ratios is cached as two
    // frame lists.
    const QString key = m_sName + QLatin1Char('/') + QString::number(m_frameSize.width()) +
                        QLatin1Char('x') + QString::number(m_frameSize.height()) +
                        QLatin1Char('@') + RatioKey(dpr);
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::vector<QPixmap> frames;
        QSvgRenderer* renderer = Renderer(m_sName);
        if (renderer) {
            // The whole strip is rendered at once so that frames line up
            // exactly, then cut.
            const int fw = int(std::lround(m_frameSize.width() * dpr));
            // For a 38×21 frame at ratio 1.5, this gives 57×32 pixels per frame. The strip image
            // is then m_nFrames times that width.
            const int fh = int(std::lround(m_frameSize.height() * dpr));
            QImage strip(fw * m_nFrames, fh, QImage::Format_ARGB32_Premultiplied);
            strip.fill(Qt::transparent);
            {
                QPainter p(&strip);
                p.setRenderHint(QPainter::Antialiasing);
                renderer->render(&p, QRectF(0, 0, strip.width(), strip.height()));
            }
            for (int i = 0; i < m_nFrames; ++i) {
                QPixmap frame = QPixmap::fromImage(strip.copy(i * fw, 0, fw, fh));
                frame.setDevicePixelRatio(dpr);
                frames.push_back(frame);
            }
        }
        // An empty list is cached when the renderer is missing. The size check below then returns
        // a null pixmap for every index.
        it = cache.insert(key, frames);
    }
    if (index >= int(it->size())) return {};
    return (*it)[size_t(index)];
}

void WxPictureStrip::DrawFrame(QPainter& painter, const QPoint& topLeft, int index) const {
    // The ratio comes from the painter's device, so the same strip draws sharply on high-density
    // screens. A null frame, from a bad index or a missing picture, draws nothing.
    const QPixmap frame = Frame(index, DeviceRatio(painter));
    if (!frame.isNull()) painter.drawPixmap(topLeft, frame);
}

void WxPictureStrip::DrawFrame(QPainter& painter, const QRect& target, int index) const {
    const QPixmap frame = Frame(index, DeviceRatio(painter));
    if (!frame.isNull()) painter.drawPixmap(target, frame);
}

void WxDrawStretched(QPainter& painter, const QString& name, const QRect& target) {
    if (target.isEmpty()) return;
    QSvgRenderer* renderer = Renderer(name);
    if (!renderer) return;
    const qreal dpr = DeviceRatio(painter);
    auto& cache = Caches().stretched;
    const QString key = name + QLatin1Char('/') + QString::number(target.width()) +
                        QLatin1Char('x') + QString::number(target.height()) + QLatin1Char('@') +
                        RatioKey(dpr);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Rather than evicting single entries, the whole stretched cache is dropped once it holds
        // more than 256 sizes. This bounds memory when targets keep changing size, for example
        // during a window resize.
        if (cache.size() > 256) cache.clear();
        it = cache.insert(key, RenderWhole(renderer, target.size(), dpr));
    }
    painter.drawPixmap(target.topLeft(), *it);
}

QSize WxPictureSize(const QString& name) {
    QSvgRenderer* renderer = Renderer(name);
    // The picture's natural size is its view box, truncated to integers. An empty QSize means the
    // picture is missing.
    return renderer ? renderer->viewBoxF().size().toSize() : QSize();
}

bool WxPictureExists(const QString& name) {
    return Renderer(name) != nullptr;
}

void WxDrawPicture(QPainter& painter, const QString& name, const QPoint& topLeft) {
    const QSize size = WxPictureSize(name);
    if (!size.isEmpty()) WxDrawStretched(painter, name, QRect(topLeft, size));
}

static QIcon IconFrom(const QString& name) {
    QIcon icon;
    QSvgRenderer* renderer = Renderer(name);
    if (!renderer) return icon;
    // Each side is rendered at ratio 1.0 and added separately, so QIcon can choose the closest
    // size for each use.
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(RenderWhole(renderer, QSize(side, side), 1.0));
    return icon;
}

QIcon WxProgramIcon() {
    return IconFrom(QStringLiteral("wexo"));
}

QIcon WxTrayIcon() {
    return IconFrom(QStringLiteral("wexo-tray"));
}
