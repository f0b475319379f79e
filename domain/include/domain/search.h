#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "planning/boxes.h"
#include "store/task_store.h"

namespace wexo {

// Text as search compares it: lower case, without accents and other marks,
// compatibility forms in their plain form (full-width letters and digits,
// ligatures, circled numbers). Chinese, Japanese and Korean characters stay
// as typed. Bytes that are not UTF-8 are kept as they are.
std::string FoldForSearch(std::string_view text);

// What a search looks for: words that must all occur in a task. A word
// starting with "#" is looked for in the tags only, "@" in the context, "+"
// in the project; text in double quotes is one word, spaces included.
struct SearchQuery {
    enum class Field { Any, Tags, Context, Project };
    struct Term {
        Field field = Field::Any;
        std::string sText;  // folded
    };
    std::vector<Term> vTerms;

    static SearchQuery Parse(std::string_view text);
    bool Empty() const { return vTerms.empty(); }
};

// The tasks of one box that a search found, in the box's order.
struct SearchGroup {
    Box box = Box::Inbox;
    std::vector<TaskRecord*> vTasks;
};

// Search over every box of a store: title, notes, project, context and tags,
// with case and accents ignored. Deleted and archived tasks are never found;
// a repeating task is found in Scheduled, where its rule is.
//
// The folded texts are kept in memory and follow the store's changes: each
// search first re-reads the tasks changed since the last one (or everything,
// when the store no longer knows them one by one).
class TaskSearch {
public:
    explicit TaskSearch(const TaskStore& store) : m_store(store) {}
    TaskSearch(const TaskSearch&) = delete;
    TaskSearch& operator=(const TaskSearch&) = delete;

    // The matching tasks grouped by box, boxes in their order, empty boxes
    // left out. An empty query finds nothing. Call under the store lock; the
    // pointers are valid until the next store change.
    WxResult Find(const SearchQuery& query, std::vector<SearchGroup>& groups);
    WxResult Find(std::string_view text, std::vector<SearchGroup>& groups) {
        return Find(SearchQuery::Parse(text), groups);
    }

    // Brings the index up to date without searching (under the store lock).
    void Update();
    std::size_t IndexedCount() const { return m_slots.size(); }

private:
    enum Collection : std::uint8_t { kActive, kCompleted, kTrash };

    // One task's folded fields, one after the other in the shared text, each
    // ended by a separator: title, notes, project, context, then the tags.
    struct Entry {
        TaskRecord* pTask = nullptr;  // null: a free slot
        Collection collection = kActive;
        std::uint32_t nBegin = 0;
        std::uint32_t nEnds[4] = {};  // where title, notes, project, context end
        std::uint32_t nEnd = 0;
    };

    void Rebuild();
    void Reindex(const TaskKey& key);
    void Put(const TaskKey& key, TaskRecord* task, Collection collection);
    void Append(Entry& entry, std::uint32_t slot);
    void Compact();
    bool Matches(const Entry& entry, const SearchQuery& query) const;

    const TaskStore& m_store;
    std::uint64_t m_nGeneration = 0;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_free;
    std::unordered_map<TaskKey, std::uint32_t, ::TaskKeyHash> m_slots;
    // Every entry's text, in the order they were written. A task written
    // again leaves its old text behind until the next compaction.
    std::string m_text;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_order;  // (begin, slot)
    std::size_t m_nGarbage = 0;
};

}  // namespace wexo
