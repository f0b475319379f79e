/*
 * Holds one command's session and undo journal, and the helpers every command shares. These open
 * the data folder with a message and exit code for each failure, read a password or a yes/no
 * answer, turn box names and task references into boxes and records, and word result codes. Open
 * must run before Store, GetSession or Journal are used, because the session and journal are only
 * created there. The options, including any change by SkipLoading, are handed to the session at
 * that moment.
 */
#include "cli_context.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "lang/language_table.h"
#include "planning/planning_result.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "terminal_text.h"

namespace wexo::cli {

CliContext::~CliContext() {
    SealJournal();
}

void CliContext::SealJournal() {
    if (m_journal) m_journal->Seal();
}

// Each Open builds a fresh Session from m_options, so SkipLoading takes effect only when called
// before it.
int CliContext::Open() {
    m_session = std::make_unique<Session>(m_options);
    const WxResult code = m_session->StartDataLayer();
    // EWOULDBLOCK from StartDataLayer is reported as the folder being held by another program,
    // naming the holder when the session knows it. It maps to kExitBusy (3) rather than a plain
    // failure.
    if (code == EWOULDBLOCK) {
        std::fprintf(
            stderr,
            "wexo-cli: the data folder %s is in use by %s; close it first (or use --data-dir)\n",
            m_session->DataDir().c_str(),
            m_session->LockHolder().empty() ? "another Wexo program"
                                            : m_session->LockHolder().c_str());
        return kExitBusy;
    }
    if (code == WX_E_DB_FOREIGN) {
        std::fprintf(stderr, "wexo-cli: %s; move it away or use another --data-dir\n",
                     m_session->Store().LastError().c_str());
        return kExitFailure;
    }
    if (code == WX_E_STORE_START) {
        std::fprintf(stderr, "wexo-cli: cannot open the database in %s: %s\n",
                     m_session->DataDir().c_str(), m_session->Store().LastError().c_str());
        return kExitFailure;
    }
    // WX_S_DB_LEGACY counts as success. Any other code left at this point is printed through
    // strerror as an errno value.
    if (code != WX_OK && code != WX_S_DB_LEGACY) {
        std::fprintf(stderr, "wexo-cli: cannot use the data folder %s: %s\n",
                     m_session->DataDir().c_str(), std::strerror(static_cast<int>(code)));
        return kExitFailure;
    }
    // The journal is made only after the store has started, so a failed Open leaves it null and
    // SealJournal then does nothing.
    m_journal = std::make_unique<UndoJournal>(m_session->Store());
    return kExitOk;
}

std::string CliContext::ReadPassword(const std::string& prompt, bool fromStdin) {
    std::string password;
    // Piped or --password-stdin input is read as one line with no prompt, so a script can feed
    // several passwords line by line.
    if (fromStdin || !isatty(STDIN_FILENO)) {
        if (!std::getline(std::cin, password)) return {};
        // A trailing carriage return from CRLF input would otherwise become part of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
        return password;
    }
    // The prompt goes to stderr so that standard output keeps only the command's own output.
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // TCSAFLUSH also drops any typed-ahead input, so only what is typed after the prompt is
        // read without echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::getline(std::cin, password);
    // Echo is restored before returning, and the newline below stands in for the Enter key that
    // was not echoed.
    if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fprintf(stderr, "\n");
    return password;
}

bool CliContext::Confirm(const std::string& question) {
    // Without a terminal the answer is no, so a script never confirms a destructive step by
    // default.
    if (!isatty(STDIN_FILENO)) return false;
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::string answer;
    std::getline(std::cin, answer);
    // Only an answer starting with y or Y counts; an empty line or end of input means no.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

namespace {

struct BoxName {
    Box box;
    const char* keyword;
};

// BoxKeyword indexes this table by the Box value, so the entries must stay in the order of Box's
// numeric values.
constexpr BoxName kBoxNames[] = {
    {Box::Inbox, "inbox"},         {Box::Today, "today"},     {Box::Next, "next"},
    {Box::Scheduled, "scheduled"}, {Box::Someday, "someday"}, {Box::WaitingFor, "waiting"},
    {Box::Completed, "completed"}, {Box::Trash, "trash"},
};

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Matching ignores case and accepts the keyword, the aliases "waiting-for" and "done", or the
// box's title from the language table. When nothing matches, box is left untouched.
bool ParseBox(const std::string& text, Box& box) {
    const std::string word = Lower(text);
    for (const BoxName& name : kBoxNames) {
        if (word == name.keyword || (word == "waiting-for" && name.box == Box::WaitingFor) ||
            (word == "done" && name.box == Box::Completed) || Lower(BoxTitle(name.box)) == word) {
            box = name.box;
            return true;
        }
    }
    return false;
}

const char* BoxKeyword(Box box) {
    return kBoxNames[static_cast<int>(box)].keyword;
}

std::string ShortId(const TaskRecord& task) {
    // The result is the first eight characters of the id, plus ":" and the occurrence key for an
    // occurrence: id "a1b2c3d4e5f6" with no key gives "a1b2c3d4".
    std::string id = task.sId.substr(0, 8);
    if (!task.sRepeatNo.empty()) id += ":" + task.sRepeatNo;
    return id;
}

int CurrentBox(const TaskRecord& task, const TaskStore& store) {
    return BoxShowing(store, task);
}

TaskRecord* ResolveTask(TaskStore& store, const std::string& reference) {
    std::string prefix = reference;
    std::string repeatNo;
    bool occurrenceGiven = false;
    // The last colon splits the reference, so "ab12:7" looks for ids starting with "ab12" whose
    // occurrence key is exactly "7".
    if (auto colon = reference.rfind(':'); colon != std::string::npos) {
        prefix = reference.substr(0, colon);
        repeatNo = reference.substr(colon + 1);
        occurrenceGiven = true;
    }
    // A reference such as ":7" or "" has an empty prefix, which would otherwise match every id.
    if (prefix.empty()) {
        std::fprintf(stderr, "wexo-cli: name a task by (the start of) its id\n");
        return nullptr;
    }
    std::vector<TaskRecord*> matches;
    // Active, completed, trash and removed tasks are all searched, so a task is found whatever
    // state it is in.
    for (const TaskMap* map : {&store.ActiveTasks(), &store.CompletedTasks(), &store.TrashTasks(),
                               &store.RemovedTasks()})
        for (const auto& [key, task] : *map)
            if (key.first.rfind(prefix, 0) == 0 && (!occurrenceGiven || key.second == repeatNo))
                matches.push_back(task.get());
    if (!occurrenceGiven && matches.size() > 1) {
        // A repeating task and its stored occurrences share the id: the bare id names the task
        // itself.
        std::vector<TaskRecord*> plain;
        for (TaskRecord* t : matches)
            if (t->sRepeatNo.empty()) plain.push_back(t);
        if (plain.size() == 1) matches = plain;
    }
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1) {
        std::fprintf(stderr, "wexo-cli: \"%s\" names %zu tasks; give more of the id:\n",
                     reference.c_str(), matches.size());
        for (const TaskRecord* t : matches)
            std::fprintf(stderr, "  %s  %s\n", TerminalText(t->sId).c_str(),
                         TerminalText(t->sTitle).c_str());
        return nullptr;
    }
    // This is reached only with no stored match. The Today box is listed and expanded to find a
    // generated occurrence with the same id prefix and key.
    if (occurrenceGiven) {
        // Today's occurrence of a repeating task, shown in Today but not stored yet.
        std::vector<TaskRecord*> today;
        std::vector<TaskEntry> shown;
        if (ListBox(store, Box::Today, today) == WX_OK &&
            ExpandToday(store, today, shown) == WX_OK) {
            for (TaskEntry& entry : shown) {
                const TaskRecord& t = entry.Generated() ? entry.pGenerated->Task() : *entry.pTask;
                if (entry.Generated() && t.sId.rfind(prefix, 0) == 0 && t.sRepeatNo == repeatNo) {
                    // A non-zero result means the occurrence could not be stored, and the
                    // reference then resolves to nothing.
                    if (WxResult r = StoreGenerated(store, entry)) {
                        std::fprintf(stderr, "wexo-cli: cannot store the occurrence: %s\n",
                                     ResultText(r).c_str());
                        return nullptr;
                    }
                    // After StoreGenerated, the entry's pTask is what goes back to the caller.
                    return entry.pTask;
                }
            }
        }
    }
    std::fprintf(stderr, "wexo-cli: no task %s\n", reference.c_str());
    return nullptr;
}

std::string ResultText(WxResult code) {
    switch (code) {
        case WX_OK:
            return "done";
        case WX_E_NET_UNAUTHORIZED:
            return "the service rejected the account or password";
        case WX_E_NET_FORBIDDEN:
            return "the service refused the request (403)";
        case WX_E_NET_NOT_FOUND:
            return "the service does not know this request (404)";
        case WX_E_NET_BAD_REQUEST:
            return "the service could not read the request (400)";
        case WX_E_NET_STATUS_998:
        case WX_E_NET_STATUS_999:
            return "the service reported an error of its own";
        case WX_E_BAD_JSON:
            return "the service's answer is not valid JSON";
        case WX_E_SQL_EXEC:
        case WX_E_SQL_QUERY:
            return "the database failed";
        case WX_ERROR_NOT_FOUND:
            return "no such task";
        case WX_E_TIME_CONVERT:
            return "a date cannot be converted";
        // The message names the transport failure when the HTTP client recorded one.
        case WX_E_NET_FAILED: {
            const HttpTransportError transport = LastHttpTransportError();
            if (!transport.sText.empty())
                return "no answer from the service (" + transport.sText + ")";
            return "the request failed";
        }
        default:
            break;
    }
    // Codes without their own text are shown in hex; for example, 0x1F prints as "error
    // 0x0000001F".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "error 0x%08X", code);
    return buffer;
}

}  // namespace wexo::cli
