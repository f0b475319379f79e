// Search over every box at 10,000 and 100,000 tasks: the in-memory index
// the program uses, and SQLite FTS5 (trigram tokenizer, over the same folded
// texts) for comparison.
//
//   search_bench                                all benchmarks
//   search_bench --benchmark_filter=Fts         only the FTS5 side
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "domain/search.h"
#include "lang/language_table.h"
#include "store/task_store.h"

using namespace wexo;

namespace {

constexpr UnixTime kNow = 1715940000;  // Friday 2024-05-17 10:00 UTC
constexpr int kDay = 86400;

// Words of the titles and notes: English, a few with accents, and Chinese.
const char* const kWords[] = {
    "pay",     "rent",   "call",   "mum",    "buy",     "milk",    "report", "review",
    "draft",   "email",  "book",   "flight", "hotel",   "dentist", "car",    "service",
    "garden",  "water",  "plants", "clean",  "kitchen", "invoice", "tax",    "return",
    "meeting", "agenda", "slides", "budget", "plan",    "trip",    "gift",   "birthday",
    "café",    "résumé", "naïve",  "Zoë",    "Müller",  "crème",   "São",    "Paulo",
    "买",      "牛奶",   "开会",   "报告",   "周末",    "超市",    "打电话", "妈妈",
    "交",      "房租",   "预订",   "机票",   "整理",    "厨房",    "花园",   "浇水",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
const char* const kTags[] = {"home", "work", "bills", "errands", "家", "工作", "urgent", "later"};

class Fixture {
public:
    explicit Fixture(int tasks)
        : m_dir(MakeDir()), m_clock(kNow), m_scoped(m_clock), m_store(m_dir) {
        m_store.OpenDatabase();
        m_store.CreateSchema();
        m_store.RelaxDurability();
        m_store.LoadStore();
        std::mt19937 random(7);
        const auto word = [&random] { return std::string(kWords[random() % kWordCount]); };
        StoreTransaction transaction(m_store);
        for (int i = 0; i < tasks; ++i) {
            TaskRecord t;
            t.sId = "task" + std::to_string(i);
            const int words = 2 + static_cast<int>(random() % 5);
            for (int w = 0; w < words; ++w) t.sTitle += (w ? " " : "") + word();
            if (i % 2000 == 17) t.sTitle += " Quokka";
            if (i % 3 == 0)
                for (int w = 0; w < 12 + static_cast<int>(random() % 20); ++w)
                    t.sNotes += (w ? " " : "") + word();
            if (i % 4 == 0) t.sProject = i % 8 ? "Home" : "办公室";
            if (i % 5 == 0) t.sContext = "@phone";
            if (i % 3 == 1) t.vTags = {kTags[random() % 8], kTags[random() % 8]};
            t.tCreated = kNow - static_cast<UnixTime>(random() % (400 * kDay));
            t.nPriority = static_cast<int>(random() % 4);
            static const char* const attributes[] = {"inbox", "next", "noplan", "waiting"};
            t.sAttribute = attributes[i % 4];
            if (i % 10 == 7) t.tCompleted = kNow - static_cast<UnixTime>(random() % (60 * kDay));
            if (i % 20 == 9) t.tTrashed = kNow - static_cast<UnixTime>(random() % (60 * kDay));
            if (i % 25 == 3) t.tDeleted = kNow - kDay;
            if (m_store.AddTask(t, false) != WX_OK) {
                std::fprintf(stderr, "fixture: %s\n", m_store.LastError().c_str());
                std::exit(1);
            }
        }
        transaction.Commit();
    }
    ~Fixture() {
        if (m_fts) sqlite3_close(m_fts);
        std::filesystem::remove_all(m_dir);
    }

    TaskStore& Store() { return m_store; }

    // The same texts, folded, in an FTS5 table of an in-memory database;
    // rowid i is the i-th task of the active, completed and trash maps.
    sqlite3* Fts() {
        if (m_fts) return m_fts;
        sqlite3_open(":memory:", &m_fts);
        Exec(
            "CREATE VIRTUAL TABLE t USING fts5(title, notes, project, context, tags, "
            "tokenize='trigram');");
        Exec("BEGIN;");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m_fts,
                           "INSERT INTO t(rowid, title, notes, project, context, tags) "
                           "VALUES (?, ?, ?, ?, ?, ?);",
                           -1, &insert, nullptr);
        for (const TaskMap* map :
             {&m_store.ActiveTasks(), &m_store.CompletedTasks(), &m_store.TrashTasks()}) {
            for (const auto& [key, task] : *map) {
                m_rows.push_back(task.get());
                std::string tags;
                for (const std::string& tag : task->vTags) tags += tag + " ";
                const std::string fields[] = {FoldForSearch(task->sTitle),
                                              FoldForSearch(task->sNotes),
                                              FoldForSearch(task->sProject),
                                              FoldForSearch(task->sContext), FoldForSearch(tags)};
                sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(m_rows.size()));
                for (int f = 0; f < 5; ++f)
                    sqlite3_bind_text(insert, f + 2, fields[f].c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
        Exec("COMMIT;");
        return m_fts;
    }

private:
    static std::string MakeDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wexo-search-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_fts, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "fts: %s\n", error ? error : "?");
            std::exit(1);
        }
    }

    std::string m_dir;
    ManualClock m_clock;
    ScopedClock m_scoped;
    TaskStore m_store;
    sqlite3* m_fts = nullptr;
    std::vector<TaskRecord*> m_rows;
};

Fixture& FixtureOf(int tasks) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[tasks];
    if (!fixture) {
        LoadLanguageTableFromText(0, BuiltinLanguageText());
        fixture = std::make_unique<Fixture>(tasks);
    }
    return *fixture;
}

// The queries, by argument: what people type.
const char* const kQueries[] = {
    "quokka",    // a rare word: a few dozen tasks
    "invoice",   // a common word: about one task in six
    "pay rent",  // two words
    "CAFE",      // case and accents ignored: café
    "牛奶",      // two Chinese characters
    "#bills",    // a tag
    "e",         // one letter: nearly every task
};
constexpr int kQueryCount = sizeof kQueries / sizeof kQueries[0];

void Queries(benchmark::internal::Benchmark* b) {
    for (int tasks : {10000, 100000})
        for (int q = 0; q < kQueryCount; ++q) b->Args({tasks, q});
}

// Building the index from scratch (the first search of a session).
void BM_IndexBuild(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    std::lock_guard lock(store.Mutex());
    for (auto _ : state) {
        TaskSearch search(store);
        search.Update();
        benchmark::DoNotOptimize(search.IndexedCount());
    }
}
BENCHMARK(BM_IndexBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A whole search as the program runs it: matching, the box of each task
// found, each box's list in its order.
void BM_Find(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    const char* text = kQueries[state.range(1)];
    std::lock_guard lock(store.Mutex());
    TaskSearch search(store);
    search.Update();
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<SearchGroup> groups;
        if (search.Find(text, groups) != WX_OK) state.SkipWithError("search failed");
        found = 0;
        for (const SearchGroup& g : groups) found += g.vTasks.size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(text);
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Find)->Apply(Queries)->Unit(benchmark::kMillisecond);

// A search right after the user changed a task: the index reads that task
// again first.
void BM_FindAfterOneChange(benchmark::State& state) {
    TaskStore& store = FixtureOf(static_cast<int>(state.range(0))).Store();
    std::lock_guard lock(store.Mutex());
    TaskSearch search(store);
    search.Update();
    TaskRecord* task = nullptr;
    store.FindTask("task4", "", task);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TaskRecord edit = *task;
        edit.sTitle = "Quokka report " + std::to_string(++n);
        store.ModifyTask(edit, true);
        state.ResumeTiming();
        std::vector<SearchGroup> groups;
        if (search.Find("quokka", groups) != WX_OK) state.SkipWithError("search failed");
        benchmark::DoNotOptimize(groups.size());
    }
}
BENCHMARK(BM_FindAfterOneChange)->Arg(100000)->Unit(benchmark::kMillisecond);

// FTS5 with the trigram tokenizer over the folded texts: the rowids of the
// matching tasks only (no boxes, no order). A word of fewer than three
// characters cannot use the trigram index at all: MATCH finds nothing for
// it, so it is asked with LIKE, which scans the table.
void BM_FtsMatch(benchmark::State& state) {
    Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    sqlite3* db = fixture.Fts();
    const SearchQuery query = SearchQuery::Parse(kQueries[state.range(1)]);
    std::string sql = "SELECT rowid FROM t WHERE ";
    bool like = false;
    for (std::size_t i = 0; i < query.vTerms.size(); ++i) {
        const std::string& word = query.vTerms[i].sText;
        const char* column = query.vTerms[i].field == SearchQuery::Field::Tags ? "tags" : "t";
        if (i) sql += " AND ";
        // Characters, not bytes, count for the trigram index.
        std::size_t characters = 0;
        for (char c : word) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (characters < 3) {
            like = true;
            sql +=
                std::string("(title || notes || project || context || tags) LIKE '%") + word + "%'";
        } else {
            sql += std::string(column) + " MATCH '\"" + word + "\"'";
        }
    }
    sql += ";";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) ++found;
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(found);
    }
    sqlite3_finalize(statement);
    state.SetLabel(std::string(kQueries[state.range(1)]) + (like ? " (LIKE scan)" : ""));
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FtsMatch)->Apply(Queries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
