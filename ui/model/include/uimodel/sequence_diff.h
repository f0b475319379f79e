#pragma once

#include <cstdint>
#include <vector>

namespace wexo {

// A run of positions, both ends included.
struct IndexRun {
    int nFirst = 0;
    int nLast = 0;
};

// The edits that turn one sequence of identities into another, for a model
// that updates its rows in place: first the removals (runs of the old
// sequence, applied from the back), then the insertions (runs of the new
// sequence, applied from the front, each at its new position). The longest
// series of items found in both, in the same order, stays; an item that
// moved against it is removed and inserted again.
struct SequenceEdits {
    std::vector<IndexRun> removals;    // descending
    std::vector<IndexRun> insertions;  // ascending
    // For each position of the new sequence, the old position of the item
    // that stays there, or -1 for an inserted one.
    std::vector<int> fromOld;

    bool Unchanged() const { return removals.empty() && insertions.empty(); }
};

// Identities are expected to be unique within each sequence; a repeated one
// counts as a different item.
SequenceEdits DiffSequences(const std::vector<std::uint64_t>& before,
                            const std::vector<std::uint64_t>& after);

}  // namespace wexo
