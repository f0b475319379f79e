/*
 * Tests the quick-add parsing switch kept in the settings registry under kLocalKey. It reads as on
 * when nothing is stored, and as off after SaveQuickAddParsing(false) stores the text "0". A
 * binary value of a single zero byte still reads as on, and so does a switch whose product key was
 * deleted.
 */
#include <gtest/gtest.h>

#include "settings/quick_add_setting.h"
#include "settings/stored_account.h"
#include "settings/user_setting.h"
#include "settings_fixture.h"

using namespace wexo;
using wexo::test::SettingsTest;

TEST_F(SettingsTest, shouldReadQuickAddLinesUnlessSwitchedOff) {
    EXPECT_TRUE(LoadQuickAddParsing()) << "on by default";

    ASSERT_TRUE(SaveQuickAddParsing(false));
    EXPECT_FALSE(LoadQuickAddParsing());
    auto stored = Registry().ReadValue(kLocalKey, kQuickAddParsingValue);
    ASSERT_TRUE(stored);
    // The stored form is a value whose data is the text "0", which is what the binary case below
    // is contrasted with.
    EXPECT_EQ(stored->data, "0");

    ASSERT_TRUE(SaveQuickAddParsing(true));
    EXPECT_TRUE(LoadQuickAddParsing());

    // A value another version wrote in another form does not switch it off.
    ASSERT_EQ(Registry().WriteValue(kLocalKey, kQuickAddParsingValue,
                                    {RegistryType::Binary, std::string(1, '\0')}),
              WX_OK);
    EXPECT_TRUE(LoadQuickAddParsing());
}

TEST_F(SettingsTest, shouldComeBackOnAfterALogoutRemovedTheProductKey) {
    ASSERT_TRUE(SaveQuickAddParsing(false));
    // Deleting the product key removes the stored "0", so the default of on returns.
    ASSERT_EQ(DeleteProductKey(), WX_OK);
    EXPECT_TRUE(LoadQuickAddParsing());
}
