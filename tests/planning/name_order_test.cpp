#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/name_order.h"

using namespace wexo;

namespace {

struct NamePair {
    const char* a;
    const char* b;
    bool aFirst;
    bool bFirst;
};

std::ostream& operator<<(std::ostream& os, const NamePair& p) {
    return os << p.a << " / " << p.b;
}

class NameOrder : public testing::TestWithParam<NamePair> {};

TEST_P(NameOrder, shouldOrderBothWaysAndAgreeWithTheSortKey) {
    const NamePair& p = GetParam();
    EXPECT_EQ(NameLess(p.a, p.b), p.aFirst);
    EXPECT_EQ(NameLess(p.b, p.a), p.bFirst);
    EXPECT_EQ(NameSortKey(p.a) < NameSortKey(p.b), p.aFirst);
    EXPECT_EQ(NameSortKey(p.b) < NameSortKey(p.a), p.bFirst);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    MixedNames, NameOrder,
    testing::Values(
        NamePair{"apple", "Banana", true, false},              // case-insensitive
        NamePair{"b", "B", false, false},                      // equal apart from case
        NamePair{"", "a", true, false},                        // empty first
        NamePair{"", "", false, false},                        // a strict order even for two empty names
        NamePair{"zebra", "\xE9\x98\xBF", true, false},        // 阿: Chinese after every other name
        NamePair{"Zoo", "a\xE5\xBC\xA0", true, false},         // a张: one Chinese character is enough
        NamePair{"\xE9\x98\xBF\xE5\xA7\xA8", "\xE5\x8C\x97\xE4\xBA\xAC", true, false},  // 阿姨 (A) / 北京 (B)
        NamePair{"\xE6\x9D\x8E\xE5\x9B\x9B", "\xE5\xBC\xA0\xE4\xB8\x89", true, false},  // 李四 (L) / 张三 (Z)
        NamePair{"\xE6\x9D\x8E" "a", "\xE6\x9D\x8E" "B", true, false},  // 李a / 李B: the rest case-insensitive
        NamePair{"\xE9\x98\xBF", "a", false, true},                      // 阿 keys as "A", yet sorts after "a"
        NamePair{"x\xE6\x9D\x8E", "X\xE6\x9D\x8E", false, false},        // x李 / X李: equal keys
        // A GB2312 character outside the pinyin table (ぁ) repeats the
        // previous initial: 李ぁ keys as "LL", after 李a.
        NamePair{"\xE6\x9D\x8E" "a", "\xE6\x9D\x8E\xE3\x81\x81", true, false},
        // A character GBK lacks reads as "?" and is no Chinese character.
        NamePair{"\xF0\x9F\x98\x80", "a", true, false},
        NamePair{"\xF0\x9F\x98\x80", "\xE9\x98\xBF", true, false}));
// clang-format on

TEST(NameSortKey, shouldGiveEachChineseCharacterItsPinyinInitial) {
    // 张三, 李四, 阿里, My 北京2
    EXPECT_EQ(NameSortKey("\xE5\xBC\xA0\xE4\xB8\x89").Key(), "zs");
    EXPECT_EQ(NameSortKey("\xE6\x9D\x8E\xE5\x9B\x9B").Key(), "ls");
    EXPECT_EQ(NameSortKey("\xE9\x98\xBF\xE9\x87\x8C").Key(), "al");
    EXPECT_EQ(NameSortKey("My \xE5\x8C\x97\xE4\xBA\xAC"
                          "2")
                  .Key(),
              "my bj2");
    EXPECT_TRUE(NameSortKey("\xE5\x8C\x97").HasChinese());
    EXPECT_FALSE(NameSortKey("Beijing").HasChinese());
}

TEST(SortByName, shouldPutLatinNamesFirstThenChineseByPinyin) {
    std::vector<std::string> names = {
        "\xE5\xBC\xA0\xE4\xB8\x89", "bob",  "Alice", "\xE6\x9D\x8E\xE5\x9B\x9B", "",
        "\xE9\x98\xBF\xE9\x87\x8C", "carol"};
    SortByName(names, [](const std::string& s) -> const std::string& { return s; });
    const std::vector<std::string> expected = {"",
                                               "Alice",
                                               "bob",
                                               "carol",
                                               "\xE9\x98\xBF\xE9\x87\x8C",
                                               "\xE6\x9D\x8E\xE5\x9B\x9B",
                                               "\xE5\xBC\xA0\xE4\xB8\x89"};
    EXPECT_EQ(names, expected);
}

TEST(SortByName, shouldGiveTheSameOrderAsSortingWithNameLess) {
    const std::vector<std::string> parts = {
        "a", "B", "z", "1", "_", "\xE5\xBC\xA0", "\xE6\x9D\x8E", "\xE9\x98\xBF", " ", "\xC3\xA9"};
    std::mt19937 random(7);
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        const int length = static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k) name += parts[random() % parts.size()];
        names.push_back(name);
    }
    std::vector<std::string> byKey = names;
    SortByName(byKey, [](const std::string& s) -> const std::string& { return s; });
    for (size_t i = 1; i < byKey.size(); ++i)
        ASSERT_FALSE(NameLess(byKey[i], byKey[i - 1])) << byKey[i - 1] << " before " << byKey[i];
    std::vector<std::string> byLess = names;
    std::sort(byLess.begin(), byLess.end(),
              [](const std::string& a, const std::string& b) { return NameLess(a, b); });
    std::sort(byKey.begin(), byKey.end());
    std::sort(byLess.begin(), byLess.end());
    EXPECT_EQ(byKey, byLess);
}

}  // namespace
