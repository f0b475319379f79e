#include "planning/task_order.h"

namespace wexo {

namespace {

// A time of 0 (not set) sorts after every set time.
bool UnsetLastLess(UnixTime a, UnixTime b) {
    if (a == b) return false;
    if (a == 0) return false;
    if (b == 0) return true;
    return a < b;
}

}  // namespace

bool PlanningLess(const TaskRecord& a, const TaskRecord& b) {
    if (a.nPriority != b.nPriority) return a.nPriority > b.nPriority;
    if (a.tEndAt != b.tEndAt) return UnsetLastLess(a.tEndAt, b.tEndAt);
    if (a.tStartAt != b.tStartAt) return UnsetLastLess(a.tStartAt, b.tStartAt);
    return a.tCreated < b.tCreated;
}

}  // namespace wexo
