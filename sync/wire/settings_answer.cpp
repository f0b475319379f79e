/*
 * Reads the user's settings out of a server answer into UserInfo and writes them back as a JSON
 * object, both over the same eight keys, so a read followed by a write keeps the same key set.
 */
#include "wire/settings_answer.h"

#include "wire/json_values.h"

namespace wexo {

UserInfo ReadUserSettings(const Json::Value& answer) {
    UserInfo info;
    info.sId = ReadText(answer, "id");
    info.sAccount = ReadText(answer, "account");
    info.sUsername = ReadText(answer, "username");
    info.sNickname = ReadText(answer, "nickname");
    // Gender is kept only as 0 or 1, taken from ReadFlag's truth value.
    info.nGender = ReadFlag(answer, "gender") ? 1 : 0;
    info.sLanguage = ReadText(answer, "language");
    info.sUserTimezone = ReadText(answer, "user_timezone");
    info.sWeekStart = ReadText(answer, "week_start");
    return info;
}

Json::Value UserSettingsToValue(const UserInfo& info) {
    Json::Value v(Json::objectValue);
    v["id"] = TextToJson(info.sId);
    v["account"] = TextToJson(info.sAccount);
    v["username"] = TextToJson(info.sUsername);
    v["nickname"] = TextToJson(info.sNickname);
    v["gender"] = info.nGender ? 1 : 0;
    v["language"] = TextToJson(info.sLanguage);
    v["user_timezone"] = TextToJson(info.sUserTimezone);
    v["week_start"] = TextToJson(info.sWeekStart);
    return v;
}

}  // namespace wexo
