/*
 * Checks the language index that ChooseLanguage returns, from a stored user setting and the four
 * locale variables, through one table of cases. A stored value of 1, 2 or 3 is returned as it is.
 * A stored 0, an out-of-range or negative value, or no record at all falls back to the first
 * locale variable that is set. zh_TW and zh_HK give 3, zh_CN and zh_SG give 2, and any other
 * locale or none gives 0.
 */
#include <gtest/gtest.h>

#include "settings/language_choice.h"
#include "settings/user_setting.h"
#include "settings_fixture.h"

using namespace wexo;
using wexo::test::ScopedEnv;
using wexo::test::SettingsTest;

namespace {

struct LanguageCase {
    const char* name;
    // nullopt skips SaveUserSetting entirely, so the case runs with no settings record.
    std::optional<int> stored;  // nullopt: no settings record
    const char* language;       // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; nullptr: unset
    const char* all;
    const char* messages;
    const char* lang;
    int expected;
};

// Turns a null pointer into nullopt, which the ScopedEnv below takes to mean the variable is unset
// for the case.
std::optional<std::string> Env(const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
}

class ChooseLanguageTest : public SettingsTest,
                           public ::testing::WithParamInterface<LanguageCase> {};

}  // namespace

// All four variables are set or unset in every case, so the environment the tests were started in
// cannot affect the choice.
TEST_P(ChooseLanguageTest, shouldTakeTheStoredLanguageElseTheUsersLocale) {
    const LanguageCase& c = GetParam();
    if (c.stored) {
        UserSetting s;
        s.nLanguage = *c.stored;
        ASSERT_TRUE(SaveUserSetting(s));
    }
    ScopedEnv language("LANGUAGE", Env(c.language));
    ScopedEnv all("LC_ALL", Env(c.all));
    ScopedEnv messages("LC_MESSAGES", Env(c.messages));
    ScopedEnv lang("LANG", Env(c.lang));

    EXPECT_EQ(ChooseLanguage(), c.expected);
}

// "languageFirst" gives 2 because LANGUAGE wins and only its first entry, zh_CN, counts.
// "storedOutOfRange" stores 4, which is ignored, so zh_CN from LANG gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLanguageTest,
    ::testing::Values(
        LanguageCase{"traditionalSystem", 0, nullptr, nullptr, nullptr, "zh_TW.UTF-8", 3},
        LanguageCase{"hongKong", 0, nullptr, "zh_HK.UTF-8", nullptr, nullptr, 3},
        LanguageCase{"simplifiedSystem", 0, nullptr, nullptr, nullptr, "zh_CN.UTF-8", 2},
        LanguageCase{"singapore", 0, nullptr, nullptr, "zh_SG", nullptr, 2},
        LanguageCase{"englishSystem", 0, nullptr, nullptr, nullptr, "en_US.UTF-8", 0},
        LanguageCase{"otherSystem", 0, nullptr, nullptr, nullptr, "de_DE.UTF-8", 0},
        LanguageCase{"nothingSet", 0, nullptr, nullptr, nullptr, nullptr, 0},
        LanguageCase{"noRecord", std::nullopt, nullptr, nullptr, nullptr, "zh_TW", 3},
        LanguageCase{"storedEnglish", 1, nullptr, nullptr, nullptr, "zh_CN.UTF-8", 1},
        LanguageCase{"storedSimplified", 2, nullptr, nullptr, nullptr, "en_US.UTF-8", 2},
        LanguageCase{"storedTraditional", 3, nullptr, nullptr, nullptr, "zh_CN.UTF-8", 3},
        LanguageCase{"storedOutOfRange", 4, nullptr, nullptr, nullptr, "zh_CN.UTF-8", 2},
        LanguageCase{"storedNegative", -1, nullptr, nullptr, nullptr, "zh_TW.UTF-8", 3},
        LanguageCase{"languageFirst", 0, "zh_CN:en_US", "en_US.UTF-8", nullptr, "zh_TW", 2},
        LanguageCase{"lcAllBeforeMessages", 0, nullptr, "en_US.UTF-8", "zh_TW", "zh_TW", 0},
        LanguageCase{"messagesBeforeLang", 0, nullptr, nullptr, "zh_TW.UTF-8", "zh_CN.UTF-8", 3}),
    [](const ::testing::TestParamInfo<LanguageCase>& c) { return std::string(c.param.name); });
