/*
 * Checks DiffSequences by replaying the edits it returns on the old id list and comparing the
 * result with the new list. Apply first erases the removal runs, which must come from the highest
 * index down so that one erase does not shift the runs still to come. It then counts the survivors
 * and inserts the insertion runs from the lowest index up, copying ids from the new list at the
 * same positions. It also checks that each non-negative fromOld entry names an old item with the
 * same id. The listed cases also fix how many items must stay; the seeded random rounds only check
 * that the new list is reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "uimodel/sequence_diff.h"

using namespace wexo;

namespace {

using Ids = std::vector<std::uint64_t>;

// Applies the edits as a model would and returns the result; counts the
// items that stayed.
Ids Apply(const Ids& before, const Ids& after, const SequenceEdits& edits, int& stayed) {
    Ids items = before;
    // Starts above any index the cases can produce, so the first removal run always passes the
    // descending-order check.
    int previous = 1 << 30;
    for (const IndexRun& run : edits.removals) {
        EXPECT_LT(run.nLast, previous) << "removals must come from the back";
        previous = run.nFirst;
        // Runs are inclusive at both ends, hence the +1: a run {1, 2} on {a, b, c, d} leaves {a,
        // d}.
        items.erase(items.begin() + run.nFirst, items.begin() + run.nLast + 1);
    }
    stayed = static_cast<int>(items.size());
    int last = -1;
    for (const IndexRun& run : edits.insertions) {
        EXPECT_GT(run.nFirst, last) << "insertions must come from the front";
        last = run.nLast;
        // Insertion indexes are positions in the new list, so copying after[nFirst..nLast] to
        // nFirst is right only because every earlier run has already filled the positions before
        // it.
        items.insert(items.begin() + run.nFirst, after.begin() + run.nFirst,
                     after.begin() + run.nLast + 1);
    }
    for (std::size_t j = 0; j < after.size(); ++j) {
        // fromOld is indexed by position in the new list; a negative entry marks an item that has
        // no old counterpart.
        if (edits.fromOld[j] >= 0) {
            EXPECT_EQ(before[edits.fromOld[j]], after[j]) << j;
        }
    }
    return items;
}

struct DiffCase {
    const char* name;
    Ids before;
    Ids after;
    int stays;  // items kept in place
};

class SequenceDiff : public testing::TestWithParam<DiffCase> {};

TEST_P(SequenceDiff, shouldTurnTheOldSequenceIntoTheNewKeepingTheMostItems) {
    const DiffCase& c = GetParam();
    int stayed = 0;
    const SequenceEdits edits = DiffSequences(c.before, c.after);
    EXPECT_EQ(Apply(c.before, c.after, edits, stayed), c.after);
    // The kept count is the longest run of old items left in their relative order: in "one moves
    // down" {1,3,4,5} stay and 2 is removed and reinserted, giving 4; "reversed" can keep only
    // one.
    EXPECT_EQ(stayed, c.stays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceDiff,
    testing::Values(DiffCase{"same", {1, 2, 3}, {1, 2, 3}, 3}, DiffCase{"both empty", {}, {}, 0},
                    DiffCase{"from nothing", {}, {4, 5}, 0}, DiffCase{"to nothing", {4, 5}, {}, 0},
                    DiffCase{"insert in the middle", {1, 2, 3}, {1, 9, 2, 3}, 3},
                    DiffCase{"remove the first", {1, 2, 3}, {2, 3}, 2},
                    DiffCase{"one moves down", {1, 2, 3, 4, 5}, {1, 3, 4, 2, 5}, 4},
                    DiffCase{"one moves to the front", {1, 2, 3, 4}, {4, 1, 2, 3}, 3},
                    DiffCase{"reversed", {1, 2, 3, 4}, {4, 3, 2, 1}, 1},
                    DiffCase{"replaced", {1, 2}, {3, 4}, 0},
                    DiffCase{"a repeated identity", {7, 7, 8}, {7, 8, 7}, 2}),
    [](const testing::TestParamInfo<DiffCase>& param) {
        // Parameter names become part of the test name, where spaces are not allowed, so they are
        // replaced by underscores.
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(SequenceDiffRandom, shouldReachTheNewSequenceFromAnyOld) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        // Between 0 and 40 distinct ids 1..n in random order; the fixed seed makes every round
        // repeatable.
        Ids before(std::uniform_int_distribution<int>(0, 40)(random));
        std::iota(before.begin(), before.end(), 1);
        std::shuffle(before.begin(), before.end(), random);
        Ids after;
        for (std::uint64_t id : before)
            if (std::uniform_int_distribution<int>(0, 4)(random)) after.push_back(id);
        for (int k = std::uniform_int_distribution<int>(0, 5)(random); k > 0; --k)
            after.insert(after.begin() + std::uniform_int_distribution<int>(
                                             0, static_cast<int>(after.size()))(random),
                         100 + round * 10 + k);
        if (after.size() > 2 && std::uniform_int_distribution<int>(0, 1)(random))
            std::swap(after.front(), after.back());
        int stayed = 0;
        ASSERT_EQ(Apply(before, after, DiffSequences(before, after), stayed), after) << round;
    }
}

}  // namespace
