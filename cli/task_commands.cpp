/*
 * Turns the task subcommands into calls on the task store. RunTaskCommand sets which options each
 * command accepts, has Args parse the words, and hands off to Add, Edit, List, Show, Move,
 * ClearBox or StateChange. Each handler opens the store through the shared CliContext before it
 * touches tasks. It reports to stdout on success and to stderr on failure, and returns kExitOk,
 * kExitFailure, kExitUsage or the code Open gave. Changes to several tasks go through
 * ChangeAllOrNothing, so a failed id leaves the store as it was. Task text passes through
 * TerminalText before printing, and AppendTaskLine builds the one-line form that both List and
 * TaskLine use.
 */
#include <algorithm>
#include <cstdio>
#include <set>

#include "cli_context.h"
#include "domain/box_actions.h"
#include "domain/date_text.h"
#include "domain/new_task.h"
#include "domain/quick_add.h"
#include "lang/language_table.h"
#include "planning/box_moves.h"
#include "planning/grouping.h"
#include "planning/planning_result.h"
#include "planning/repeat_rule.h"
#include "settings/quick_add_setting.h"
#include "task_options.h"
#include "terminal_text.h"
#include "wire/json_values.h"
#include "wire/record_writers.h"

namespace wexo::cli {

// Appends the task's line to `line` (a list of 100,000 tasks reuses one
// buffer).
void AppendTaskLine(const TaskRecord& t, bool generated, std::string& line) {
    // Completed tasks get the [x] marker and open ones get [ ], so the ids after them stay in one
    // column.
    line += t.tCompleted ? "[x] " : "[ ] ";
    // Only the first 8 characters of the id are shown, or all of it when it is shorter. An
    // occurrence adds ":" and its repeat number, e.g. "ab12cd34:3".
    line.append(t.sId, 0, 8);
    if (!t.sRepeatNo.empty()) line.append(":").append(t.sRepeatNo);
    // A star marks a generated entry; otherwise two spaces keep the titles in line.
    line += generated ? "* " : "  ";
    line += TerminalText(t.sTitle);
    // Dates show a clock time only for tasks that are not all-day.
    const bool timed = !t.bAllDay;
    if (t.tStartAt) line.append("  start ").append(FormatDateText(t.tStartAt, timed));
    if (t.tEndAt) line.append("  due ").append(FormatDateText(t.tEndAt, timed));
    // A context already written with its @ does not get a second one.
    if (!t.sContext.empty())
        line.append(t.sContext[0] == '@' ? "  " : "  @").append(TerminalText(t.sContext));
    if (!t.sProject.empty()) line.append("  +").append(TerminalText(t.sProject));
    for (const std::string& tag : t.vTags) line.append("  #").append(TerminalText(tag));
    if (t.nPriority > 0) line.append("  !").append(std::to_string(t.nPriority));
    if (!t.sMode.empty()) line.append("  (").append(TerminalText(t.sMode)).append(")");
    // The tilde marks a task whose status log is not empty, which Show reports as changed here and
    // not sent yet.
    if (!t.sStatusLog.empty()) line += "  ~";
}

// Builds the line in a fresh buffer for single use; List appends into its own reused buffer
// instead.
std::string TaskLine(const TaskRecord& t, bool generated) {
    std::string line;
    AppendTaskLine(t, generated, line);
    return line;
}

// Starts from the task's answer-form JSON and adds "generated" and "marked". "marked" is true when
// the status log is not empty, matching the ~ of the text line.
Json::Value TaskJson(const TaskRecord& t, bool generated) {
    Json::Value value = TaskToValue(t, WireForm::Answer);
    value["generated"] = generated;
    value["marked"] = !t.sStatusLog.empty();
    return value;
}

namespace {

// The command words this file handles; IsTaskCommand tests a word against this set.
const std::set<std::string> kTaskCommands = {"add",    "edit",    "list",  "show",
                                             "done",   "undone",  "trash", "untrash",
                                             "delete", "archive", "empty", "move"};

// Looks the text up by exact, case-sensitive match. mode is set only on a match, so on false it
// keeps its earlier value.
bool ParseGroupBy(const std::string& text, GroupBy& mode) {
    static const std::pair<const char*, GroupBy> names[] = {
        {"default", GroupBy::Default},   {"context", GroupBy::Context},
        {"project", GroupBy::Project},   {"start", GroupBy::StartTime},
        {"deadline", GroupBy::Deadline}, {"priority", GroupBy::Priority},
    };
    for (const auto& [name, value] : names)
        if (text == name) {
            mode = value;
            return true;
        }
    return false;
}

// Prints the text to stderr after the program name and gives the usage exit code, so callers can
// simply return Usage(...).
int Usage(const char* text) {
    std::fprintf(stderr, "wexo-cli: %s\n", text);
    return kExitUsage;
}

// The pieces of the line that were read, as typed: "tomorrow 9am !1 +Home".
std::string ReadPieces(const std::string& line, const QuickAddResult& parsed) {
    // Each span is a half-open byte range [nBegin, nEnd) into line. With line "Call Bob tomorrow
    // 9am" and spans 9–17 and 18–21, the result is "tomorrow 9am".
    std::string pieces;
    for (const QuickAddSpan& span : parsed.vSpans)
        pieces += (pieces.empty() ? "" : " ") + line.substr(span.nBegin, span.nEnd - span.nBegin);
    return pieces;
}

int Add(CliContext& context, const Args& args) {
    std::string line;
    // The positional words are joined with single spaces, so `add Buy milk` and `add "Buy milk"`
    // give the same line.
    for (const std::string& word : args.Positional()) line += (line.empty() ? "" : " ") + word;
    // A title given only through --title is enough; the line then stays empty and quick-add
    // parsing is skipped.
    if (line.empty() && args.Value("title").value_or("").empty())
        return Usage("add needs a title: wexo-cli add \"Buy milk\" [options]");

    Box box = Box::Inbox;
    const bool boxGiven = args.Has("box");
    // A box is accepted only when BoxAttribute gives it an attribute, because that attribute is
    // what the new task records as its box.
    if (boxGiven && (!ParseBox(*args.Value("box"), box) || !BoxAttribute(box)))
        return Usage("--box takes inbox, today, next, scheduled, someday or waiting");
    // The current day is read once. It is used both to resolve relative words in the title and to
    // choose the box when none is given.
    PlanningDay day;
    if (PlanningDay::FromNow(day) != WX_OK) return Usage("the current date cannot be read");

    // The words of the title may carry dates, priority, project, context,
    // tags and a repeat; options given explicitly come after and win.
    QuickAddResult parsed;
    parsed.sTitle = line;
    // Parsing is skipped with --literal, with an empty line, or when LoadQuickAddParsing returns
    // false; the line as typed then stays the title.
    if (!line.empty() && !args.Has("literal") && LoadQuickAddParsing() &&
        ParseQuickAdd(line, day.tNow, parsed) != WX_OK)
        return Usage("the current date cannot be read");
    TaskRecord t;
    // The box's defaults are laid down before the title's pieces, so anything the title yields
    // overrides them.
    if (ApplyNewTaskDefaults(box, t) != WX_OK) return Usage("the current date cannot be read");
    if (ApplyQuickAdd(parsed, t) != WX_OK) return Usage("the date of the title cannot be read");
    // The reminders created by the options are owned here and the task holds pointers to them, so
    // this vector must live until AddTask has run.
    std::vector<std::unique_ptr<ReminderRecord>> reminders;
    std::string error;
    if (!ApplyTaskOptions(t, args, reminders, error)) return Usage(error.c_str());
    if (!parsed.repeat.sMode.empty() && args.Has("start") && !args.Has("repeat") &&
        !args.Has("no-repeat")) {
        // A repeat read from the title falls on the days of the start given.
        const UnixTime endsOn = t.tEndsOn;
        if (ApplyQuickAddRepeat(parsed.repeat, t) != WX_OK)
            return Usage("the start cannot be read");
        t.tEndsOn = endsOn;
    }
    // With no --box, the box is chosen from the task's final fields and the current day.
    if (!boxGiven) box = BoxOfNewTask(t, day);
    // An Inbox task may not have a start. When the title yielded pieces, --literal is offered as a
    // way to keep them out of the task.
    if (box == Box::Inbox && t.tStartAt)
        return Usage(parsed.Recognised()
                         ? "an Inbox task has no start; choose another --box, or keep the "
                           "title as typed with --literal"
                         : "an Inbox task has no start; choose another --box");
    t.sAttribute = BoxAttribute(box);

    context.SkipLoading();
    if (int rc = context.Open()) return rc;
    TaskStore& store = context.Store();
    // A non-zero WxResult is a failure; the store's last error adds detail to the message.
    if (WxResult r = store.AddTask(t, true)) {
        std::fprintf(stderr, "wexo-cli: the task was not added: %s (%s)\n", ResultText(r).c_str(),
                     store.LastError().c_str());
        return kExitFailure;
    }
    // CurrentBox gives the box the stored task now falls in, or a negative value for none, which
    // is printed as ?.
    const int shown = CurrentBox(t, store);
    std::printf("%s  %s  -> %s\n", t.sId.c_str(), TerminalText(t.sTitle).c_str(),
                shown >= 0 ? BoxTitle(static_cast<Box>(shown)) : "?");
    if (parsed.Recognised())
        std::printf("  read from the title: %s\n", TerminalText(ReadPieces(line, parsed)).c_str());
    return kExitOk;
}

int Edit(CliContext& context, const Args& args) {
    if (args.Positional().size() != 1)
        return Usage("edit needs one task id and the fields to change");
    if (int rc = context.Open()) return rc;
    TaskStore& store = context.Store();
    TaskRecord* stored = ResolveTask(store, args.Positional()[0]);
    if (!stored) return kExitFailure;
    // Completed and every box after it in the Box order are refused, and so is a negative box (a
    // deleted or archived task). This relies on each closed box coming at or after Completed.
    if (CurrentBox(*stored, store) >= static_cast<int>(Box::Completed) ||
        CurrentBox(*stored, store) < 0) {
        std::fprintf(stderr,
                     "wexo-cli: a completed, trashed, deleted or archived task is not edited\n");
        return kExitFailure;
    }
    // Options are applied to a copy, so a rejected option leaves the stored record untouched;
    // ModifyTask then saves the copy.
    TaskRecord t = *stored;
    std::vector<std::unique_ptr<ReminderRecord>> reminders;
    std::string error;
    if (!ApplyTaskOptions(t, args, reminders, error)) return Usage(error.c_str());
    // The Inbox is recognised by its attribute string, since edit does not change the box.
    if (t.sAttribute == "inbox" && t.tStartAt)
        return Usage("an Inbox task has no start; move it to another box first");
    if (WxResult r = store.ModifyTask(t, true)) {
        std::fprintf(stderr, "wexo-cli: the task was not changed: %s (%s)\n", ResultText(r).c_str(),
                     store.LastError().c_str());
        return kExitFailure;
    }
    std::printf("%s  %s  (edited)\n", ShortId(t).c_str(), TerminalText(t.sTitle).c_str());
    return kExitOk;
}

int List(CliContext& context, const Args& args) {
    // With no box argument, the Inbox is listed.
    Box box = Box::Inbox;
    if (!args.Positional().empty() && !ParseBox(args.Positional()[0], box))
        return Usage(
            "unknown box; boxes: inbox today next scheduled someday waiting completed trash");
    GroupBy mode = GroupBy::Default;
    if (auto groupBy = args.Value("group-by"); groupBy && !ParseGroupBy(*groupBy, mode))
        return Usage("--group-by takes default, context, project, start, deadline or priority");
    // Each box offers its own group modes, so a mode that parsed can still be refused here.
    const std::vector<GroupBy> offered = OfferedGroupModes(box);
    if (std::find(offered.begin(), offered.end(), mode) == offered.end())
        return Usage("that grouping is not offered for this box");

    if (int rc = context.Open()) return rc;
    TaskStore& store = context.Store();
    std::vector<TaskRecord*> list;
    std::vector<TaskEntry> entries;
    std::vector<TaskGroup> groups;
    WxResult r = ListBox(store, box, list);
    if (r == WX_OK) {
        // Only Today goes through ExpandToday, whose entries can be generated ones. Other boxes
        // wrap the stored tasks one to one.
        if (box == Box::Today)
            r = ExpandToday(store, list, entries);
        else
            entries = EntriesOf(list);
    }
    // Each step runs only if the last succeeded, so r carries the first failure.
    if (r == WX_OK) r = GroupTasks(store, box, mode, entries, groups);
    if (r != WX_OK) {
        std::fprintf(stderr, "wexo-cli: cannot list %s: %s\n", BoxTitle(box),
                     ResultText(r).c_str());
        return kExitFailure;
    }

    if (args.Has("json")) {
        Json::Value out(Json::objectValue);
        out["box"] = BoxKeyword(box);
        out["title"] = BoxTitle(box);
        out["groups"] = Json::Value(Json::arrayValue);
        for (const TaskGroup& group : groups) {
            Json::Value g(Json::objectValue);
            g["title"] = group.sTitle;
            g["tasks"] = Json::Value(Json::arrayValue);
            // A generated entry's task comes from its generator object, and a stored one from its
            // record pointer.
            for (const TaskEntry& e : group.vTasks)
                g["tasks"].append(
                    TaskJson(e.Generated() ? e.pGenerated->Task() : *e.pTask, e.Generated()));
            out["groups"].append(g);
        }
        std::printf("%s\n", WriteBody(out).c_str());
        return kExitOk;
    }
    size_t count = 0;
    // The header counts the tasks across all groups.
    for (const TaskGroup& group : groups) count += group.vTasks.size();
    std::printf("%s (%zu)\n", BoxTitle(box), count);
    if (count == 0) {
        std::string text = EmptyBoxText(box);
        // Continuation lines of the empty-box text are indented under the first. After two spaces
        // are inserted just past a newline at position at, the next search starts at at + 3, past
        // the newline and the inserted spaces. For example, "a\nb" becomes "a\n  b".
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
            text.insert(at + 1, "  ");
        std::printf("  %s\n", text.c_str());
        return kExitOk;
    }
    // One buffer is reused for every row and written with fwrite, so a long list does not build a
    // new string per task.
    std::string line;
    for (const TaskGroup& group : groups) {
        // A group with bHideHeader prints its tasks with no title line.
        if (!group.bHideHeader) std::printf("\n  %s\n", TerminalText(group.sTitle).c_str());
        for (const TaskEntry& e : group.vTasks) {
            const TaskRecord& t = e.Generated() ? e.pGenerated->Task() : *e.pTask;
            line.assign("    ");
            AppendTaskLine(t, e.Generated(), line);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
    }
    return kExitOk;
}

int Show(CliContext& context, const Args& args) {
    if (args.Positional().size() != 1) return Usage("show needs one task id");
    if (int rc = context.Open()) return rc;
    TaskRecord* t = ResolveTask(context.Store(), args.Positional()[0]);
    if (!t) return kExitFailure;
    // Show always reports generated as false.
    if (args.Has("json")) {
        std::printf("%s\n", WriteBody(TaskJson(*t, false)).c_str());
        return kExitOk;
    }
    // A negative box means the task is in no box; tArchived then tells archived from deleted.
    const int box = CurrentBox(*t, context.Store());
    std::printf("id:        %s\n",
                TerminalText(t->sRepeatNo.empty() ? t->sId : t->sId + ":" + t->sRepeatNo).c_str());
    std::printf("title:     %s\n", TerminalText(t->sTitle).c_str());
    std::printf("box:       %s\n", box >= 0 ? BoxTitle(static_cast<Box>(box))
                                            : (t->tArchived ? "archived" : "deleted"));
    // Notes keep their line breaks; every other field is printed on one line.
    if (!t->sNotes.empty()) std::printf("notes:     %s\n", TerminalText(t->sNotes, true).c_str());
    if (t->tStartAt)
        std::printf("start:     %s\n", FormatDateText(t->tStartAt, !t->bAllDay).c_str());
    if (t->tEndAt) std::printf("deadline:  %s\n", FormatDateText(t->tEndAt, !t->bAllDay).c_str());
    if (!t->sContext.empty()) std::printf("context:   %s\n", TerminalText(t->sContext).c_str());
    if (!t->sProject.empty()) std::printf("project:   %s\n", TerminalText(t->sProject).c_str());
    if (!t->vTags.empty()) {
        std::string tags;
        for (const auto& tag : t->vTags) tags += (tags.empty() ? "" : ", ") + TerminalText(tag);
        std::printf("tags:      %s\n", tags.c_str());
    }
    if (t->nPriority > 0) std::printf("priority:  %d\n", t->nPriority);
    RuleDescription rule;
    // The repeat line appears only when the task has a mode and DescribeRule succeeds with a rule.
    if (!t->sMode.empty() && DescribeRule(*t, false, rule) == WX_OK && rule.hasRule)
        std::printf("repeat:    %s\n", TerminalText(rule.sText).c_str());
    // Each reminder shows its mode, view and time, and sent ones are marked.
    for (const ReminderRecord* r : t->vReminders)
        std::printf("reminder:  %s %s %s%s\n", TerminalText(r->sMode).c_str(),
                    TerminalText(r->sView).c_str(), FormatDateText(r->tTime, true).c_str(),
                    r->bSent ? " (sent)" : "");
    if (t->tCompleted) std::printf("completed: %s\n", FormatDateText(t->tCompleted, true).c_str());
    std::printf("created:   %s\n", FormatDateText(t->tCreated, true).c_str());
    std::printf("sync:      %s\n",
                t->sStatusLog.empty() ? "in step with the service" : "changed here, not sent yet");
    return kExitOk;
}

// done, undone, trash, untrash, delete, archive with task ids: all of them
// or, when one cannot be named or changed, none.
int StateChange(CliContext& context, const std::string& command, const Args& args) {
    if (args.Positional().empty()) return Usage((command + " needs one or more task ids").c_str());
    static const std::pair<const char*, TaskChange> kChanges[] = {
        {"done", TaskChange::Complete}, {"undone", TaskChange::Reopen},
        {"trash", TaskChange::Trash},   {"untrash", TaskChange::Untrash},
        {"delete", TaskChange::Delete}, {"archive", TaskChange::Archive},
    };
    // The command name picks the change; a name outside the table leaves the default Complete.
    TaskChange change = TaskChange::Complete;
    for (const auto& [name, value] : kChanges)
        if (command == name) change = value;
    if (int rc = context.Open()) return rc;
    TaskStore& store = context.Store();
    std::vector<TaskKey> keys;
    std::vector<std::string> lines;
    // named separates an id that cannot be resolved from a change the store refused, so only the
    // latter prints the store's error text.
    bool named = true;
    // Today's occurrences that are not stored yet are stored on the way, in
    // the same transaction.
    const WxResult r = ChangeAllOrNothing(store, [&] {
        // Every id is resolved before any change is made, and the first unknown id aborts the
        // transaction.
        for (const std::string& reference : args.Positional()) {
            TaskRecord* t = ResolveTask(store, reference);
            if (!t) {
                named = false;
                return WX_ERROR_NOT_FOUND;
            }
            keys.push_back(KeyOf(*t));
            // Output lines are collected now but printed only after the whole change commits.
            lines.push_back(ShortId(*t) + "  " + TerminalText(t->sTitle) + "  (" + command + ")");
        }
        // ChangeTasks skips repeated keys, so naming one task twice changes it once.
        return ChangeTasks(store, keys, change);
    });
    if (r != WX_OK) {
        if (!named)
            std::fprintf(stderr, "wexo-cli: nothing was changed\n");
        else
            std::fprintf(stderr, "wexo-cli: %s: %s (%s); nothing was changed\n", command.c_str(),
                         ResultText(r).c_str(), store.LastError().c_str());
        return kExitFailure;
    }
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return kExitOk;
}

// The toolbar's Archive (every task of Completed) and Empty (every task of
// the Trash), in one transaction.
int ClearBox(CliContext& context, Box box, const Args& args) {
    if (int rc = context.Open()) return rc;
    TaskStore& store = context.Store();
    std::vector<TaskRecord*> list;
    if (WxResult r = ListBox(store, box, list)) {
        std::fprintf(stderr, "wexo-cli: %s\n", ResultText(r).c_str());
        return kExitFailure;
    }
    // An empty box succeeds at once, without asking.
    if (list.empty()) return kExitOk;
    const char* question = box == Box::Trash ? lpWx_empty_msg : lpWx_archive_msg;
    // --yes skips the prompt; a declined prompt changes nothing and fails.
    if (!args.Has("yes") && !CliContext::Confirm(question)) {
        std::fprintf(stderr, "wexo-cli: %s\nwexo-cli: nothing changed (confirm with --yes)\n",
                     question);
        return kExitFailure;
    }
    size_t count = 0;
    // count is reported only when the whole change commits.
    const WxResult r =
        box == Box::Trash ? EmptyTrash(store, count) : ArchiveCompleted(store, count);
    if (r != WX_OK) {
        std::fprintf(stderr, "wexo-cli: %s (%s); nothing was changed\n", ResultText(r).c_str(),
                     store.LastError().c_str());
        return kExitFailure;
    }
    std::printf("%zu task(s) %s\n", count, box == Box::Trash ? "erased" : "archived");
    return kExitOk;
}

// Lets DropOnBox complete or trash a task through the store directly. RefreshBoxes does nothing
// because there is no box view to redraw here.
class CliBoxCommands : public BoxCommands {
public:
    explicit CliBoxCommands(TaskStore& store) : m_store(store) {}
    WxResult CmdCompleteTask(TaskRecord& task, bool completed) override {
        return m_store.CompleteTask(task.sId, task.sRepeatNo, true, completed);
    }
    WxResult CmdTrashTask(TaskRecord& task, bool trashed) override {
        return m_store.TrashTask(task.sId, task.sRepeatNo, true, trashed);
    }
    void RefreshBoxes() override {}

private:
    TaskStore& m_store;
};

int Move(CliContext& context, const Args& args) {
    if (args.Positional().size() != 2)
        return Usage("move needs a task id and a box: wexo-cli move ID today");
    Box target;
    if (!ParseBox(args.Positional()[1], target)) return Usage("unknown box");
    if (int rc = context.Open()) return rc;
    TaskStore& store = context.Store();
    TaskRecord* t = ResolveTask(store, args.Positional()[0]);
    if (!t) return kExitFailure;
    // A deleted or archived task has no current box to move from.
    const int current = CurrentBox(*t, store);
    if (current < 0) {
        std::fprintf(stderr, "wexo-cli: the task is deleted or archived\n");
        return kExitFailure;
    }
    // A stored task is passed as an entry with no generated part.
    TaskEntry entry{t, nullptr};
    CliBoxCommands commands(store);
    DropOutcome outcome = DropOutcome::Done;
    if (WxResult r =
            DropOnBox(store, entry, static_cast<Box>(current), target, commands, outcome)) {
        std::fprintf(stderr, "wexo-cli: the task was not moved: %s\n", ResultText(r).c_str());
        return kExitFailure;
    }
    // Ignored means DropOnBox refused the move without an error, reported as a repeating task that
    // may leave its box only for Scheduled.
    if (outcome == DropOutcome::Ignored) {
        std::fprintf(stderr, "wexo-cli: a repeating task leaves %s only for Scheduled\n",
                     BoxTitle(static_cast<Box>(current)));
        return kExitFailure;
    }
    // The box is read again after the drop, through the entry, because the drop may have changed
    // it.
    const int now = CurrentBox(*entry.pTask, store);
    std::printf("%s  %s  -> %s\n", ShortId(*entry.pTask).c_str(),
                TerminalText(entry.pTask->sTitle).c_str(),
                now >= 0 ? BoxTitle(static_cast<Box>(now)) : "?");
    return kExitOk;
}

}  // namespace

bool IsTaskCommand(const std::string& command) {
    return kTaskCommands.count(command) > 0;
}

int RunTaskCommand(CliContext& context, const std::string& command,
                   const std::vector<std::string>& words) {
    Args args;
    std::string error;
    std::vector<std::string> valued, flags;
    // Each command gets only the options it reads. add also takes --box and --literal, and
    // commands not listed here take no options.
    if (command == "add" || command == "edit") {
        valued = kTaskValueOptions;
        flags = kTaskFlagOptions;
        if (command == "add") {
            valued.push_back("box");
            flags.push_back("literal");
        }
    } else if (command == "list") {
        valued = {"group-by"};
        flags = {"json"};
    } else if (command == "show") {
        flags = {"json"};
    } else if (command == "archive" || command == "empty") {
        flags = {"yes"};
    }
    if (!args.Parse(words, valued, flags, error)) return Usage(error.c_str());
    if (command == "add") return Add(context, args);
    if (command == "edit") return Edit(context, args);
    if (command == "list") return List(context, args);
    if (command == "show") return Show(context, args);
    if (command == "move") return Move(context, args);
    if (command == "empty") return ClearBox(context, Box::Trash, args);
    // archive with no ids archives all of Completed; with ids it falls through to StateChange like
    // done or trash.
    if (command == "archive" && args.Positional().empty())
        return ClearBox(context, Box::Completed, args);
    return StateChange(context, command, args);
}

}  // namespace wexo::cli
