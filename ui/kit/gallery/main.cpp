// wexo-kit-gallery: every control of the kit in its states, for looking at
// the kit as a user would.
//
//   wexo-kit-gallery [--page NAME] [--show WHAT] [--screenshot FILE]
//                    [--sheet FILE]
//
// --page chooses the page (overview, buttons, inputs, popups, pictures);
// --show opens a pop-up of the pop-ups page (groupby, dropdown, menu,
// context-menu, tip, calendar, dialog, hover); --screenshot saves the
// window with its open pop-ups as a PNG and exits; --sheet saves the whole
// picture sheet.
#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QScrollArea>
#include <QTimer>

#include "gallery_window.h"
#include "page_popups.h"
#include "screenshot.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wexo-kit-gallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Wexo control kit in all its states."));
    parser.addHelpOption();
    const QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("Page to show."),
                                        QStringLiteral("name"));
    const QCommandLineOption showOption(QStringLiteral("show"),
                                        QStringLiteral("Pop-up to open on the pop-ups page."),
                                        QStringLiteral("what"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a screenshot and exit."),
                                        QStringLiteral("file"));
    const QCommandLineOption sheetOption(QStringLiteral("sheet"),
                                         QStringLiteral("Save the whole picture sheet and exit."),
                                         QStringLiteral("file"));
    parser.addOptions({pageOption, showOption, shotOption, sheetOption});
    parser.process(app);

    const bool bCapture = parser.isSet(shotOption) || parser.isSet(sheetOption);
    if (bCapture) QCursor::setPos(0, 0);

    GalleryWindow window;
    window.move(40, 40);
    QString page = parser.value(pageOption);
    if (parser.isSet(showOption) && page.isEmpty()) page = QStringLiteral("popups");
    if (!page.isEmpty() && !window.ShowPage(page)) {
        qCritical("unknown page \"%s\"; pages: %s", qPrintable(page),
                  qPrintable(window.PageNames().join(QStringLiteral(", "))));
        return 2;
    }
    window.show();

    if (parser.isSet(showOption)) {
        const QString what = parser.value(showOption);
        QTimer::singleShot(150, &window, [&window, what] {
            if (!window.Popups()->Show(what)) {
                qCritical("unknown pop-up \"%s\"", qPrintable(what));
                QCoreApplication::exit(2);
            }
        });
    }
    if (bCapture) {
        // The tooltip appears half a second after the pointer rests.
        const int delay = parser.value(showOption) == QLatin1String("tip") ? 1000 : 500;
        QTimer::singleShot(delay, &window, [&] {
            bool ok = true;
            if (parser.isSet(shotOption))
                ok = TakeScreenshot(&window).save(parser.value(shotOption));
            if (ok && parser.isSet(sheetOption)) {
                QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("pictureSheet"));
                ok = sheet && sheet->grab().save(parser.value(sheetOption));
            }
            if (!ok) qCritical("could not save the picture");
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
