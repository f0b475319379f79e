// Renders one SVG picture into square PNG files for the icon theme:
// render_icon PICTURE.svg SIZE:OUT.png [SIZE:OUT.png ...]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    // Needs a picture and at least one SIZE:OUT.png. Usage faults return 2, and read or write
    // faults return 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icon PICTURE.svg SIZE:OUT.png ...\n");
        return 2;
    }
    // A build step: no display is needed or wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString target = QString::fromLocal8Bit(argv[i]);
        const qsizetype colon = target.indexOf(QLatin1Char(':'));
        bool ok = false;
        // colon > 0 rejects an empty size such as ":a.png". "48:a.png" gives a side of 48, while
        // "48x:a.png" fails toInt and leaves ok false.
        const int side = colon > 0 ? target.left(colon).toInt(&ok) : 0;
        if (!ok || side < 1 || side > 4096) {
            std::fprintf(stderr, "render_icon: expected SIZE:OUT.png, not %s\n", argv[i]);
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first. The picture is then
        // stretched to fill the square.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The painter is ended before saving, so every stroke is in the image.
        painter.end();
        const QString out = target.mid(colon + 1);
        if (!image.save(out, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
