/*
 * Checks the picture kit and the drag payload for tasks. Each catalog entry is loaded as a strip
 * of equal frames and rendered at device pixel ratios 1 and 2. Other tests cover a missing
 * picture, a stretched background, the program and tray icons, and a task key's round trip through
 * QMimeData, including payloads that must be refused. The tests share no state: each one builds
 * its own strip, image or mime data.
 */
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <memory>

#include "uikit/task_drag.h"
#include "uikit/wx_pictures.h"

namespace {

// Scans the pixels row by row and stops at the first one with nonzero alpha. A fully transparent
// image gives false, and so does an image with no rows.
bool HasVisiblePixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    // One row per catalog entry, keyed by the picture's name, so a picture added to the catalog is
    // tested without changing this file.
    void shouldRenderEveryPictureAtEveryScale_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("frames");
        for (const WxPictureInfo& info : WxPictureCatalog())
            QTest::newRow(info.pszName)
                << QString::fromLatin1(info.pszName) << QSize(info.nFrameWidth, info.nFrameHeight)
                << info.nFrames;
    }

    void shouldRenderEveryPictureAtEveryScale() {
        QFETCH(QString, name);
        QFETCH(QSize, frame);
        QFETCH(int, frames);
        const WxPictureStrip strip(name, frame.width(), frame.height());
        QVERIFY(!strip.IsNull());
        QCOMPARE(strip.FrameCount(), frames);
        // The whole picture is its frames laid side by side. For example, 3 frames of 38 x 21 make
        // a 114 x 21 picture.
        QCOMPARE(WxPictureSize(name), QSize(frame.width() * frames, frame.height()));
        for (qreal dpr : {1.0, 2.0}) {
            bool anyVisible = false;
            for (int i = 0; i < frames; ++i) {
                const QPixmap pixmap = strip.Frame(i, dpr);
                // At ratio 2, a 38 x 21 frame becomes a 76 x 42 pixmap that carries ratio 2, so it
                // still covers 38 x 21 logical pixels.
                QCOMPARE(pixmap.size(), frame * dpr);
                QCOMPARE(pixmap.devicePixelRatio(), dpr);
                // Visibility is collected across the whole strip rather than checked per frame, so
                // a strip passes if any one of its frames draws something.
                anyVisible = anyVisible || HasVisiblePixel(pixmap.toImage());
            }
            QVERIFY(anyVisible);
            // Index frames is one past the last frame, so it must give a null pixmap.
            QVERIFY(strip.Frame(frames, dpr).isNull());
        }
    }

    // Frame 1 of the close picture at ratio 2 must differ from the same frame at ratio 1 blown up
    // pixel by pixel. This shows the strip is drawn at the higher resolution and not merely
    // enlarged.
    void shouldRenderDetailAtTwiceTheScaleNotAnEnlargement() {
        const WxPictureStrip strip(QStringLiteral("titlebar-close"), 38, 21);
        const QImage one = strip.Frame(1, 1.0).toImage();
        const QImage two = strip.Frame(1, 2.0).toImage();
        const QImage enlarged =
            one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(two.format());
        QVERIFY(two != enlarged);
    }

    void shouldDrawNothingForAMissingPicture() {
        // ignoreMessage makes the warning expected: the test fails if the warning is not printed,
        // and a printed warning is kept out of the log.
        QTest::ignoreMessage(QtWarningMsg,
                             "picture \"no-such-picture\" is missing or not valid SVG");
        const WxPictureStrip strip(QStringLiteral("no-such-picture"), 16, 16);
        QVERIFY(strip.IsNull());
        QVERIFY(strip.Frame(0, 1.0).isNull());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Drawing from a null strip must leave the transparent image untouched.
        strip.DrawFrame(painter, QPoint(0, 0), 0);
        painter.end();
        QVERIFY(!HasVisiblePixel(image));
    }

    void shouldStretchABackgroundAcrossItsBand() {
        QImage image(300, 28, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        WxDrawStretched(painter, QStringLiteral("titlebar-background"), image.rect());
        painter.end();
        // Stretched across the 300-pixel width, each row has a single colour, so columns 150 and
        // 299 match column 0 on all 28 rows.
        for (int y = 0; y < 28; ++y) {
            QCOMPARE(image.pixel(150, y), image.pixel(0, y));
            QCOMPARE(image.pixel(299, y), image.pixel(0, y));
        }
        // This also checks that the band is opaque, which rules out an image left fully
        // transparent.
        QCOMPARE(qAlpha(image.pixel(10, 5)), 255);
    }

    void shouldOfferTheProgramIconAtCommonSizes() {
        const QIcon icon = WxProgramIcon();
        QVERIFY(!icon.isNull());
        // Asking the icon for 32 x 32 must give exactly that size.
        QCOMPARE(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
        QVERIFY(!WxTrayIcon().isNull());
    }

    void shouldCarryATaskKeyThroughADrag_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("repeatNo");
        // The rows are a key with an occurrence number, a key with an empty occurrence part, and
        // an id with non-ASCII text and a quote, which the encoding must carry unchanged.
        QTest::newRow("occurrence")
            << QStringLiteral("5f1a0c3e9b7d4e21a6c8f0b2") << QStringLiteral("20240512");
        QTest::newRow("plain task") << QStringLiteral("5f1a0c3e9b7d4e21a6c8f0b2") << QString();
        QTest::newRow("text beyond ASCII") << QStringLiteral("任务-1 \"x\"") << QString();
    }

    void shouldCarryATaskKeyThroughADrag() {
        QFETCH(QString, id);
        QFETCH(QString, repeatNo);
        // Both parts travel as std::string, so the non-ASCII row also checks the UTF-8 conversion
        // in both directions.
        const WxTaskKey key{id.toStdString(), repeatNo.toStdString()};
        std::unique_ptr<QMimeData> data(WxMakeTaskMimeData(key));
        QVERIFY(data->hasFormat(QString::fromLatin1(kWxTaskKeyMimeType)));
        // The key is offered only under the task MIME type and never as plain text.
        QVERIFY(!data->hasText());
        const std::optional<WxTaskKey> read = WxReadTaskKey(data.get());
        QVERIFY(read.has_value());
        QCOMPARE(*read, key);
    }

    // Each payload sits under the right MIME type but breaks one rule. The rules are: the payload
    // parses as JSON, its top level is an object, the id is present, non-empty and a string, and
    // repeat_no, when present, is a string.
    void shouldRefuseDataWithoutAWellFormedKey_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("not JSON") << QByteArray("12345678");
        QTest::newRow("not an object") << QByteArray("[\"a\"]");
        QTest::newRow("no id") << QByteArray("{\"repeat_no\":\"\"}");
        QTest::newRow("empty id") << QByteArray("{\"id\":\"\"}");
        QTest::newRow("id not text") << QByteArray("{\"id\":42}");
        QTest::newRow("occurrence key not text") << QByteArray("{\"id\":\"a\",\"repeat_no\":1}");
    }

    void shouldRefuseDataWithoutAWellFormedKey() {
        QFETCH(QByteArray, payload);
        QMimeData data;
        data.setData(QString::fromLatin1(kWxTaskKeyMimeType), payload);
        QVERIFY(!WxReadTaskKey(&data).has_value());
    }

    void shouldRefuseDataOfAnotherKind() {
        QMimeData text;
        // JSON that would be valid, set as plain text, is still refused because only the task type
        // is read. A null pointer is refused as well.
        text.setText(QStringLiteral("{\"id\":\"a\"}"));
        QVERIFY(!WxReadTaskKey(&text).has_value());
        QVERIFY(!WxReadTaskKey(nullptr).has_value());
    }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
