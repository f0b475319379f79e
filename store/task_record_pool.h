#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "store/records.h"

// The store's task records, allocated together in blocks rather than one
// by one: a load of 100,000 tasks makes a few dozen allocations instead of
// 100,000, and the records lie side by side. A record keeps its address
// until it is deleted; a deleted record's place is reused. Used under the
// store's lock only.
class TaskRecordPool {
public:
    TaskRecordPool() = default;
    TaskRecordPool(const TaskRecordPool&) = delete;
    TaskRecordPool& operator=(const TaskRecordPool&) = delete;

    template <typename... Args>
    TaskRecord* New(Args&&... args) {
        Slot* slot = Take();
        try {
            return ::new (static_cast<void*>(slot->bytes)) TaskRecord(std::forward<Args>(args)...);
        } catch (...) {
            Give(slot);
            throw;
        }
    }

    void Delete(TaskRecord* task) {
        task->~TaskRecord();
        Give(reinterpret_cast<Slot*>(task));
        // The last record gone (a wipe, a reload): the blocks go too.
        if (m_nLive == 0) Release();
    }

    std::size_t Live() const { return m_nLive; }

private:
    union Slot {
        Slot* next;
        alignas(TaskRecord) unsigned char bytes[sizeof(TaskRecord)];
    };

    Slot* Take() {
        if (m_free) {
            Slot* slot = m_free;
            m_free = slot->next;
            ++m_nLive;
            return slot;
        }
        if (m_nUsedInLast == m_nLastSize) {
            // Blocks grow from 64 to 4,096 records: a small store stays
            // small, a large one makes few blocks.
            m_nLastSize = m_blocks.empty() ? 64 : std::min<std::size_t>(m_nLastSize * 2, 4096);
            m_blocks.push_back(std::make_unique_for_overwrite<Slot[]>(m_nLastSize));
            m_nUsedInLast = 0;
        }
        ++m_nLive;
        return &m_blocks.back()[m_nUsedInLast++];
    }

    void Give(Slot* slot) {
        slot->next = m_free;
        m_free = slot;
        --m_nLive;
    }

    void Release() {
        m_blocks.clear();
        m_free = nullptr;
        m_nUsedInLast = m_nLastSize = 0;
    }

    std::vector<std::unique_ptr<Slot[]>> m_blocks;
    Slot* m_free = nullptr;
    std::size_t m_nUsedInLast = 0;
    std::size_t m_nLastSize = 0;
    std::size_t m_nLive = 0;
};
