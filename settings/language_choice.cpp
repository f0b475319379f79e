/*
 * Picks the interface language: a stored choice from 1 to 3, otherwise one taken from the user's
 * locale.
 */
#include "settings/language_choice.h"

#include "base/locale.h"
#include "settings/user_setting.h"

int ChooseLanguage() {
    UserSetting setting;
    if (LoadUserSetting(setting) && setting.nLanguage >= 1 && setting.nLanguage <= 3) {
        return setting.nLanguage;
    }
    const std::string locale = wexo::UserLocaleName();
    if (wexo::IsSimplifiedChineseLocale(locale)) return 2;
    if (wexo::IsChineseLocale(locale)) return 3;
    return 0;
}
