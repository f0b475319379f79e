/*
 * Keeps a folded copy of the title, notes, project, context and tags of each task in the store's
 * active, completed and trash maps in one string that only grows, and answers queries against it.
 * Put and Append write a task's fields at the string's end and record in its Entry where each
 * field ends. m_slots maps task keys to entry slots, and m_order lists each written block's start
 * with its slot, in ascending order. Update follows the store's generation, reindexing only
 * changed keys when it can and rebuilding otherwise, and compacts once superseded bytes pass half
 * the text. Find takes a query from SearchQuery::Parse, scans with its longest unscoped word and
 * sorts the matching tasks into per-box groups.
 */
#include "domain/search.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace wexo {

namespace {

// End every field and every task in the folded text; query words never
// hold them, so a word found is always found inside one field.
constexpr char kSeparator = '\x1F';
constexpr char kEntryEnd = '\x1E';

// Only these four ASCII bytes split query words; other whitespace bytes stay inside a word.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool Contains(std::string_view text, std::string_view word) {
    // An empty word counts as found. memmem is a GNU/BSD extension, not standard C.
    return word.empty() || memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

void AppendField(std::string& text, std::string_view field) {
    std::string folded = FoldForSearch(field);
    // Blanking happens after folding, so a separator byte in the raw field, or one produced by
    // folding, becomes a space instead of ending the field early, and the ends that Append records
    // stay true.
    for (char& c : folded)
        if (c == kSeparator || c == kEntryEnd) c = ' ';
    text += folded;
    text += kSeparator;
}

}  // namespace

// Splits the folded query into terms that Matches must all find. A leading #, @ or + scopes the
// term to tags, context or project, but only when a non-space byte follows, so a lone "#" stays a
// plain word. A double quote starts a phrase that runs to the next quote, keeping its spaces.
// Example: #Work "Big Plan gives a Tags term "work" and an unscoped term "big plan".
SearchQuery SearchQuery::Parse(std::string_view text) {
    SearchQuery query;
    const std::string folded = FoldForSearch(text);
    std::size_t at = 0;
    while (at < folded.size()) {
        if (IsSpace(folded[at])) {
            ++at;
            continue;
        }
        Term term;
        const char first = folded[at];
        if ((first == '#' || first == '@' || first == '+') && at + 1 < folded.size() &&
            !IsSpace(folded[at + 1])) {
            term.field = first == '#'   ? Field::Tags
                         : first == '@' ? Field::Context
                                        : Field::Project;
            ++at;
        }
        // This is checked after the prefix is skipped, so +"home office" scopes a whole phrase to
        // the project.
        if (folded[at] == '"') {
            const std::size_t end = folded.find('"', at + 1);
            const std::size_t stop = end == std::string::npos ? folded.size() : end;
            term.sText = folded.substr(at + 1, stop - at - 1);
            // An unclosed quote takes the rest of the query.
            at = end == std::string::npos ? folded.size() : end + 1;
        } else {
            std::size_t end = at;
            while (end < folded.size() && !IsSpace(folded[end])) ++end;
            term.sText = folded.substr(at, end - at);
            at = end;
        }
        // Separator bytes are stripped so no term can reach across a field end. A term left empty,
        // such as "" or #"", is dropped.
        std::string clean;
        for (char c : term.sText)
            if (c != kSeparator && c != kEntryEnd) clean += c;
        if (!clean.empty()) query.vTerms.push_back({term.field, std::move(clean)});
    }
    return query;
}

// Writes the fields in a fixed order: title, notes, project, context, then tags. It records
// nEnds[0..3] after each of the first four fields and nEnd after the tags. The old block of a
// re-put task is not erased; a new copy goes at the end, and the old begin left in m_order no
// longer equals entry.nBegin, which is how Compact and Find recognise it as stale.
void TaskSearch::Append(Entry& entry, std::uint32_t slot) {
    const TaskRecord& task = *entry.pTask;
    const auto at = [this] { return static_cast<std::uint32_t>(m_text.size()); };
    entry.nBegin = at();
    AppendField(m_text, task.sTitle);
    entry.nEnds[0] = at();
    AppendField(m_text, task.sNotes);
    entry.nEnds[1] = at();
    AppendField(m_text, task.sProject);
    entry.nEnds[2] = at();
    // Contexts are kept with or without their "@".
    std::string_view context = task.sContext;
    if (!context.empty() && context.front() == '@') context.remove_prefix(1);
    AppendField(m_text, context);
    entry.nEnds[3] = at();
    // Tags get no ends of their own, so a tag scope runs from nEnds[3] to nEnd.
    for (const std::string& tag : task.vTags) AppendField(m_text, tag);
    entry.nEnd = at();
    // This byte follows nEnd, so each block spans nEnd + 1 - nBegin bytes, the size that is
    // counted as garbage.
    m_text += kEntryEnd;
    // m_order stays sorted by begin because text is only appended between compactions.
    m_order.emplace_back(entry.nBegin, slot);
}

// Every term must be found, each in its own scope. Any covers the whole block, Project the third
// field, Context the fourth, and Tags everything after. Scopes are offsets relative to nBegin.
// Example: nBegin 100, nEnds {110,120,126,131}, nEnd 140 gives project text[20,26), context
// text[26,31) and tags text[31,40). Title and notes are reachable only through unscoped terms.
bool TaskSearch::Matches(const Entry& entry, const SearchQuery& query) const {
    const std::string_view text(m_text.data() + entry.nBegin, entry.nEnd - entry.nBegin);
    for (const SearchQuery::Term& term : query.vTerms) {
        std::string_view scope = text;
        switch (term.field) {
            case SearchQuery::Field::Any:
                break;
            case SearchQuery::Field::Project:
                scope = text.substr(entry.nEnds[1] - entry.nBegin, entry.nEnds[2] - entry.nEnds[1]);
                break;
            case SearchQuery::Field::Context:
                scope = text.substr(entry.nEnds[2] - entry.nBegin, entry.nEnds[3] - entry.nEnds[2]);
                break;
            case SearchQuery::Field::Tags:
                scope = text.substr(entry.nEnds[3] - entry.nBegin);
                break;
        }
        if (!Contains(scope, term.sText)) return false;
    }
    return true;
}

// Reuses the key's slot when it exists and counts the old block as garbage. Otherwise it takes a
// freed slot, or else grows m_entries. In every case the task's text is written anew at the end.
// Only the TaskRecord pointer is stored, and Find reads the record through it later.
void TaskSearch::Put(const TaskKey& key, TaskRecord* task, Collection collection) {
    auto it = m_slots.find(key);
    std::uint32_t slot;
    if (it != m_slots.end()) {
        slot = it->second;
        // The +1 counts the entry end byte after nEnd.
        m_nGarbage += m_entries[slot].nEnd + 1 - m_entries[slot].nBegin;
    } else if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
        m_slots.emplace(key, slot);
    } else {
        slot = static_cast<std::uint32_t>(m_entries.size());
        m_entries.emplace_back();
        m_slots.emplace(key, slot);
    }
    Entry& entry = m_entries[slot];
    entry.pTask = task;
    entry.collection = collection;
    Append(entry, slot);
}

// Looks the key up in the active, completed and trash maps in that order and re-puts it from the
// first map that has it. Example: a task moved to the trash is found in the trash map, and its
// slot is rewritten with kTrash.
void TaskSearch::Reindex(const TaskKey& key) {
    const std::array<std::pair<const TaskMap*, Collection>, 3> maps = {{
        {&m_store.ActiveTasks(), kActive},
        {&m_store.CompletedTasks(), kCompleted},
        {&m_store.TrashTasks(), kTrash},
    }};
    for (const auto& [map, collection] : maps) {
        if (auto it = map->find(key); it != map->end()) {
            Put(key, it->second.get(), collection);
            return;
        }
    }
    // Deleted, archived or gone: never found again.
    if (auto it = m_slots.find(key); it != m_slots.end()) {
        Entry& entry = m_entries[it->second];
        m_nGarbage += entry.nEnd + 1 - entry.nBegin;
        // A null pTask marks the slot as empty, so Compact and Find skip it; the freed slot goes
        // to the next new key.
        entry = Entry{};
        m_free.push_back(it->second);
        m_slots.erase(it);
    }
}

// Starts from empty text and puts every task of the three maps, so no block is superseded and the
// garbage count stays zero.
void TaskSearch::Rebuild() {
    m_entries.clear();
    m_free.clear();
    m_slots.clear();
    m_text.clear();
    m_order.clear();
    m_nGarbage = 0;
    const std::size_t size = m_store.ActiveTasks().size() + m_store.CompletedTasks().size() +
                             m_store.TrashTasks().size();
    m_entries.reserve(size);
    m_slots.reserve(size);
    m_order.reserve(size);
    for (const auto& [key, task] : m_store.ActiveTasks()) Put(key, task.get(), kActive);
    for (const auto& [key, task] : m_store.CompletedTasks()) Put(key, task.get(), kCompleted);
    for (const auto& [key, task] : m_store.TrashTasks()) Put(key, task.get(), kTrash);
}

// Copies only current blocks into a new string, walking m_order so that blocks keep their relative
// order and the new m_order stays sorted. A recorded begin is stale when its slot was cleared or
// rewritten since, because the entry's nBegin then differs. Each live block moves down by shift.
// Example: a block at 500 copied when the new text holds 120 bytes gets shift 380, and all its
// offsets drop by 380.
void TaskSearch::Compact() {
    std::string text;
    // Text size minus garbage is exactly the size of the live blocks.
    text.reserve(m_text.size() - m_nGarbage);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    order.reserve(m_slots.size());
    for (const auto& [begin, slot] : m_order) {
        Entry& entry = m_entries[slot];
        if (!entry.pTask || entry.nBegin != begin) continue;  // written again later, or gone
        const std::uint32_t moved = static_cast<std::uint32_t>(text.size());
        text.append(m_text, entry.nBegin, entry.nEnd + 1 - entry.nBegin);
        const std::uint32_t shift = entry.nBegin - moved;
        entry.nBegin -= shift;
        for (std::uint32_t& end : entry.nEnds) end -= shift;
        entry.nEnd -= shift;
        order.emplace_back(entry.nBegin, slot);
    }
    m_text = std::move(text);
    m_order = std::move(order);
    m_nGarbage = 0;
}

void TaskSearch::Update() {
    const std::uint64_t generation = m_store.Generation();
    // An m_nGeneration of 0 forces a rebuild; an unchanged generation means nothing to do.
    if (m_nGeneration != 0 && generation == m_nGeneration) return;
    std::vector<TaskKey> changed;
    // When the store cannot list the keys changed since the last seen generation, the whole index
    // is rebuilt.
    if (m_nGeneration == 0 || !m_store.ChangedTasksSince(m_nGeneration, changed)) {
        Rebuild();
    } else {
        for (const TaskKey& key : changed) Reindex(key);
        // Compaction runs once garbage exceeds half the text, for example 600 garbage bytes in
        // 1000.
        if (m_nGarbage > m_text.size() / 2) Compact();
    }
    m_nGeneration = generation;
}

// Brings the index up to date, then collects matching tasks into one bucket per box. Each bucket
// is sorted with SortBoxList, and only non-empty groups are returned, in box order. An empty query
// succeeds with no groups, and a failure to read the current day is returned with groups left
// empty.
WxResult TaskSearch::Find(const SearchQuery& query, std::vector<SearchGroup>& groups) {
    groups.clear();
    Update();
    if (query.Empty()) return WX_OK;
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;

    std::array<std::vector<TaskRecord*>, kBoxCount> found;
    // Picks the single box a task appears in. Completed and trash entries go by collection. A task
    // with a non-empty sMode that the Scheduled box accepts goes there first. Otherwise the first
    // box below Completed that accepts the task wins. This matches BoxOfTask in the undo code.
    const auto take = [&](const Entry& entry) {
        TaskRecord* task = entry.pTask;
        int box = -1;
        if (entry.collection == kCompleted) {
            box = static_cast<int>(Box::Completed);
        } else if (entry.collection == kTrash) {
            box = static_cast<int>(Box::Trash);
        } else if (!task->sMode.empty() && InActiveBox(*task, Box::Scheduled, day.tTomorrowStart)) {
            box = static_cast<int>(Box::Scheduled);
        } else {
            for (int b = 0; b < static_cast<int>(Box::Completed) && box < 0; ++b)
                if (InActiveBox(*task, static_cast<Box>(b), day.tTomorrowStart)) box = b;
        }
        // A task that no box shows is not shown here either.
        if (box >= 0) found[box].push_back(task);
    };

    // The longest word that may occur anywhere is looked for through the
    // whole text at once; only the tasks it occurs in are looked at closer.
    const SearchQuery::Term* lead = nullptr;
    // Ties keep the earliest term. A query with only scoped terms falls back to testing each
    // entry.
    for (const SearchQuery::Term& term : query.vTerms)
        if (term.field == SearchQuery::Field::Any &&
            (!lead || term.sText.size() > lead->sText.size()))
            lead = &term;
    if (lead) {
        const char* text = m_text.data();
        std::size_t at = 0;
        // Each hit is mapped to its block, and that block is tested once against the whole query.
        // The scan then resumes at the next recorded block start, so a block is examined at most
        // once however often the word occurs in it.
        while (at < m_text.size()) {
            const void* hit =
                memmem(text + at, m_text.size() - at, lead->sText.data(), lead->sText.size());
            if (!hit) break;
            const auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - text);
            // The text the hit lies in: the last one that begins at or before it.
            auto it = std::upper_bound(
                m_order.begin(), m_order.end(), offset,
                [](std::uint32_t value, const std::pair<std::uint32_t, std::uint32_t>& item) {
                    return value < item.first;
                });
            // The first recorded block starts at offset 0, so upper_bound returns an element past
            // the first, and stepping back lands on the block that holds the hit.
            --it;
            const Entry& entry = m_entries[it->second];
            // A hit in superseded or dropped text is ignored, but the scan still moves past that
            // block.
            const bool current = entry.pTask && entry.nBegin == it->first;
            if (current && Matches(entry, query)) take(entry);
            at = std::next(it) == m_order.end() ? m_text.size() : std::next(it)->first;
        }
    } else {
        // Empty slots are skipped by their null pTask.
        for (const Entry& entry : m_entries)
            if (entry.pTask && Matches(entry, query)) take(entry);
    }
    for (int b = 0; b < kBoxCount; ++b) {
        if (found[b].empty()) continue;
        SortBoxList(static_cast<Box>(b), found[b]);
        groups.push_back({static_cast<Box>(b), std::move(found[b])});
    }
    return WX_OK;
}

}  // namespace wexo
