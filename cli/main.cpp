// wexo-cli: Wexo's store, planning and sync from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_context.h"
#include "lang/language_table.h"
#include "settings/language_choice.h"
#include "settings/session_account.h"

namespace {

// This help text goes to stdout for -h, --help or help, and to stderr when no command is given.
constexpr const char* kUsage =
    "usage: wexo-cli [global options] COMMAND [arguments]\n"
    "\n"
    "Tasks:\n"
    "  add TITLE [--box B] [--literal] [FIELDS]\n"
    "     The title's words may carry a date and time (tomorrow 9am, fri, next week, in 3 days,\n"
    "     12/24, 2026-12-24 18:30, 明天, 下周五), !1-!3, +project, @context, #tag and a repeat\n"
    "     (every day, every mon,wed, 每天); --literal keeps the title as typed. Options win.\n"
    "  edit ID [FIELDS]\n"
    "     FIELDS: --title T  --notes TEXT  --start DATE | --no-start  --deadline DATE | "
    "--no-deadline\n"
    "             --all-day | --timed  --priority 0-9  --project P  --context C  --tag "
    "T[,T...]...\n"
    "             --repeat "
    "daily|weekdays|weekly[:D,D]|monthly:DAY|monthly:WEEK:WEEKDAY|yearly[/N]\n"
    "             --repeat-until DATE | --no-repeat\n"
    "             --remind 15m|2h|1d|DATE  --email-remind ...  (up to 5) | --no-reminders\n"
    "  list [BOX] [--group-by default|context|project|start|deadline|priority] [--json]\n"
    "  show ID [--json]\n"
    "  done ID...  undone ID...  trash ID...  untrash ID...  delete ID...  archive ID...\n"
    "  move ID BOX\n"
    "  archive [--yes]          archive every task of Completed\n"
    "  empty [--yes]            erase every task of the Trash\n"
    "  search TEXT [--json]     tasks of every box whose title, notes, project, context or tags\n"
    "                           hold every word (#tag, @context, +project, \"a phrase\")\n"
    "  undo                     take back the last change (of the last 50) made here or in the\n"
    "                           desktop program: done, undone, trash, untrash, delete, move,\n"
    "                           edit, archive, empty; it is sent with the next sync\n"
    "  export --ics FILE [BOX...]\n"
    "                           write the tasks of the boxes (all when none) to an iCalendar\n"
    "                           file (- for standard output)\n"
    "  import --ics FILE        add the tasks of an iCalendar file (all or none)\n"
    "Account and sync:\n"
    "  login [USER] [--auto-login] [--yes]   (the password is read from the terminal or stdin)\n"
    "  logout [--sync [--force]]\n"
    "  sync\n"
    "  status\n"
    "\n"
    "Boxes: inbox today next scheduled someday waiting completed trash.\n"
    "Dates: YYYY-MM-DD, today or tomorrow, with an optional HH:MM.\n"
    "A task is named by the start of its id; an occurrence of a repeating task by ID:YYYYMMDD.\n"
    "\n"
    "Global options:\n"
    "  --data-dir DIR      the data folder (also WEXO_DATA_DIR)\n"
    "  --api-url URL       the sync service (also WEXO_API_URL); --update-url, --account-url "
    "likewise\n"
    "  --ca-file FILE      trust this CA file besides the system's (a self-hosted service)\n"
    "  --password-stdin    read the password from standard input\n";

}  // namespace

int main(int argc, char** argv) {
    wexo::SessionOptions options;
    options.sProgram = "wexo-cli";
    // Flushing at each commit matters because the program ends with _Exit, which runs no
    // destructors.
    options.bFlushEachCommit = true;
    bool passwordStdin = false;
    std::vector<std::string> words;
    std::string command;
    // Global options are taken only before the command word. After it, every word goes to the
    // command, except --password-stdin, which counts anywhere.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value option at the very end fails the i + 1 < argc test, so it falls through and
        // becomes the command word.
        if (command.empty() && arg == "--data-dir" && i + 1 < argc) {
            options.sDataDir = argv[++i];
        } else if (command.empty() && arg == "--ca-file" && i + 1 < argc) {
            options.sExtraCaFile = argv[++i];
        } else if (command.empty() &&
                   (arg == "--api-url" || arg == "--update-url" || arg == "--account-url") &&
                   i + 1 < argc) {
            // The two-word form is rejoined as "--api-url=URL", so TakeServiceAddressFlag sees the
            // same text as for the one-word form.
            wexo::TakeServiceAddressFlag(arg + "=" + argv[++i], options.commandLine);
        } else if (command.empty() && wexo::TakeServiceAddressFlag(arg, options.commandLine)) {
        } else if (arg == "--password-stdin") {
            passwordStdin = true;
        } else if (command.empty() && (arg == "-h" || arg == "--help" || arg == "help")) {
            std::fputs(kUsage, stdout);
            return wexo::cli::kExitOk;
        } else if (command.empty()) {
            command = arg;
        } else {
            words.push_back(arg);
        }
    }
    // Having no command is a usage error: the help text goes to stderr and the exit code is 2.
    if (command.empty()) {
        std::fputs(kUsage, stderr);
        return wexo::cli::kExitUsage;
    }

    // The language table is loaded before any command runs, so box titles, including those
    // ParseBox accepts, follow the chosen language.
    wexo::LoadLanguageTable(ChooseLanguage());
    // A re-login from the command line: the next password line of standard
    // input, or one typed at the terminal; none (end of input) gives up.
    options.relogin = [passwordStdin] {
        // This is called when the service rejects the password. Returning false gives up, while
        // true reports that a new password was set for the session.
        std::fprintf(stderr, "wexo-cli: the service rejected the password of %s\n",
                     GetSessionAccount().c_str());
        const std::string password =
            wexo::cli::CliContext::ReadPassword("Password: ", passwordStdin);
        // An empty line or end of input ends the attempts.
        if (password.empty()) return false;
        SetSessionPassword(password);
        return true;
    };
    wexo::cli::CliContext context(options);
    // The context keeps the flag for commands that read a password themselves.
    context.bPasswordStdin = passwordStdin;
    // The code stays kExitUsage (2) when the command matches none of the branches below.
    int code = wexo::cli::kExitUsage;
    // The exact command names are checked before IsTaskCommand and IsAccountCommand, so these four
    // are handled here whatever those two accept.
    if (command == "search") {
        code = wexo::cli::RunSearchCommand(context, words);
    } else if (command == "undo") {
        code = wexo::cli::RunUndoCommand(context, words);
    } else if (command == "export") {
        code = wexo::cli::RunExportCommand(context, words);
    } else if (command == "import") {
        code = wexo::cli::RunImportCommand(context, words);
    } else if (wexo::cli::IsTaskCommand(command)) {
        code = wexo::cli::RunTaskCommand(context, command, words);
    } else if (wexo::cli::IsAccountCommand(command)) {
        code = wexo::cli::RunAccountCommand(context, command, words);
    } else {
        std::fprintf(stderr, "wexo-cli: unknown command \"%s\" (wexo-cli --help)\n",
                     command.c_str());
    }
    // The command's changes become one entry of the undo journal.
    context.SealJournal();
    // Every change is committed and flushed by now. Ending here leaves the
    // session to the operating system, which takes back the memory and the
    // data folder's lock at once: freeing 100,000 records one by one would
    // only make the command slower.
    std::fflush(nullptr);
    // _Exit skips stream flushing and atexit handlers, which is why fflush(nullptr) comes right
    // before it.
    std::_Exit(code);
}
