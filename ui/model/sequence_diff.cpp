/*
 * Plans the edits between two identity sequences. Equal heads and tails are stripped first. In the
 * middle, items found in both sequences are paired by identity, and the longest series of pairs
 * whose new positions increase is kept. Every other old middle item becomes a removal, grouped
 * into descending runs. Every new position left without an old source becomes an insertion,
 * grouped into ascending runs. fromOld records where each kept item stood before.
 */
#include "uimodel/sequence_diff.h"

#include <algorithm>
#include <unordered_map>

namespace wexo {

namespace {

// Runs of consecutive positions, in the order given.
std::vector<IndexRun> Runs(const std::vector<int>& positions) {
    std::vector<IndexRun> runs;
    for (int p : positions) {
        // Positions must arrive ascending for runs to join; for example, 2, 3, 4, 7 gives the runs
        // 2–4 and 7–7.
        if (!runs.empty() && runs.back().nLast + 1 == p)
            runs.back().nLast = p;
        else
            runs.push_back({p, p});
    }
    return runs;
}

// Indexes (into pairs) of a longest strictly increasing series of the
// second members; the pairs come in increasing order of the first.
std::vector<int> LongestIncreasing(const std::vector<std::pair<int, int>>& pairs) {
    std::vector<int> tails;  // index into pairs of the smallest tail of each length
    std::vector<int> previous(pairs.size(), -1);
    for (int i = 0; i < static_cast<int>(pairs.size()); ++i) {
        const int value = pairs[i].second;
        // tails holds, for each series length, the pair that ends such a series with the smallest
        // second member; lower_bound finds the first tail not below value, so equal values replace
        // rather than extend, which keeps the series strictly increasing.
        const auto at = std::lower_bound(tails.begin(), tails.end(), value,
                                         [&pairs](int t, int v) { return pairs[t].second < v; });
        // The predecessor is the current tail of the next shorter length, so the series can later
        // be walked back from its last pair.
        if (at != tails.begin()) previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<int> series;
    // Following previous from the last tail rebuilds one longest series back to front; for
    // example, the seconds 5, 1, 3, 2, 4 give the pair indexes 1, 3, 4 (values 1, 2, 4).
    for (int i = tails.empty() ? -1 : tails.back(); i != -1; i = previous[i]) series.push_back(i);
    std::reverse(series.begin(), series.end());
    return series;
}

}  // namespace

SequenceEdits DiffSequences(const std::vector<std::uint64_t>& before,
                            const std::vector<std::uint64_t>& after) {
    SequenceEdits edits;
    const int oldSize = static_cast<int>(before.size());
    const int newSize = static_cast<int>(after.size());
    // -1 marks an inserted position; kept positions overwrite it below.
    edits.fromOld.assign(newSize, -1);

    // One change usually leaves long equal heads and tails.
    int head = 0;
    while (head < oldSize && head < newSize && before[head] == after[head]) {
        edits.fromOld[head] = head;
        ++head;
    }
    int tail = 0;
    // The tail is bounded by what the head left; without the bound, before [a] and after [a, a]
    // would match the same old a in both the head and the tail.
    while (tail < oldSize - head && tail < newSize - head &&
           before[oldSize - 1 - tail] == after[newSize - 1 - tail]) {
        edits.fromOld[newSize - 1 - tail] = oldSize - 1 - tail;
        ++tail;
    }
    const int oldEnd = oldSize - tail;
    const int newEnd = newSize - tail;

    std::unordered_map<std::uint64_t, int> newPosition;
    newPosition.reserve(static_cast<size_t>(newEnd - head));
    // emplace keeps the first new position of an identity repeated in after.
    for (int j = head; j < newEnd; ++j) newPosition.emplace(after[j], j);
    std::vector<std::pair<int, int>> common;  // (old position, new position)
    for (int i = head; i < oldEnd; ++i) {
        auto it = newPosition.find(before[i]);
        if (it == newPosition.end()) continue;
        common.emplace_back(i, it->second);
        newPosition.erase(it);  // a repeated identity matches once
    }
    std::vector<bool> oldKept(static_cast<size_t>(oldEnd - head), false);
    // common is ordered by old position, so a series with increasing new positions is a set of
    // items that keep their relative order; the other matches count as moved.
    for (int k : LongestIncreasing(common)) {
        const auto [i, j] = common[k];
        oldKept[i - head] = true;
        edits.fromOld[j] = i;
    }

    std::vector<int> removed;
    // Scanning from the back yields descending positions; the loop below joins them into runs that
    // grow toward the front, so for example 7, 6, 4 gives 6–7 and 4–4.
    for (int i = oldEnd - 1; i >= head; --i)
        if (!oldKept[i - head]) removed.push_back(i);
    for (const int i : removed) {
        if (!edits.removals.empty() && edits.removals.back().nFirst - 1 == i)
            edits.removals.back().nFirst = i;
        else
            edits.removals.push_back({i, i});
    }
    std::vector<int> inserted;
    // Head and tail positions already have their source, so only the middle is scanned.
    for (int j = head; j < newEnd; ++j)
        if (edits.fromOld[j] == -1) inserted.push_back(j);
    edits.insertions = Runs(inserted);
    return edits;
}

}  // namespace wexo
