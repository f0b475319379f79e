/*
 * An inline row editor for one task, named by a TaskKey of id and repeat number, shown in a given
 * box. The constructor builds the fields and wires them, then calls Load. Load copies the task
 * from the store, or builds today's occurrence of a repeating task, or uses new-task defaults,
 * into m_task, whose reminders become copies owned by m_reminders. Edits stay in the widgets until
 * SaveEditor: ReadFields turns them into a TaskRecord, and StoreNow adds or updates it through
 * TaskCommands and then replaces m_task. Priority, repeat and reminder commands from the More menu
 * first save the fields, then change a copy of m_task and store it. While m_bLoading is set, time
 * checks, all-day handling and height signals are skipped.
 */
#include "editor/task_editor.h"

#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "domain/new_task.h"
#include "domain/task_labels.h"
#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/reminders.h"
#include "planning/repeat_rule.h"
#include "repeat/task_dialogs.h"
#include "store/task_store.h"
#include "uikit/date_button.h"
#include "uikit/menu_button.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_menu.h"
#include "uikit/wx_rich_edit.h"
#include "uimodel/box_board.h"
#include "view/task_commands.h"

namespace wexo {

namespace {

// The list rows are positions in this array. The checks against 6 elsewhere equal its length, and
// std::find giving 6 means the box is not one the editor can show.
constexpr Box kEditorBoxes[] = {Box::Inbox,     Box::Today,   Box::Next,
                                Box::Scheduled, Box::Someday, Box::WaitingFor};
const QColor kBackground(252, 252, 252);
const QColor kFieldBackground(247, 248, 250);
const QColor kFrame(190, 202, 216);
const QColor kBadField(213, 115, 30);
// sizeHint adds up these values instead of asking the layout, so a change here must also match
// what the layouts actually take.
constexpr int kMargin = 8;
constexpr int kRowGap = 4;
constexpr int kFieldHeight = 22;
// Menu command ids. Priorities use kPriorityCommand+0..3 and reminder lines use
// kRemindersCommand+1 and up; the chosen lambda in FillMoreMenu decodes them by these offsets, so
// the ranges must not overlap.
constexpr int kPriorityCommand = 2024;
constexpr int kRepeatCommand = 2044;
constexpr int kRemindersCommand = 2054;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}
QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// A negative value means no value and gives empty text; 7 gives "07".
QString TwoDigits(int value) {
    return value < 0 ? QString() : QString::asprintf("%02d", value);
}

// Returns -1 for a placeholder or empty field, the same no-value mark that TwoDigits turns back
// into empty text.
int FieldNumber(const CWxEdit* edit) {
    if (edit->IsShowingPlaceholder() || edit->text().isEmpty()) return -1;
    return TimeFieldValue(edit->text().toStdString());
}

CWxEdit* MakeEdit(QWidget* parent, const QString& placeholder, int width) {
    auto* edit = new CWxEdit(parent);
    edit->SetPlaceholder(placeholder);
    edit->SetBackgroundColor(kFieldBackground);
    edit->SetBorder(CWxEdit::Border::BottomLine);
    edit->setFixedHeight(kFieldHeight);
    if (width > 0) edit->setFixedWidth(width);
    edit->setAccessibleName(placeholder);
    return edit;
}

CWxEdit* MakeTimeEdit(QWidget* parent, const QString& name) {
    auto* edit = MakeEdit(parent, QString(), 24);
    // Two digits and the line edit's own margins, whatever the font.
    const QMargins margins = edit->textMargins();
    // At least 24 pixels. Otherwise the width of "00" plus the text margins plus 12, so the width
    // follows the font.
    edit->setFixedWidth(std::max(24, edit->fontMetrics().horizontalAdvance(QStringLiteral("00")) +
                                         margins.left() + margins.right() + 12));
    edit->setMaxLength(2);
    edit->setAlignment(Qt::AlignCenter);
    // With no input mask, maxLength alone limits the field to two characters.
    edit->setInputMask(QString());
    edit->setAccessibleName(name);
    return edit;
}

CWxBitmapButton* MakeIcon(QWidget* parent, const char* picture, int w, int h) {
    auto* icon = new CWxBitmapButton(parent);
    icon->SetFace(QString::fromLatin1(picture), w, h);
    icon->SizeToFace();
    icon->SetDrawText(false);
    icon->setFocusPolicy(Qt::NoFocus);
    return icon;
}

// The list starts one row tall; FillList resizes it once it has items.
CWxListBox* AttachList(CWxEdit* edit, QWidget* parent, int width) {
    CWxListBox* list = CWxListBox::CreateDropDown(parent);
    list->SetItemHeight(22);
    list->resize(width, 22);
    edit->AttachDropDown(list);
    return list;
}

void FillList(CWxListBox* list, const QString& first, const std::vector<std::string>& names,
              int width) {
    list->ResetContent();
    list->AddItem(QString(), first);
    for (const std::string& name : names) list->AddItem(QString(), Utf8(name));
    // Row 0 is the "none" entry, and the height shows at most six rows. For example, 10 names give
    // 11 items and a height of 6 × 22 = 132.
    list->resize(width, std::min(6, list->Count()) * 22);
}

// The value of a field: empty while it shows its placeholder.
std::string ValueOf(const CWxEdit* edit) {
    return edit->IsShowingPlaceholder() ? std::string() : edit->text().trimmed().toStdString();
}

// An empty value is shown as the field's placeholder text rather than as blank text.
void ShowValue(CWxEdit* edit, const std::string& value) {
    edit->setText(value.empty() ? edit->Placeholder() : Utf8(value));
}

}  // namespace

CEditSchedulteItemDlg::CEditSchedulteItemDlg(QWidget* parent, TaskCommands& commands,
                                             const TaskKey& key, Box box, EditorDialogs dialogs)
    : RowEditor(parent),
      m_commands(commands),
      m_key(key),
      m_box(box),
      m_dialogs(std::move(dialogs)) {
    // Widgets are created and wired first, and Load comes last, so every field exists before it is
    // filled.
    setObjectName(QStringLiteral("TaskEditor"));
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);

    m_pComplete = MakeIcon(this, "editor-complete", 16, 16);
    m_pComplete->setAccessibleName(Utf8(lpWxCompleted));
    m_pComplete->setFocusPolicy(Qt::TabFocus);
    // The button only emits a signal; completing the task is left to whoever listens.
    connect(m_pComplete, &QAbstractButton::clicked, this, [this] { emit completeRequested(); });

    m_pTitle = new CWxRichEdit(this);
    m_pTitle->setObjectName(QStringLiteral("Title"));
    m_pTitle->SetMaxLength(255);
    m_pTitle->SetBackgroundColor(kFieldBackground);
    m_pTitle->SetTextColor(QColor(17, 17, 17));
    m_pTitle->SetPlaceholder(Utf8(lpWxTitle));
    m_pTitle->SetEnterMode(WxEnterMode::Swallow);
    m_pTitle->setAccessibleName(Utf8(lpWxTitle));
    m_pTitle->setTabChangesFocus(true);
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    m_pTitle->setFont(titleFont);

    m_pNotes = new CWxRichEdit(this);
    m_pNotes->setObjectName(QStringLiteral("Notes"));
    m_pNotes->SetMaxLength(2048);
    m_pNotes->SetBackgroundColor(kBackground);
    m_pNotes->SetTextColor(QColor(119, 119, 119));
    m_pNotes->SetPlaceholder(Utf8(lpWxNotes));
    m_pNotes->setAccessibleName(Utf8(lpWxNotes));
    m_pNotes->setTabChangesFocus(true);
    QFont notesFont = font();
    notesFont.setPixelSize(12);
    m_pNotes->setFont(notesFont);

    for (CWxRichEdit* edit : {m_pTitle, m_pNotes})
        connect(edit, &CWxRichEdit::resizeRequested, this, [this, edit](int height) {
            int& kept = edit == m_pTitle ? m_nTitleHeight : m_nNotesHeight;
            // A height of 0 becomes 15, then the minimum applies: 24 for the title and 22 for
            // notes. Notes asking for 0 end at max(15, 22) = 22.
            const int wanted = std::max(height == 0 ? 15 : height, edit == m_pTitle ? 24 : 22);
            // For notes, a change of exactly 2 pixels leaves the kept height as it is. For
            // example, kept 40 and wanted 42 does nothing.
            if (edit == m_pNotes && std::abs(wanted - kept) == 2) return;
            if (wanted == kept) return;
            kept = wanted;
            UpdateHeight();
        });

    auto* dateIcon = MakeIcon(this, "editor-date", 16, 17);
    m_pStartDate = new CDateButton(this);
    m_pStartDate->setObjectName(QStringLiteral("StartDate"));
    m_pStartDate->SetPlaceholder(Utf8(lpWxStartTime));
    m_pStartDate->setAccessibleName(Utf8(lpWxStartTime));
    m_pStartHour = MakeTimeEdit(this, Utf8(lpWxStartTime) + QStringLiteral(" (h)"));
    m_pStartColon = new QLabel(QStringLiteral(":"), this);
    m_pStartMinute = MakeTimeEdit(this, Utf8(lpWxStartTime) + QStringLiteral(" (min)"));
    auto* dash = new QLabel(QStringLiteral("-"), this);
    m_pEndDate = new CDateButton(this);
    m_pEndDate->setObjectName(QStringLiteral("Deadline"));
    m_pEndDate->SetPlaceholder(Utf8(lpWxDeadline));
    m_pEndDate->setAccessibleName(Utf8(lpWxDeadline));
    m_pEndHour = MakeTimeEdit(this, Utf8(lpWxDeadline) + QStringLiteral(" (h)"));
    m_pEndColon = new QLabel(QStringLiteral(":"), this);
    m_pEndMinute = MakeTimeEdit(this, Utf8(lpWxDeadline) + QStringLiteral(" (min)"));
    m_pClearEnd = MakeIcon(this, "editor-clear", 16, 16);
    m_pClearEnd->setAccessibleName(Utf8(lpWxDeadline) + QStringLiteral(" ×"));
    m_pAllDay = new QCheckBox(Utf8(lpWxAllDay), this);
    m_pAllDay->setAccessibleName(Utf8(lpWxAllDay));
    for (CDateButton* button : {m_pStartDate, m_pEndDate}) {
        button->resize(96, kFieldHeight);
        button->setFixedSize(96, kFieldHeight);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    connect(m_pStartDate, &CDateButton::datePicked, this,
            [this](const QDate& date) { PickDate(DateSide::Start, date); });
    connect(m_pEndDate, &CDateButton::datePicked, this,
            [this](const QDate& date) { PickDate(DateSide::Deadline, date); });
    // Clears only the deadline date and times; the start is left as it is.
    connect(m_pClearEnd, &QAbstractButton::clicked, this, [this] {
        SetFields(DateSide::Deadline, EditorDate{});
        ShowDates();
    });
    connect(m_pAllDay, &QCheckBox::toggled, this, [this](bool on) { OnAllDayToggled(on); });
    // These filters let OnTimeFieldLeft check a time when its field loses focus.
    for (CWxEdit* edit : {m_pStartHour, m_pStartMinute, m_pEndHour, m_pEndMinute})
        edit->installEventFilter(this);

    m_pMore = new CMenuButton(this);
    m_pMore->setObjectName(QStringLiteral("More"));
    m_pMore->SetFace(QStringLiteral("more-button"), 9, 12);
    m_pMore->SizeToFace();
    m_pMore->SetDrawText(false);
    m_pMore->setAccessibleName(Utf8(lpWxMoreSetPriority) + QStringLiteral(", ") +
                               Utf8(lpWxReminderMenuText));
    m_pMore->setFocusPolicy(Qt::TabFocus);
    // The menu is rebuilt each time before it pops up, so it shows the current priority, rule and
    // reminders.
    connect(m_pMore, &CMenuButton::aboutToPopup, this, [this] { FillMoreMenu(); });

    m_pBox = MakeEdit(this, QString(), 100);
    m_pBox->setObjectName(QStringLiteral("Box"));
    // Read-only: the box changes only through the drop-down list, whose rows map to kEditorBoxes.
    m_pBox->setReadOnly(true);
    m_pBox->setAccessibleName(Utf8(lpWxMenuMove));
    m_pBoxList = AttachList(m_pBox, this, 100);
    for (Box b : kEditorBoxes) m_pBoxList->AddItem(QString(), Utf8(BoxTitle(b)));
    m_pBoxList->resize(100, 6 * 22);
    connect(m_pBoxList, &CWxListBox::itemChosen, this, [this](int row) {
        // Rows outside the six boxes are ignored.
        if (row >= 0 && row < 6) ChooseBox(kEditorBoxes[row]);
    });

    auto* contextIcon = MakeIcon(this, "editor-context", 16, 17);
    m_pContext = MakeEdit(this, Utf8(lpWxContext), 110);
    m_pContext->setObjectName(QStringLiteral("Context"));
    m_pContextList = AttachList(m_pContext, this, 180);
    auto* projectIcon = MakeIcon(this, "editor-project", 16, 17);
    m_pProject = MakeEdit(this, Utf8(lpWxProject), 110);
    m_pProject->setObjectName(QStringLiteral("Project"));
    m_pProjectList = AttachList(m_pProject, this, 180);
    auto* tagsIcon = MakeIcon(this, "editor-tags", 16, 17);
    m_pTags = MakeEdit(this, Utf8(lpWxTags), 0);
    m_pTags->setObjectName(QStringLiteral("Tags"));

    // Completion of the last tag typed, from the known tags.
    BoxBoard& board = m_commands.Board();
    QStringList known;
    // The known tags are taken once when the editor is built; tags added later are missing until a
    // new editor is made.
    for (const std::string& tag : board.Tags().Names()) known << Utf8(tag);
    auto* completer = new QCompleter(new QStringListModel(known, this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setWidget(m_pTags);
    // textEdited fires only for typing, not setText. The prefix is the piece after the last comma,
    // so "home, wo" completes on "wo". An empty last piece hides the popup.
    connect(m_pTags, &QLineEdit::textEdited, this, [completer](const QString& text) {
        const QString last = text.section(QLatin1Char(','), -1).trimmed();
        if (last.isEmpty()) return completer->popup()->hide();
        completer->setCompletionPrefix(last);
        completer->complete();
    });
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& chosen) {
                QString text = m_pTags->text();
                const int comma = text.lastIndexOf(QLatin1Char(','));
                // Replaces the piece after the last comma and appends a comma. "home, wo" with
                // "work" chosen becomes "home,work,".
                text = (comma < 0 ? QString() : text.left(comma + 1)) + chosen + QLatin1Char(',');
                m_pTags->setText(text);
            });
    // Row 0 of each list is its "no context" or "no project" text, which ReadFields reads back as
    // empty.
    FillList(m_pContextList, Utf8(lpWxNoContext), board.Contexts().Names(), 180);
    FillList(m_pProjectList, Utf8(lpWxNoProject), board.Projects().Names(), 180);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(m_pComplete, 0, Qt::AlignTop);
    top->addWidget(m_pTitle, 1);
    top->addWidget(m_pMore, 0, Qt::AlignTop);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(3);
    dates->addWidget(dateIcon);
    dates->addWidget(m_pStartDate);
    dates->addWidget(m_pStartHour);
    dates->addWidget(m_pStartColon);
    dates->addWidget(m_pStartMinute);
    dates->addSpacing(4);
    dates->addWidget(dash);
    dates->addSpacing(4);
    dates->addWidget(m_pEndDate);
    dates->addWidget(m_pEndHour);
    dates->addWidget(m_pEndColon);
    dates->addWidget(m_pEndMinute);
    dates->addWidget(m_pClearEnd);
    dates->addSpacing(10);
    dates->addWidget(m_pAllDay);
    dates->addStretch(1);
    dates->addWidget(m_pBox);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(4);
    fields->addWidget(contextIcon);
    fields->addWidget(m_pContext);
    fields->addSpacing(8);
    fields->addWidget(projectIcon);
    fields->addWidget(m_pProject);
    fields->addSpacing(8);
    fields->addWidget(tagsIcon);
    fields->addWidget(m_pTags, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kRowGap);
    layout->addLayout(top);
    layout->addWidget(m_pNotes);
    layout->addLayout(dates);
    layout->addLayout(fields);

    setTabOrder(m_pTitle, m_pNotes);
    setTabOrder(m_pNotes, m_pStartDate);
    setTabOrder(m_pStartDate, m_pStartHour);
    setTabOrder(m_pStartHour, m_pStartMinute);
    setTabOrder(m_pStartMinute, m_pEndDate);
    setTabOrder(m_pEndDate, m_pEndHour);
    setTabOrder(m_pEndHour, m_pEndMinute);
    setTabOrder(m_pEndMinute, m_pAllDay);
    setTabOrder(m_pAllDay, m_pBox);
    setTabOrder(m_pBox, m_pContext);
    setTabOrder(m_pContext, m_pProject);
    setTabOrder(m_pProject, m_pTags);
    setTabOrder(m_pTags, m_pMore);
    // Tab order runs title, notes, dates and times, all-day, box, context, project, tags, More,
    // then the complete button.
    setTabOrder(m_pMore, m_pComplete);
    setFocusProxy(m_pTitle);
    // Ctrl+Enter and Escape reach the editor from its fields.
    for (QWidget* field : {static_cast<QWidget*>(m_pTitle), static_cast<QWidget*>(m_pNotes),
                           static_cast<QWidget*>(m_pAllDay), static_cast<QWidget*>(m_pStartDate),
                           static_cast<QWidget*>(m_pEndDate), static_cast<QWidget*>(m_pBox),
                           static_cast<QWidget*>(m_pContext), static_cast<QWidget*>(m_pProject),
                           static_cast<QWidget*>(m_pTags)})
        field->installEventFilter(this);

    // Runs after all widgets and event filters exist.
    Load();
}

CEditSchedulteItemDlg::~CEditSchedulteItemDlg() = default;

// This changes after a new or generated task is first stored, because StoreNow replaces m_key with
// the stored task's key.
TaskKey CEditSchedulteItemDlg::Key() const {
    return m_key;
}

void CEditSchedulteItemDlg::Load() {
    m_bLoading = true;
    // An empty id marks a task not yet in the store.
    m_bNew = m_key.first.empty();
    if (m_bNew) {
        m_task = TaskRecord{};
        m_task.sTitle = lpWxTitle;
        ApplyNewTaskDefaults(m_box, m_task);
    } else {
        // A copy of the stored task, or of today's occurrence built from its
        // repeating task when it is not stored yet.
        TaskStore& store = m_commands.Store();
        // The lock covers the lookups and the copy of the found record.
        std::lock_guard lock(store.Mutex());
        TaskRecord* stored = nullptr;
        if (store.FindTask(m_key.first, m_key.second, stored) == WX_OK) {
            m_task = *stored;
        } else {
            TaskRecord* repeating = nullptr;
            std::unique_ptr<Occurrence> occurrence;
            // The occurrence is used only if its repeat number matches the key. Otherwise the
            // record keeps just the key's id and repeat number.
            if (store.FindTask(m_key.first, "", repeating) == WX_OK &&
                BuildOccurrence(*repeating, Now(), occurrence) == WX_OK && occurrence &&
                occurrence->Task().sRepeatNo == m_key.second) {
                m_task = occurrence->Task();
                // Marks the task as not yet stored, so StoreNow adds it rather than updating it.
                m_bGenerated = true;
            } else {
                m_task.sId = m_key.first;
                m_task.sRepeatNo = m_key.second;
            }
        }
        m_reminders.clear();
        // Afterwards each pointer in m_task.vReminders points at a copy owned by m_reminders.
        for (ReminderRecord*& reminder : m_task.vReminders) {
            m_reminders.push_back(std::make_unique<ReminderRecord>(*reminder));
            reminder = m_reminders.back().get();
        }
        m_task.vAssignItems.clear();  // the editor shows no assignments; kept by the store
    }
    // Completed and Trash tasks open read-only.
    m_bReadOnly = m_box == Box::Completed || m_box == Box::Trash;
    // The title is locked for read-only tasks, for tasks with sForwordedBy set, and for stored
    // tasks that have assignments. The lambda takes the store mutex again on its own.
    m_bTitleLocked = m_bReadOnly || !m_task.sForwordedBy.empty() || [this] {
        std::lock_guard lock(m_commands.Store().Mutex());
        TaskRecord* stored = nullptr;
        return m_commands.Store().FindTask(m_key.first, m_key.second, stored) == WX_OK &&
               !stored->vAssignItems.empty();
    }();

    m_pTitle->SetText(Utf8(m_task.sTitle));
    m_pNotes->SetText(Utf8(m_task.sNotes));
    ShowValue(m_pContext, m_task.sContext);
    ShowValue(m_pProject, m_task.sProject);
    m_pTags->setText(m_task.vTags.empty() ? m_pTags->Placeholder() : Utf8(TagsText(m_task.vTags)));
    const int boxRow =
        static_cast<int>(std::find(std::begin(kEditorBoxes), std::end(kEditorBoxes), m_box) -
                         std::begin(kEditorBoxes));
    // When the box is not among the six (boxRow is 6), the box field is blank and no row is
    // selected.
    m_pBox->setText(boxRow < 6 ? Utf8(BoxTitle(m_box)) : QString());
    if (boxRow < 6) m_pBoxList->SetCurSel(boxRow);
    m_pAllDay->setChecked(m_task.bAllDay != 0);

    const bool allDay = m_task.bAllDay != 0;
    EditorDate start = EditorDateOf(m_task.tStartAt, allDay);
    EditorDate deadline = EditorDateOf(m_task.tEndAt, allDay);
    // Only new tasks in Today or Scheduled get their dates from the box choice.
    if (m_bNew && (m_box == Box::Today || m_box == Box::Scheduled))
        ApplyBoxChoice(m_box, allDay, start, deadline);
    // A deadline earlier than the start is dropped when loading.
    if (StartAfterDeadline(start, deadline, allDay)) deadline = EditorDate{};
    SetFields(DateSide::Start, start);
    SetFields(DateSide::Deadline, deadline);
    ShowDates();

    m_pTitle->SetReadOnlyText(m_bTitleLocked);
    m_pNotes->SetReadOnlyText(m_bTitleLocked);
    for (QWidget* field : {static_cast<QWidget*>(m_pTags), static_cast<QWidget*>(m_pContext),
                           static_cast<QWidget*>(m_pProject)})
        field->setEnabled(!m_bReadOnly);
    for (QWidget* field :
         {static_cast<QWidget*>(m_pStartDate), static_cast<QWidget*>(m_pEndDate),
          static_cast<QWidget*>(m_pStartHour), static_cast<QWidget*>(m_pStartMinute),
          static_cast<QWidget*>(m_pEndHour), static_cast<QWidget*>(m_pEndMinute),
          static_cast<QWidget*>(m_pAllDay), static_cast<QWidget*>(m_pBox),
          static_cast<QWidget*>(m_pClearEnd), static_cast<QWidget*>(m_pMore)})
        field->setEnabled(!m_bReadOnly);
    // The flag is cleared before UpdateHeight, so heightWanted is emitted once, for the final
    // sizes.
    m_bLoading = false;
    UpdateHeight();
}

// Year, month and day are filled only when the button holds a date. Hour and minute are read
// anyway and are -1 when empty.
EditorDate CEditSchedulteItemDlg::FieldsOf(DateSide side) const {
    const CDateButton* button = side == DateSide::Start ? m_pStartDate : m_pEndDate;
    const CWxEdit* hour = side == DateSide::Start ? m_pStartHour : m_pEndHour;
    const CWxEdit* minute = side == DateSide::Start ? m_pStartMinute : m_pEndMinute;
    EditorDate date;
    if (button->HasDate()) {
        date.nYear = button->Date().year();
        date.nMonth = button->Date().month();
        date.nDay = button->Date().day();
    }
    date.nHour = FieldNumber(hour);
    date.nMinute = FieldNumber(minute);
    return date;
}

void CEditSchedulteItemDlg::SetFields(DateSide side, const EditorDate& date) {
    CDateButton* button = side == DateSide::Start ? m_pStartDate : m_pEndDate;
    CWxEdit* hour = side == DateSide::Start ? m_pStartHour : m_pEndHour;
    CWxEdit* minute = side == DateSide::Start ? m_pStartMinute : m_pEndMinute;
    // The old value is restored rather than cleared, so a call made inside Load leaves Load's flag
    // set.
    const bool loading = m_bLoading;
    m_bLoading = true;  // no time checks for programmatic changes
    button->SetDate(date.HasDate() ? QDate(date.nYear, date.nMonth, date.nDay) : QDate());
    hour->setText(TwoDigits(date.nHour));
    minute->setText(TwoDigits(date.nMinute));
    m_bLoading = loading;
}

void CEditSchedulteItemDlg::ShowDates() {
    // All-day hides the hour and minute fields and colons; the date buttons stay.
    const bool timed = !m_pAllDay->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_pStartHour), static_cast<QWidget*>(m_pStartMinute),
                       static_cast<QWidget*>(m_pStartColon), static_cast<QWidget*>(m_pEndHour),
                       static_cast<QWidget*>(m_pEndMinute), static_cast<QWidget*>(m_pEndColon)})
        w->setVisible(timed);
}

void CEditSchedulteItemDlg::OnAllDayToggled(bool allDay) {
    // Load's setChecked fires toggled; this guard keeps that from changing the times.
    if (m_bLoading) return;
    // Leaving all-day fills empty times, based on the current local hour or on 0 if the conversion
    // fails. Turning all-day on keeps the time texts and only hides them.
    if (!allDay) {
        const int nowHour = [] {
            LocalTime now;
            return ToLocalTime(Now(), now) == WX_OK ? now.nHour : 0;
        }();
        EditorDate start = FieldsOf(DateSide::Start);
        EditorDate deadline = FieldsOf(DateSide::Deadline);
        if (start.HasDate()) FillEmptyTime(DateSide::Start, start, start, nowHour);
        // The deadline is filled with the start passed in as well.
        if (deadline.HasDate()) FillEmptyTime(DateSide::Deadline, deadline, start, nowHour);
        SetFields(DateSide::Start, start);
        SetFields(DateSide::Deadline, deadline);
    }
    ShowDates();
}

void CEditSchedulteItemDlg::PickDate(DateSide side, const QDate& date) {
    LocalTime now;
    const int nowHour = ToLocalTime(Now(), now) == WX_OK ? now.nHour : 0;
    EditorDate start = FieldsOf(DateSide::Start);
    EditorDate deadline = FieldsOf(DateSide::Deadline);
    // Both sides are read and written back because picking one date may change the other.
    ApplyPickedDate(side, date.year(), date.month(), date.day(), m_pAllDay->isChecked(), start,
                    deadline, nowHour);
    SetFields(DateSide::Start, start);
    SetFields(DateSide::Deadline, deadline);
}

void CEditSchedulteItemDlg::OnTimeFieldLeft(DateSide side, bool hour) {
    if (m_bLoading) return;
    CWxEdit* edit = side == DateSide::Start ? (hour ? m_pStartHour : m_pStartMinute)
                                            : (hour ? m_pEndHour : m_pEndMinute);
    // Clears the mark that SaveEditor puts on a field it could not read.
    MarkField(edit, false);
    LocalTime now;
    const int nowHour = ToLocalTime(Now(), now) == WX_OK ? now.nHour : 0;
    EditorDate start = FieldsOf(DateSide::Start);
    EditorDate deadline = FieldsOf(DateSide::Deadline);
    // CheckTimeField may correct either side, so both are written back.
    CheckTimeField(side, hour, start, deadline, m_pAllDay->isChecked(), nowHour);
    SetFields(DateSide::Start, start);
    SetFields(DateSide::Deadline, deadline);
}

void CEditSchedulteItemDlg::ChooseBox(Box box) {
    const int row =
        static_cast<int>(std::find(std::begin(kEditorBoxes), std::end(kEditorBoxes), box) -
                         std::begin(kEditorBoxes));
    // Boxes outside the list leave the field and the dates alone.
    if (row >= 6) return;
    m_pBox->setText(Utf8(BoxTitle(box)));
    EditorDate start = FieldsOf(DateSide::Start);
    EditorDate deadline = FieldsOf(DateSide::Deadline);
    // The box text has already changed; the dates are rewritten only when ApplyBoxChoice returns
    // WX_OK.
    if (ApplyBoxChoice(box, m_pAllDay->isChecked(), start, deadline) == WX_OK) {
        SetFields(DateSide::Start, start);
        SetFields(DateSide::Deadline, deadline);
    }
}

bool CEditSchedulteItemDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+Enter or Escape in any watched field asks for the editor to close, and the key is
        // consumed.
        if ((enter && (key->modifiers() & Qt::ControlModifier)) || key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
    }
    // FocusOut is not consumed; the time check runs and the event still goes on to the base class.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_pStartHour)
            OnTimeFieldLeft(DateSide::Start, true);
        else if (watched == m_pStartMinute)
            OnTimeFieldLeft(DateSide::Start, false);
        else if (watched == m_pEndHour)
            OnTimeFieldLeft(DateSide::Deadline, true);
        else if (watched == m_pEndMinute)
            OnTimeFieldLeft(DateSide::Deadline, false);
    }
    return RowEditor::eventFilter(watched, event);
}

void CEditSchedulteItemDlg::MarkField(QWidget* field, bool bad) {
    // An empty sheet removes the mark, and with it any other style sheet set on that field.
    field->setStyleSheet(bad ? QStringLiteral("border: 1px solid rgb(213, 115, 30);") : QString());
}

bool CEditSchedulteItemDlg::ReadFields(TaskRecord& t, QWidget** badField) {
    // Starting from m_task carries over everything the form does not show, such as id, priority,
    // rule and reminders.
    t = m_task;
    const QString title = m_pTitle->IsShowingPlaceholder() ? QString() : m_pTitle->Text().trimmed();
    // An empty title keeps the old title of a stored task; a new task gets the default title text.
    if (!title.isEmpty())
        t.sTitle = title.toStdString();
    else if (m_bNew)
        t.sTitle = lpWxTitle;
    const QString notes = m_pNotes->IsShowingPlaceholder() ? QString() : m_pNotes->Text();
    // Notes are copied only when the field holds text other than its placeholder.
    if (!notes.isEmpty() && notes != m_pNotes->Placeholder()) t.sNotes = notes.toStdString();
    t.sContext = ValueOf(m_pContext);
    t.sProject = ValueOf(m_pProject);
    if (m_pContext->text() == Utf8(lpWxNoContext)) t.sContext.clear();
    if (m_pProject->text() == Utf8(lpWxNoProject)) t.sProject.clear();
    // Tags are parsed again only when the text differs from m_task's tags as TagsText renders
    // them, so unchanged text keeps the same vector and compares equal in SaveEditor.
    if (m_pTags->IsShowingPlaceholder() || m_pTags->text().trimmed().isEmpty()) {
        t.vTags.clear();
    } else if (TagsText(m_task.vTags) != m_pTags->text().toStdString()) {
        t.vTags = TagsOfText(m_pTags->text().toStdString());
    }
    // The box shown in the box field gives the attribute.
    for (Box b : kEditorBoxes)
        if (m_pBox->text() == Utf8(BoxTitle(b))) t.sAttribute = BoxAttribute(b);
    t.bAllDay = m_pAllDay->isChecked() ? 1 : 0;
    for (DateSide side : {DateSide::Start, DateSide::Deadline}) {
        UnixTime time = 0;
        if (TimeOfEditorDate(FieldsOf(side), t.bAllDay != 0, time) != WX_OK) {
            // The hour field is marked when the side has a date, since the time is then what
            // failed; otherwise the date button is marked.
            if (badField)
                *badField =
                    side == DateSide::Start
                        ? (m_pStartDate->HasDate() ? static_cast<QWidget*>(m_pStartHour)
                                                   : m_pStartDate)
                        : (m_pEndDate->HasDate() ? static_cast<QWidget*>(m_pEndHour) : m_pEndDate);
            return false;
        }
        (side == DateSide::Start ? t.tStartAt : t.tEndAt) = time;
    }
    // A start after the deadline drops the deadline.
    if (t.tStartAt && t.tEndAt && t.tStartAt > t.tEndAt) t.tEndAt = 0;
    // When the start moves, reminders are retimed from the old start, and an end date for
    // repeating that now falls before the start is cleared.
    if (t.tStartAt != m_task.tStartAt) {
        RetimeReminders(t, m_task.tStartAt);
        if (t.tEndsOn > 0 && t.tEndsOn < t.tStartAt) t.tEndsOn = 0;
    }
    // Without a start there is no repeat rule.
    if (t.tStartAt == 0) ClearRule(t);
    return true;
}

bool CEditSchedulteItemDlg::StoreNow(TaskRecord& t) {
    WxResult r;
    // New and generated tasks are added. From then on the key comes from the stored record, and
    // later saves update it.
    if (m_bNew || m_bGenerated) {
        r = m_commands.CmdAddTask(t);
        if (r == WX_OK) {
            m_bNew = m_bGenerated = false;
            m_key = KeyOf(t);
        }
    } else {
        // Assignments stay as the store has them.
        std::lock_guard lock(m_commands.Store().Mutex());
        TaskRecord* stored = nullptr;
        if (m_commands.Store().FindTask(t.sId, t.sRepeatNo, stored) == WX_OK)
            t.vAssignItems = stored->vAssignItems;
        r = m_commands.CmdUpdateTask(t);
    }
    // On failure m_task stays as it was, and the status message tells the user.
    if (r != WX_OK) {
        emit statusMessage(Utf8(lpWxEditTaskFailed));
        return false;
    }
    m_task = t;
    m_reminders.clear();
    // The stored copy's reminders are copied again into m_reminders, so records owned by the
    // caller, such as a reminder dialog's, can be freed afterwards.
    for (ReminderRecord*& reminder : m_task.vReminders) {
        m_reminders.push_back(std::make_unique<ReminderRecord>(*reminder));
        reminder = m_reminders.back().get();
    }
    return true;
}

// saved is false only when the fields cannot be read or the store refuses. Read-only and unchanged
// tasks return false with saved true. A true result means the task was stored and no longer
// belongs in m_box.
bool CEditSchedulteItemDlg::SaveEditor(bool& saved) {
    saved = true;
    if (m_bReadOnly) return false;
    TaskRecord t;
    QWidget* bad = nullptr;
    if (!ReadFields(t, &bad)) {
        // Nothing typed is lost: the editor stays open and says why.
        saved = false;
        if (bad) {
            MarkField(bad, true);
            bad->setFocus();
        }
        emit statusMessage(Utf8(lpWxDateInvalid));
        return false;
    }
    // Only these fields count as changes. Priority, rule and reminders are stored directly by
    // their own commands.
    const bool changed = m_bNew || m_bGenerated || t.sTitle != m_task.sTitle ||
                         t.sNotes != m_task.sNotes || t.sContext != m_task.sContext ||
                         t.sProject != m_task.sProject || t.vTags != m_task.vTags ||
                         t.sAttribute != m_task.sAttribute || t.bAllDay != m_task.bAllDay ||
                         t.tStartAt != m_task.tStartAt || t.tEndAt != m_task.tEndAt;
    if (!changed) return false;
    if (!StoreNow(t)) {
        saved = false;
        return false;
    }
    return !m_commands.InBox(m_key, m_box);
}

void CEditSchedulteItemDlg::SetPriority(int priority) {
    if (m_task.nPriority == priority) return;
    bool saved = true;
    // Pending edits are stored first; if they cannot be, the priority is not applied. The copy
    // starts from the m_task that the save left behind.
    SaveEditor(saved);
    if (!saved) return;
    TaskRecord t = m_task;
    t.nPriority = priority;
    if (StoreNow(t)) update();
}

void CEditSchedulteItemDlg::RunRepeat() {
    if (!m_dialogs.editRepeat) return;
    bool saved = true;
    SaveEditor(saved);
    if (!saved) return;
    TaskRecord t = m_task;
    const bool hadRule = !t.sMode.empty();
    const int result = m_dialogs.editRepeat(window(), t);
    // Unset clears and stores the rule only when there was one. TaskDialogs turns an unchanged
    // dialog into Rejected, which stores nothing.
    if (result == kDialogOk || (result == kDialogUnset && hadRule)) {
        if (result == kDialogUnset) ClearRule(t);
        StoreNow(t);
    }
}

void CEditSchedulteItemDlg::RunReminders(int index) {
    if (!m_dialogs.editReminders) return;
    bool saved = true;
    SaveEditor(saved);
    if (!saved) return;
    // A generated occurrence is stored first, so the reminders are attached to a stored task.
    if (m_bGenerated) {
        TaskRecord t = m_task;
        if (!StoreNow(t)) return;
    }
    TaskRecord t = m_task;
    // Holds reminder records the dialog creates; StoreNow copies them into m_reminders before this
    // vector is destroyed.
    std::vector<std::unique_ptr<ReminderRecord>> owned;
    const bool hadReminders = !t.vReminders.empty();
    const int result = m_dialogs.editReminders(window(), t, owned, index);
    if (result == kDialogOk) {
        StoreNow(t);
    } else if (result == kDialogUnset && hadReminders) {
        // Unset removes every reminder, and only when the task had any.
        t.vReminders.clear();
        StoreNow(t);
    }
}

void CEditSchedulteItemDlg::FillMoreMenu() {
    bool saved = true;
    // The fields are stored before the menu is built, so it describes the saved task; the saved
    // result is not checked here.
    SaveEditor(saved);
    auto menu = std::make_unique<CWxMenu>();
    CWxMenu* raw = menu.get();
    const char* priorityNames[] = {lpWxMoreSetPriorityNone, lpWx_groupby_pri_l, lpWx_groupby_pri_m,
                                   lpWx_groupby_pri_h};
    const QColor priorityColors[] = {QColor(245, 246, 247), QColor(165, 221, 244),
                                     QColor(12, 143, 211), QColor(207, 112, 0)};
    // Priorities 1 to 3 title the submenu with their own name; any other value shows the generic
    // text.
    const QString current = m_task.nPriority > 0 && m_task.nPriority <= 3
                                ? Utf8(priorityNames[m_task.nPriority])
                                : Utf8(lpWxMoreSetPriority);
    CWxMenu* priority = raw->AddSubMenu(current);
    // Listed from high to low. Choosing kPriorityCommand + 2 leads to SetPriority(2).
    for (int p : {3, 2, 1, 0}) {
        QAction* action =
            priority->AddItem(kPriorityCommand + p, CWxMenuText{Utf8(priorityNames[p])});
        action->setCheckable(true);
        action->setChecked(m_task.nPriority == p);
        QPixmap swatch(12, 12);
        swatch.fill(priorityColors[p]);
        action->setIcon(QIcon(swatch));
    }
    RuleDescription rule;
    DescribeRule(m_task, m_bGenerated, rule);
    QAction* repeat = raw->AddItem(
        kRepeatCommand,
        CWxMenuText{Utf8(rule.sText.empty() ? lpWxRepeatEndNever : rule.sText.c_str())});
    // Disabled when the rule description says it is blocked or no repeat dialog is set; an empty
    // description shows the "never" text.
    repeat->setEnabled(!rule.blocked && m_dialogs.editRepeat != nullptr);
    int emailReminders = 0;
    for (const ReminderRecord* r : m_task.vReminders)
        if (r && r->sMode == "email") ++emailReminders;
    // At kMaxReminders email reminders, adding is disabled and the existing reminder lines are not
    // listed.
    if (emailReminders >= kMaxReminders) {
        raw->AddItem(kRemindersCommand, CWxMenuText{Utf8(lpWxReminderForbidAdd)})
            ->setEnabled(false);
    } else {
        raw->AddItem(kRemindersCommand, CWxMenuText{Utf8(lpWxReminderMenuText)})
            ->setEnabled(m_dialogs.editReminders != nullptr);
        std::vector<std::string> lines;
        ReminderLines(m_task, lines);
        // Line i gets command kRemindersCommand + 1 + i, which chosen turns back into index i; the
        // plain reminder item passes index 0.
        for (std::size_t i = 0; i < lines.size(); ++i)
            raw->AddItem(kRemindersCommand + 1 + static_cast<int>(i), CWxMenuText{Utf8(lines[i])})
                ->setEnabled(m_dialogs.editReminders != nullptr);
    }
    const auto chosen = [this](int command) {
        if (command >= kPriorityCommand && command <= kPriorityCommand + 3)
            SetPriority(command - kPriorityCommand);
        else if (command == kRepeatCommand)
            RunRepeat();
        else if (command >= kRemindersCommand && command < kRemindersCommand + 11)
            RunReminders(command == kRemindersCommand ? 0 : command - kRemindersCommand - 1);
    };
    connect(raw, &CWxMenuBase::commandChosen, this, chosen);
    // The submenu emits its own commandChosen, so it is connected as well as the top menu.
    connect(priority, &CWxMenuBase::commandChosen, this, chosen);
    // The button takes ownership of the menu; raw and priority stay valid as long as it keeps the
    // menu.
    m_pMore->SetMenu(std::move(menu));
}

void CEditSchedulteItemDlg::UpdateHeight() {
    m_pTitle->setFixedHeight(m_nTitleHeight);
    m_pNotes->setFixedHeight(m_nNotesHeight);
    // Nothing is emitted while loading; Load calls this again once it is done.
    if (!m_bLoading) emit heightWanted(sizeHint().height());
}

QSize CEditSchedulteItemDlg::sizeHint() const {
    // With a title of 24 and notes of 22: 16 + 24 + 4 + 22 + 4 + 22 + 4 + 22 = 118.
    const int height = 2 * kMargin + m_nTitleHeight + kRowGap + m_nNotesHeight + kRowGap +
                       kFieldHeight + kRowGap + kFieldHeight;
    return QSize(600, height);
}

void CEditSchedulteItemDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Handles the same keys as eventFilter when they reach the editor itself rather than a field.
    if ((enter && (event->modifiers() & Qt::ControlModifier)) || event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    RowEditor::keyPressEvent(event);
}

void CEditSchedulteItemDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset keeps the 1-pixel frame on whole pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(kBackground);
    painter.drawRoundedRect(frame, 3, 3);
    // The title's band.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFieldBackground);
    // The band covers the top margin and the title, e.g. 8 + 24 + 2 = 34 pixels for a 24-pixel
    // title.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, kMargin + m_nTitleHeight + 2), 3, 3);
}

EditorDialogs TaskDialogs() {
    // A dialog's result counts only when it changed the copy.
    const auto result = [](const DialogOutcome& outcome) {
        return outcome.bChanged ? outcome.nResult : static_cast<int>(QDialog::Rejected);
    };
    EditorDialogs dialogs;
    dialogs.editRepeat = [result](QWidget* parent, TaskRecord& task) {
        // The repeat dialog gets the user's week start from g_UserInfo.
        return result(EditRepeat(parent, task, g_UserInfo.sWeekStart));
    };
    dialogs.editReminders = [result](QWidget* parent, TaskRecord& task,
                                     std::vector<std::unique_ptr<ReminderRecord>>& owned,
                                     int index) {
        return result(EditReminders(parent, task, owned, index));
    };
    return dialogs;
}

RowEditorFactory MakeEditorFactory(TaskCommands& commands, EditorDialogs dialogs) {
    // commands is captured by reference and must outlive the factory; each editor gets its own
    // copy of dialogs.
    return [&commands, dialogs](QWidget* parent, const TaskKey& key, Box box) -> RowEditor* {
        return new CEditSchedulteItemDlg(parent, commands, key, box, dialogs);
    };
}

}  // namespace wexo
