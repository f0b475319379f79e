/*
 * Runs undo: opens the store, asks its journal to undo an entry, and prints what was undone. An
 * empty journal, an unreadable entry and a store failure each get their own message.
 */
#include <cstdio>

#include "cli_context.h"
#include "lang/language_table.h"
#include "planning/text_format.h"

namespace wexo::cli {

int RunUndoCommand(CliContext& context, const std::vector<std::string>& words) {
    if (!words.empty()) {
        std::fprintf(stderr, "wexo-cli: undo takes no arguments\n");
        return kExitUsage;
    }
    if (int rc = context.Open()) return rc;
    UndoSummary undone;
    const WxResult r = context.Journal().Undo(undone);
    // NOT_FOUND means there is nothing to undo, which is reported apart from real failures.
    if (r == WX_ERROR_NOT_FOUND) {
        std::fprintf(stderr, "wexo-cli: %s\n", lpWxUndoNothing);
        return kExitFailure;
    }
    if (r != WX_OK) {
        std::fprintf(stderr, "wexo-cli: %s (%s)\n", lpWxUndoFailed,
                     r == WX_E_BAD_JSON ? "the journal entry cannot be read"
                                        : context.Store().LastError().c_str());
        return kExitFailure;
    }
    std::printf("%s\n", FormatText(lpWxUndone, {undone.Text()}).c_str());
    return kExitOk;
}

}  // namespace wexo::cli
