#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wexo {

// The name order of projects, contexts, tags and contacts: true when a sorts
// before b. An empty name comes first; names holding a Chinese character come
// after all others and are compared by the pinyin initials of their
// characters; the rest compare case-insensitively.
bool NameLess(std::string_view a, std::string_view b);

// The comparison key of one name in that order. Building it converts the
// name once; comparing two keys is a plain byte comparison, so a sort builds
// one key per name instead of two per comparison.
class NameSortKey {
public:
    NameSortKey() = default;
    explicit NameSortKey(std::string_view name);

    bool HasChinese() const { return m_bChinese; }
    // The lower-cased key bytes: ASCII as is, one pinyin initial per Chinese
    // character.
    const std::string& Key() const { return m_sKey; }

    friend bool operator<(const NameSortKey& a, const NameSortKey& b) {
        if (a.m_bChinese != b.m_bChinese) return b.m_bChinese;
        return a.m_sKey < b.m_sKey;
    }

private:
    std::string m_sKey;
    bool m_bChinese = false;
};

// Sorts items by NameLess of nameOf(item), building each key once. Ties keep
// no particular order.
template <typename Item, typename NameOf>
void SortByName(std::vector<Item>& items, NameOf nameOf) {
    std::vector<std::pair<NameSortKey, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(NameSortKey(std::string_view(nameOf(items[i]))), i);
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const auto& entry : keys) sorted.push_back(std::move(items[entry.second]));
    items = std::move(sorted);
}

}  // namespace wexo
