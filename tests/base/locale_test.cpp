/*
 * Checks how the user's locale name is read from the environment and how a locale name maps to a
 * legacy code page. Chinese locales map to GBK or BIG5 by region or script, and everything else
 * maps to CP1252.
 */
#include <gtest/gtest.h>

#include "base/locale.h"
#include "testsupport/temp_dir.h"

using namespace wexo;
using wexo::test::ScopedEnv;

TEST(Locale, shouldTakeTheFirstSetVariableInPriorityOrder) {
    ScopedEnv language("LANGUAGE", "zh_TW:en");
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    // LANGUAGE outranks LC_ALL, and only the first colon-separated entry of it is used. With
    // LANGUAGE unset, LC_ALL's value is used whole. With all four variables unset, the name is
    // "C".
    EXPECT_EQ(UserLocaleName(), "zh_TW");
    {
        ScopedEnv noLanguage("LANGUAGE", std::nullopt);
        EXPECT_EQ(UserLocaleName(), "en_US.UTF-8");
    }
    ScopedEnv noLanguage("LANGUAGE", std::nullopt);
    ScopedEnv noAll("LC_ALL", std::nullopt);
    ScopedEnv messages("LC_MESSAGES", std::nullopt);
    ScopedEnv lang("LANG", std::nullopt);
    EXPECT_EQ(UserLocaleName(), "C");
}

TEST(Locale, shouldPickTheLegacyCodePageOfTheLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "GBK"}, {"zh_SG", "GBK"},  {"zh-Hans-CN", "GBK"}, {"zh", "GBK"},
        {"zh_TW.Big5", "BIG5"}, {"zh_HK", "BIG5"}, {"zh-Hant", "BIG5"},   {"en_US.UTF-8", "CP1252"},
        {"C", "CP1252"},        {"zu_ZA", "CP1252"},
    };
    // Unknown languages such as "zu_ZA", and the bare "C" locale, fall back to CP1252.
    for (const auto& [locale, codePage] : cases) EXPECT_STREQ(LegacyCodePageForLocale(locale), codePage) << locale;
}
