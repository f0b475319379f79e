/*
 * Runs the search command. The positional words are joined into one text, parsed as a query and
 * searched across every box while the store's mutex is held. The grouped result is printed as JSON
 * with --json, or as box titles followed by task lines. An empty query is a usage error, caught
 * before the data folder is opened.
 */
#include <cstdio>
#include <mutex>

#include "cli_context.h"
#include "domain/search.h"
#include "wire/json_values.h"

namespace wexo::cli {

int RunSearchCommand(CliContext& context, const std::vector<std::string>& words) {
    Args args;
    std::string error;
    if (!args.Parse(words, {}, {"json"}, error)) {
        std::fprintf(stderr, "wexo-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    std::string text;
    // Words are joined with single spaces, so search pay rent and search "pay rent" give the same
    // text.
    for (const std::string& word : args.Positional()) text += (text.empty() ? "" : " ") + word;
    const SearchQuery query = SearchQuery::Parse(text);
    if (query.Empty()) {
        std::fprintf(stderr, "wexo-cli: search needs a text: wexo-cli search \"pay rent\"\n");
        return kExitUsage;
    }
    if (int rc = context.Open()) return rc;
    TaskStore& store = context.Store();
    // The lock is held until return, so it also covers the printing that reads the found records.
    std::lock_guard lock(store.Mutex());
    TaskSearch search(store);
    std::vector<SearchGroup> groups;
    if (WxResult r = search.Find(query, groups)) {
        std::fprintf(stderr, "wexo-cli: cannot search: %s\n", ResultText(r).c_str());
        return kExitFailure;
    }

    if (args.Has("json")) {
        Json::Value out(Json::objectValue);
        out["query"] = text;
        out["groups"] = Json::Value(Json::arrayValue);
        for (const SearchGroup& group : groups) {
            Json::Value g(Json::objectValue);
            g["box"] = BoxKeyword(group.box);
            g["title"] = BoxTitle(group.box);
            g["tasks"] = Json::Value(Json::arrayValue);
            for (const TaskRecord* t : group.vTasks) g["tasks"].append(TaskJson(*t, false));
            out["groups"].append(g);
        }
        std::printf("%s\n", WriteBody(out).c_str());
        return kExitOk;
    }
    std::size_t count = 0;
    for (const SearchGroup& group : groups) count += group.vTasks.size();
    // The total over all groups decides whether anything was found; with none, no box headings are
    // printed.
    if (count == 0) {
        std::printf("nothing found for \"%s\"\n", text.c_str());
        return kExitOk;
    }
    for (const SearchGroup& group : groups) {
        std::printf("%s (%zu)\n", BoxTitle(group.box), group.vTasks.size());
        for (const TaskRecord* t : group.vTasks)
            std::printf("    %s\n", TaskLine(*t, false).c_str());
    }
    return kExitOk;
}

}  // namespace wexo::cli
