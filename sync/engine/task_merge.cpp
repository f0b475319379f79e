/*
 * Implements MergeTask. A Decider picks a side for each scalar field, and for the repeat rule and
 * the assignment each taken as one whole tuple. MergeSet merges tags and reminders as ordered sets
 * keyed by value. The result starts as a copy of the local task; its reminders and assignment
 * items are then rebuilt as copies owned by the WireTask and pointed at the task's id and repeat
 * number. SameTaskContent compares the same groups, with reminders compared by key and fired flag.
 */
#include "sync/task_merge.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace wexo {

namespace {

using Reminder = std::tuple<std::string, std::string, UnixTime>;  // mode, view, time
using Assignment =
    std::tuple<std::string, std::string, std::vector<std::pair<std::string, std::string>>>;
using Repeat = std::tuple<std::int32_t, std::string, UnixTime, std::string, std::string,
                          std::string, std::string>;

// Reminders are keyed by mode, view and time. The fired flag stays out of the key, so the same
// reminder fired on only one side is not counted as two reminders.
Reminder KeyOfReminder(const ReminderRecord& r) {
    return {r.sMode, r.sView, r.tTime};
}

Repeat RepeatOf(const TaskRecord& t) {
    return {t.nCycle, t.sMode, t.tEndsOn, t.sMonth, t.sDay, t.sWeek, t.sDate};
}

Assignment AssignmentOf(const TaskRecord& t) {
    std::vector<std::pair<std::string, std::string>> items;
    // Null items are skipped, and items are compared by contact and status only.
    for (const AssignItem* item : t.vAssignItems)
        if (item) items.emplace_back(item->sContact, item->sStatus);
    return {t.sAssignmentAutocomplete, t.sAssignmentAttribute, std::move(items)};
}

std::vector<std::pair<Reminder, int>> RemindersOf(const TaskRecord& t) {
    std::vector<std::pair<Reminder, int>> reminders;
    for (const ReminderRecord* r : t.vReminders)
        if (r) reminders.emplace_back(KeyOfReminder(*r), r->bSent);
    return reminders;
}

enum class Side { kLocal, kRemote };

class Decider {
public:
    Decider(UnixTime localTime, UnixTime remoteTime, bool hasBase)
        : m_localTime(localTime), m_remoteTime(remoteTime), m_bBase(hasBase) {}

    template <typename Value>
    Side Pick(const Value& local, const Value* base, const Value& remote) const {
        if (local == remote) return Side::kLocal;
        // Without a base, both sides count as changed, so any difference is decided by the edit
        // times.
        const bool localChanged = !m_bBase || !(local == *base);
        const bool remoteChanged = !m_bBase || !(remote == *base);
        // Example: with base "a", local "a" and remote "b", only the remote side changed, so it
        // wins. With local "b" and remote "c" over base "a", both changed, and the later edit time
        // decides.
        if (!remoteChanged) return Side::kLocal;
        if (!localChanged) return Side::kRemote;
        // Edits in the same second: the one made on this device stands.
        return m_localTime >= m_remoteTime ? Side::kLocal : Side::kRemote;
    }

private:
    UnixTime m_localTime;
    UnixTime m_remoteTime;
    bool m_bBase;
};

// Three-way merge of a set kept in order: the local order first, then what
// only the remote side added.
template <typename Item, typename Key>
std::vector<const Item*> MergeSet(const std::vector<const Item*>& local,
                                  const std::vector<const Item*>* base,
                                  const std::vector<const Item*>& remote, Key key) {
    auto contains = [&key](const std::vector<const Item*>& list, const Item& item) {
        return std::any_of(list.begin(), list.end(),
                           [&](const Item* other) { return key(*other) == key(item); });
    };
    std::vector<const Item*> merged;
    for (const Item* item : local) {
        if (contains(merged, *item)) continue;
        // Kept unless the remote side removed it from the base.
        if (base && contains(*base, *item) && !contains(remote, *item)) continue;
        merged.push_back(item);
    }
    // Example: with base {x, y}, local {y, z} and remote {x, y, w}, the local pass keeps y and z.
    // The remote pass skips x as removed locally and adds w, giving {y, z, w}.
    for (const Item* item : remote) {
        if (contains(merged, *item)) continue;
        // Added remotely, unless the local side removed it from the base.
        if (base && contains(*base, *item)) continue;
        merged.push_back(item);
    }
    return merged;
}

template <typename Item>
std::vector<const Item*> Views(const std::vector<Item*>& items) {
    std::vector<const Item*> views;
    for (const Item* item : items)
        if (item) views.push_back(item);
    return views;
}

// The views point into the task's own vector, which must outlive them.
std::vector<const std::string*> Views(const std::vector<std::string>& items) {
    std::vector<const std::string*> views;
    for (const std::string& item : items) views.push_back(&item);
    return views;
}

}  // namespace

WireTask MergeTask(const MergeSide& localSide, const TaskRecord* base,
                   const MergeSide& remoteSide) {
    const TaskRecord& local = localSide.task;
    const TaskRecord& remote = remoteSide.task;
    const Decider decide(localSide.tEdited, remoteSide.tEdited, base != nullptr);

    WireTask out;
    TaskRecord& t = out.task;
    // The copy starts from the local side, so the identity, the mark and every field that stays
    // local come from it.
    t = local;
    // The copy holds local's reminder and item pointers; they are cleared so the result only
    // points at the copies that out owns.
    t.vReminders.clear();
    t.vAssignItems.clear();

    auto field = [&](auto TaskRecord::*member) {
        if (decide.Pick(local.*member, base ? &(base->*member) : nullptr, remote.*member) ==
            Side::kRemote)
            t.*member = remote.*member;
    };
    field(&TaskRecord::sTitle);
    field(&TaskRecord::sNotes);
    field(&TaskRecord::sContext);
    field(&TaskRecord::sProject);
    field(&TaskRecord::sAttribute);
    field(&TaskRecord::sForwordedBy);
    field(&TaskRecord::bAllDay);
    field(&TaskRecord::nPriority);
    field(&TaskRecord::tStartAt);
    field(&TaskRecord::tEndAt);
    field(&TaskRecord::tCompleted);
    field(&TaskRecord::tTrashed);
    field(&TaskRecord::tArchived);
    field(&TaskRecord::tDeleted);
    field(&TaskRecord::tCreated);
    field(&TaskRecord::tHidden);
    // tUpdated is not merged per field: the result carries the later of the two update times.
    t.tUpdated = std::max(local.tUpdated, remote.tUpdated);

    const Repeat baseRepeat = base ? RepeatOf(*base) : Repeat();
    // The repeat rule is decided as one value, so its parts never mix: all seven come from the
    // same side.
    if (decide.Pick(RepeatOf(local), base ? &baseRepeat : nullptr, RepeatOf(remote)) ==
        Side::kRemote) {
        t.nCycle = remote.nCycle;
        t.sMode = remote.sMode;
        t.tEndsOn = remote.tEndsOn;
        t.sMonth = remote.sMonth;
        t.sDay = remote.sDay;
        t.sWeek = remote.sWeek;
        t.sDate = remote.sDate;
    }

    const Assignment baseAssignment = base ? AssignmentOf(*base) : Assignment();
    const TaskRecord& assignedBy =
        decide.Pick(AssignmentOf(local), base ? &baseAssignment : nullptr, AssignmentOf(remote)) ==
                Side::kRemote
            ? remote
            : local;
    t.sAssignmentAutocomplete = assignedBy.sAssignmentAutocomplete;
    t.sAssignmentAttribute = assignedBy.sAssignmentAttribute;
    // Items of the chosen side are copied into out, so the result does not point into either
    // input.
    for (const AssignItem* item : assignedBy.vAssignItems) {
        if (!item) continue;
        out.assignItems.push_back(std::make_unique<AssignItem>(*item));
        t.vAssignItems.push_back(out.assignItems.back().get());
    }

    const auto localTags = Views(local.vTags);
    const auto remoteTags = Views(remote.vTags);
    const auto baseTags = base ? Views(base->vTags) : std::vector<const std::string*>();
    t.vTags.clear();
    for (const std::string* tag :
         MergeSet(localTags, base ? &baseTags : nullptr, remoteTags,
                  [](const std::string& s) -> const std::string& { return s; }))
        t.vTags.push_back(*tag);

    const auto localReminders = Views(local.vReminders);
    const auto remoteReminders = Views(remote.vReminders);
    const auto baseReminders =
        base ? Views(base->vReminders) : std::vector<const ReminderRecord*>();
    for (const ReminderRecord* r : MergeSet(localReminders, base ? &baseReminders : nullptr,
                                            remoteReminders, KeyOfReminder)) {
        auto copy = std::make_unique<ReminderRecord>(*r);
        for (const ReminderRecord* other : remoteReminders)
            if (KeyOfReminder(*other) == KeyOfReminder(*r) && other->bSent) copy->bSent = 1;
        for (const ReminderRecord* other : localReminders)
            if (KeyOfReminder(*other) == KeyOfReminder(*r) && other->bSent) copy->bSent = 1;
        out.reminders.push_back(std::move(copy));
        t.vReminders.push_back(out.reminders.back().get());
    }
    // Reminders and items copied from the remote side carry that side's identity, so all of them
    // are pointed at the result's id and repeat number.
    for (ReminderRecord* r : t.vReminders) {
        r->sTaskId = t.sId;
        r->sRepeatNo = t.sRepeatNo;
    }
    for (AssignItem* item : t.vAssignItems) {
        item->sTaskId = t.sId;
        item->sRepeatNo = t.sRepeatNo;
    }
    // The result carries its repeat rule, assignment, reminders and tags in full.
    out.bRepeater = out.bAssignment = out.bReminders = out.bTags = true;
    return out;
}

bool SameTaskContent(const TaskRecord& a, const TaskRecord& b) {
    // The status log is left out of the comparison, while tUpdated and the id are in it; tags and
    // reminders are compared in order.
    auto scalars = [](const TaskRecord& t) {
        return std::tie(t.sId, t.sRepeatNo, t.sTitle, t.sNotes, t.sContext, t.sProject,
                        t.sAttribute, t.sForwordedBy, t.bAllDay, t.nPriority, t.tStartAt, t.tEndAt,
                        t.tCompleted, t.tTrashed, t.tArchived, t.tDeleted, t.tCreated, t.tUpdated,
                        t.tHidden, t.vTags);
    };
    return scalars(a) == scalars(b) && RepeatOf(a) == RepeatOf(b) &&
           AssignmentOf(a) == AssignmentOf(b) && RemindersOf(a) == RemindersOf(b);
}

}  // namespace wexo
