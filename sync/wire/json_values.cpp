/*
 * Helpers that turn JSON values into record fields and back: parsing and writing whole bodies,
 * member lookups that fall back to the format's defaults, and the truth rule for flags. FindMember
 * is the one lookup the other readers share. It gives null for a non-object or a missing member,
 * and each reader maps that null to its own empty value. ReadTime hands whatever it finds to
 * ParseWireTime, which turns anything unreadable into 0.
 */
#include "wire/json_values.h"

#include <exception>
#include <limits>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "base/encoding.h"
#include "wire/wire_time.h"

namespace wexo {

WireNames NamesOf(WireForm form) {
    // The two forms differ only in these three names; the request form spells the forwarding
    // member "forworded_by".
    if (form == WireForm::Request) return {"forworded_by", "send", "position"};
    return {"forwarded_by", "sent", "pos"};
}

Json::Value TextToJson(const std::string& utf8) {
    return utf8.empty() ? Json::Value() : Json::Value(utf8);
}

bool ParseJson(std::string_view body, Json::Value& out) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // The unique_ptr owns the reader that newCharReader allocates, so it is freed on every return
    // path, the throwing one included.
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Parsing into a local and moving only on success leaves `out` untouched when the text is
    // rejected.
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(body.data(), body.data() + body.size(), &value, &errors)) return false;
    } catch (const std::exception&) {
        // The reader throws when the nesting exceeds its stack limit.
        return false;
    }
    out = std::move(value);
    return true;
}

std::string WriteBody(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

const Json::Value* FindMember(const Json::Value& object, const char* name) {
    if (!object.isObject()) return nullptr;
    // The object check above is needed because find is only called on an object; find takes a
    // begin/end pair, hence the length count.
    return object.find(name, name + std::char_traits<char>::length(name));
}

std::string ReadText(const Json::Value& object, const char* name) {
    const Json::Value* v = FindMember(object, name);
    return v && v->isString() ? v->asString() : std::string();
}

std::int32_t ReadInt(const Json::Value& object, const char* name) {
    const Json::Value* v = FindMember(object, name);
    // isInt rejects numbers outside 32 bits, so 3000000000 reads as 0.
    return v && v->isInt() ? v->asInt() : 0;
}

UnixTime ReadTime(const Json::Value& object, const char* name) {
    const Json::Value* v = FindMember(object, name);
    return v ? ParseWireTime(*v) : 0;
}

bool JsonTruth(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return false;
        case Json::booleanValue:
            return value.asBool();
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            // asBool on a number is true when it is not zero: 0.0 gives false, 0.5 gives true.
            return value.asBool();
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            // getString exposes the raw bounds, so an empty text tests false without building a
            // std::string.
            return value.getString(&begin, &end) && begin != end;
        }
        case Json::arrayValue:
        case Json::objectValue:
            return !value.empty();
    }
    return false;
}

bool ReadFlag(const Json::Value& object, const char* name) {
    const Json::Value* v = FindMember(object, name);
    return v && JsonTruth(*v);
}

std::string CleanText(std::string text) {
    if (IsValidUtf8(text)) return text;
    // The validity check spares valid text the conversion; only invalid text takes the UTF-16
    // round trip that replaces bad sequences.
    return Utf16ToUtf8(Utf8ToUtf16(text));
}

std::string ReadCleanText(const Json::Value& object, const char* name) {
    return CleanText(ReadText(object, name));
}

}  // namespace wexo
