#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <json/value.h>

#include "base/clock.h"

namespace wexo {

// Which way a body travels. Three member names differ by direction: a task's
// forwarding member ("forworded_by" in a request, "forwarded_by" in an
// answer), a reminder's flag ("send" / "sent") and the position of a project
// or context ("position" / "pos").
enum class WireForm {
    Request,  // client -> service: the bodies of POST /v1/projects, /v1/contexts, /v1/tasks
    Answer,   // service -> client: the entries of the sync answer
};

struct WireNames {
    const char* forwardedBy;
    const char* reminderSent;
    const char* position;
};
WireNames NamesOf(WireForm form);

// The text, or null when it is empty.
Json::Value TextToJson(const std::string& utf8);

// Parses a whole body. Never throws; false when the text is not JSON (or
// nests deeper than the reader allows).
bool ParseJson(std::string_view body, Json::Value& out);

// The indented form every request body is written in: members sorted by
// name, UTF-8 as it is (no \u escapes).
std::string WriteBody(const Json::Value& value);

// Member readers with the defaults of the format. A missing member, null and
// a member of the wrong type give "", 0, false, 0; so does an `object` that
// is not a JSON object. They never throw.
const Json::Value* FindMember(const Json::Value& object, const char* name);
std::string ReadText(const Json::Value& object, const char* name);
std::int32_t ReadInt(const Json::Value& object, const char* name);
UnixTime ReadTime(const Json::Value& object, const char* name);
// The boolean conversion of the format: null false, a number true when not
// zero, a text true when not empty, an array or object true when not empty.
bool ReadFlag(const Json::Value& object, const char* name);
bool JsonTruth(const Json::Value& value);

// Text that passes through UTF-16 and back, so an invalid UTF-8 sequence is
// replaced rather than stored.
std::string CleanText(std::string text);
std::string ReadCleanText(const Json::Value& object, const char* name);

}  // namespace wexo
