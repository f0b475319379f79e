#pragma once

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_args.h"
#include "domain/undo.h"
#include "planning/boxes.h"
#include "session/session.h"

namespace wexo::cli {

// Exit codes of wexo-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command failed (store, network, service)
inline constexpr int kExitUsage = 2;    // wrong command line
inline constexpr int kExitBusy = 3;     // the data folder is in use

class CliContext {
public:
    explicit CliContext(SessionOptions options) : m_options(std::move(options)) {}
    CliContext(const CliContext&) = delete;
    CliContext& operator=(const CliContext&) = delete;
    ~CliContext();
    // The command's changes become one entry of the undo journal (the
    // program ends without destructors).
    void SealJournal();

    // Opens the session's data layer; on failure prints why and returns the
    // exit code (kExitOk when the store is ready).
    int Open();
    // A command that only adds a task does not need the stored ones in memory.
    void SkipLoading() { m_options.bLoadStore = false; }
    Session& GetSession() { return *m_session; }
    TaskStore& Store() { return m_session->Store(); }
    // Records the user's changes from Open() on.
    UndoJournal& Journal() { return *m_journal; }

    // Reads a password from standard input (--password-stdin) or, on a
    // terminal, from a prompt without echo. Empty when none could be read.
    static std::string ReadPassword(const std::string& prompt, bool fromStdin);
    // Asks a yes/no question on the terminal; false when not interactive.
    static bool Confirm(const std::string& question);

    bool bPasswordStdin = false;

private:
    SessionOptions m_options;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<UndoJournal> m_journal;
};

// A task named on the command line: a unique prefix of its id, optionally
// followed by ":" and the occurrence key. Prints the problem and returns null
// when there is no such task or the prefix is ambiguous. Today's occurrence
// of a repeating task that is not stored yet is stored on the way.
TaskRecord* ResolveTask(TaskStore& store, const std::string& reference);

// The box a stored task is shown in, or -1 (deleted or archived).
int CurrentBox(const TaskRecord& task, const TaskStore& store);

// "inbox", "today", ... "trash" (and the language table's names) -> box.
bool ParseBox(const std::string& text, Box& box);
const char* BoxKeyword(Box box);

std::string ShortId(const TaskRecord& task);

// A task as `list` prints it: "[ ] id  title  start ...", and as JSON.
std::string TaskLine(const TaskRecord& t, bool generated);
Json::Value TaskJson(const TaskRecord& t, bool generated);

// Text of a result code for the user.
std::string ResultText(WxResult code);

int RunTaskCommand(CliContext& context, const std::string& command,
                   const std::vector<std::string>& words);
int RunAccountCommand(CliContext& context, const std::string& command,
                      const std::vector<std::string>& words);
bool IsTaskCommand(const std::string& command);
int RunSearchCommand(CliContext& context, const std::vector<std::string>& words);
int RunUndoCommand(CliContext& context, const std::vector<std::string>& words);
int RunExportCommand(CliContext& context, const std::vector<std::string>& words);
int RunImportCommand(CliContext& context, const std::vector<std::string>& words);
bool IsAccountCommand(const std::string& command);

}  // namespace wexo::cli
