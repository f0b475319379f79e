/*
 * Implements the export and import commands between the task store and iCalendar text. Both check
 * their command line and the iCalendar library before Open, so a wrong call never takes the data
 * folder. Import also reads and converts the whole file first, so a bad file stores nothing. Files
 * go through WriteWholeFile and ReadWholeFile, where "-" stands for standard output or standard
 * input.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli_context.h"
#include "ical/ics.h"

namespace wexo::cli {

namespace {

int Fail(const std::string& text, int code) {
    std::fprintf(stderr, "wexo-cli: %s\n", text.c_str());
    return code;
}

// Written beside the target and renamed over it: a failed export leaves an
// older file whole.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error) {
    // Writing to standard output uses no temporary file; success is whether the flush worked.
    if (path == "-") {
        std::cout << text;
        return static_cast<bool>(std::cout.flush());
    }
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // The stream is checked after close, so a failure while flushing the last buffered bytes
        // also counts.
        out.close();
        if (!out) {
            error = "cannot write " + temporary;
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code ec;
    // The rename replaces the target in one step. On failure the temporary file is removed and the
    // old file stays as it was.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ostringstream buffer;
    if (path == "-") {
        buffer << std::cin.rdbuf();
        text = buffer.str();
        return !std::cin.bad();
    }
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file fails here; an empty file reads as empty text.
    if (!in) return false;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

}  // namespace

int RunExportCommand(CliContext& context, const std::vector<std::string>& words) {
    Args args;
    std::string error;
    if (!args.Parse(words, {"ics"}, {}, error)) return Fail(error, kExitUsage);
    const auto file = args.Value("ics");
    if (!file || file->empty())
        return Fail("export needs --ics FILE: wexo-cli export --ics tasks.ics [BOX...]",
                    kExitUsage);
    // An empty list is passed on to TasksForExport as it is.
    std::vector<Box> boxes;
    for (const std::string& word : args.Positional()) {
        Box box;
        if (!ParseBox(word, box)) return Fail("unknown box: " + word, kExitUsage);
        boxes.push_back(box);
    }
    if (!IcsLibraryReady(error)) return Fail(error, kExitFailure);
    if (int rc = context.Open()) return rc;
    std::string text;
    std::size_t count = 0;
    if (WxResult r = TasksForExport(context.Store(), boxes, text, count))
        return Fail("cannot export: " + ResultText(r), kExitFailure);
    if (!WriteWholeFile(*file, text, error)) return Fail(error, kExitFailure);
    // Nothing is printed when the calendar went to standard output, so that output holds only the
    // calendar text.
    if (*file != "-") std::printf("%zu task(s) exported to %s\n", count, file->c_str());
    return kExitOk;
}

int RunImportCommand(CliContext& context, const std::vector<std::string>& words) {
    Args args;
    std::string error;
    if (!args.Parse(words, {"ics"}, {}, error)) return Fail(error, kExitUsage);
    const auto file = args.Value("ics");
    // Positional words are refused, since import takes no boxes.
    if (!file || file->empty() || !args.Positional().empty())
        return Fail("import takes --ics FILE: wexo-cli import --ics tasks.ics", kExitUsage);
    if (!IcsLibraryReady(error)) return Fail(error, kExitFailure);
    std::string text;
    if (!ReadWholeFile(*file, text)) return Fail("cannot read " + *file, kExitFailure);
    std::vector<IcsTask> tasks;
    IcsNote fault;
    std::vector<IcsNote> notes;
    // On failure, fault gives the line and reason of the problem that stopped the import. Notes
    // are lesser problems, printed only after the tasks are stored.
    if (!IcsToTasks(text, tasks, fault, notes))
        return Fail("nothing imported: " + *file + ", line " + std::to_string(fault.nLine) + ": " +
                        fault.sReason,
                    kExitFailure);
    if (int rc = context.Open()) return rc;
    std::size_t added = 0, present = 0;
    // present counts tasks that the store already held.
    if (WxResult r = ImportTasks(context.Store(), tasks, added, present))
        return Fail("nothing imported: the tasks could not be stored (" +
                        context.Store().LastError() + ", " + ResultText(r) + ")",
                    kExitFailure);
    for (const IcsNote& note : notes)
        std::fprintf(stderr, "wexo-cli: %s, line %d: %s\n", file->c_str(), note.nLine,
                     note.sReason.c_str());
    std::printf("%zu task(s) imported from %s", added, file->c_str());
    if (present) std::printf(", %zu already here", present);
    std::printf("\n");
    return kExitOk;
}

}  // namespace wexo::cli
