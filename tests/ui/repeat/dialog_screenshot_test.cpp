// Pictures of both dialogs in every mode and language, and checks that
// every text fits its control. With WEXO_SCREENSHOT_DIR set, the pictures
// are saved there as <dialog>-<case>-<language>-<scale>x.png.
#include <QDir>
#include <QFontMetrics>
#include <QRadioButton>

#include "dialog_test_support.h"
#include "repeat/task_dialogs.h"
#include "uikit/wx_static.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// Indexed by the language number given to UseTexts; the data rows use only 0, 2 and 3.
const char* const kLanguageNames[] = {"en", "en", "zh-hans", "zh-hant"};

// A timed task, not all-day, with a fixed id; each case sets its start and the remaining fields
// itself.
TaskRecord Task(UnixTime start) {
    TaskRecord t;
    t.sId = "task";
    t.tStartAt = start;
    t.bAllDay = 0;
    return t;
}

// Texts that do not fit are cut off or elided: none may be.
void CheckTextsFit(QWidget& dialog) {
    // Only visible labels with text are checked, using the label's own layout test.
    for (CWxStatic* s : dialog.findChildren<CWxStatic*>())
        if (s->isVisible() && !s->Text().isEmpty())
            QVERIFY2(s->ComputeTextLayout().bFits, qPrintable(s->Text()));
    for (QComboBox* c : dialog.findChildren<QComboBox*>()) {
        // Skips hidden combos and any combo not placed in this dialog's own window.
        if (!c->isVisible() || c->window() != &dialog) continue;
        for (int i = 0; i < c->count(); ++i)
            QVERIFY2(QFontMetrics(c->font()).horizontalAdvance(c->itemText(i)) <= c->width() - 26,
                     qPrintable(c->itemText(i)));
    }
    for (CWxBitmapButton* b : dialog.findChildren<CWxBitmapButton*>())
        if (b->isVisible() && !b->text().isEmpty() && b->window() == &dialog)
            QVERIFY2(
                QFontMetrics(b->TextFont()).horizontalAdvance(b->text()) <= b->TextRect().width(),
                qPrintable(b->text()));
    // A radio button's preferred width must not exceed its actual width, or its text would be cut.
    for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
        if (r->isVisible()) QVERIFY2(r->sizeHint().width() <= r->width(), qPrintable(r->text()));
    // Every visible widget of this window, mapped into dialog coordinates, must lie wholly inside
    // the dialog.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->isVisible() && w->window() == &dialog)
            QVERIFY2(dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())),
                     qPrintable(w->objectName()));
}

void Capture(QWidget& dialog, const QString& name, int language) {
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CheckTextsFit(dialog);
    const QPixmap picture = dialog.grab();
    const qreal scale = dialog.devicePixelRatioF();
    // grab returns device pixels, so the picture is the logical size times the pixel ratio.
    QCOMPARE(picture.size(), dialog.size() * scale);
    const QString folder = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    // Without the environment variable the checks still run, but no file is written.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    // For example, repeat-daily in language 2 at scale 2 is saved as
    // <folder>/repeat-daily-zh-hans-2x.png.
    const QString file = QStringLiteral("%1/%2-%3-%4x.png")
                             .arg(folder, name, QLatin1String(kLanguageNames[language]))
                             .arg(scale);
    QVERIFY2(picture.save(file), qPrintable(file));
}

}  // namespace

class DialogScreenshotTest : public QObject {
    Q_OBJECT

    // Wednesday 15 May 2024, 14:00 in Shanghai.
    ManualClock m_clock{Local(2024, 5, 15, 14, 0)};
    // Declared after m_clock so that the clock exists before it is installed; it stays installed
    // for the life of the test object.
    ScopedClock m_scoped{m_clock};

    // Adds one row per language and mode, 3 × 6 = 18 rows; the modes are names the repeat test
    // turns into task fields.
    static void Languages() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("mode");
        const char* const modes[] = {"daily",       "weekly",       "weekday",
                                     "monthly-day", "monthly-week", "yearly"};
        for (int language : {0, 2, 3})
            for (const char* mode : modes)
                QTest::addRow("%s %s", kLanguageNames[language], mode) << language << mode;
    }

private slots:
    void repeatDialog_data() { Languages(); }

    void repeatDialog() {
        QFETCH(int, language);
        QFETCH(QString, mode);
        UseTexts(language);
        TaskRecord t = Task(Local(2024, 5, 17, 9, 0));
        t.nCycle = 2;
        // The comma operator sets several fields inside one if statement.
        if (mode == QLatin1String("daily")) t.sMode = "daily", t.tEndsOn = Local(2024, 8, 31);
        if (mode == QLatin1String("weekly")) t.sMode = "weekly", t.sDay = ",1,3,5";
        // This case overrides the cycle of 2 with 1 and sets a five-entry day list.
        if (mode == QLatin1String("weekday"))
            t.sMode = "weekly", t.nCycle = 1, t.sDay = ",1,2,3,4,5";
        if (mode == QLatin1String("monthly-day")) t.sMode = "monthly", t.sDate = "-1";
        if (mode == QLatin1String("monthly-week"))
            t.sMode = "monthly", t.sWeek = "-1", t.sDay = "5";
        if (mode == QLatin1String("yearly")) t.sMode = "yearly", t.sMonth = "4", t.sDate = "17";
        CTaskRepeatLoadSave dialog(nullptr, "Monday");
        dialog.Load(t);
        Capture(dialog, QStringLiteral("repeat-") + mode, language);
    }

    void reminderDialog_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("task");
        for (int language : {0, 2, 3})
            for (const char* task : {"mixed", "repeating", "no-start", "five"})
                QTest::addRow("%s %s", kLanguageNames[language], task) << language << task;
    }

    void reminderDialog() {
        QFETCH(int, language);
        QFETCH(QString, task);
        UseTexts(language);
        TaskRecord t = Task(Local(2024, 5, 17, 9, 0));
        std::vector<ReminderRecord> reminders;
        // t.vReminders keeps pointers into this vector, so room for all five is reserved: a
        // reallocation on push_back would leave the earlier pointers dangling.
        reminders.reserve(5);
        auto add = [&](const char* view, UnixTime time) {
            reminders.push_back(ReminderRecord{"popup", view, time, 0, "task", ""});
            t.vReminders.push_back(&reminders.back());
        };
        if (task == QLatin1String("mixed")) {
            // Two reminders 15 minutes and 2 hours before the start, plus an absolute one the
            // evening before.
            add("relative", t.tStartAt - 15 * 60);
            add("relative", t.tStartAt - 2 * 3600);
            add("absolute", Local(2024, 5, 16, 20, 30));
        } else if (task == QLatin1String("repeating")) {
            t.sMode = "daily", t.nCycle = 1;
            add("relative", t.tStartAt - 86400);
        } else if (task == QLatin1String("no-start")) {
            // A task with no start and no reminders.
            t.tStartAt = 0;
        } else {
            // The remaining case, "five", gets reminders 10, 20, 30, 40 and 50 minutes before the
            // start.
            for (int i = 1; i <= 5; ++i) add("relative", t.tStartAt - i * 600);
        }
        CTaskReminderLoadSave dialog(nullptr);
        dialog.Load(t);
        Capture(dialog, QStringLiteral("reminder-") + task, language);
    }
};

WEXO_DIALOG_TEST_MAIN(DialogScreenshotTest)

#include "dialog_screenshot_test.moc"
