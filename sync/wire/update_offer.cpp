/*
 * Checks and compares dotted version numbers and builds the text that an update offer's signature
 * covers. ReadUpdateOffer fills an UpdateOffer from a JSON body without checking its fields.
 * UpdateFieldsValid and UpdateSignedText apply the version, URL and digest rules, and
 * UpdateOfferToJson writes the offer back out.
 */
#include "wire/update_offer.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "wire/json_values.h"

namespace wexo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits on dots into unsigned numbers; an empty part, a sign, a non-digit, an overflowing part or
// text over 64 characters gives nullopt. For example "2.10.3" gives {2, 10, 3}, while "2..3" and
// "2.x" fail.
std::optional<std::vector<unsigned long>> VersionParts(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::vector<unsigned long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        unsigned long value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool ValidUrl(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (char c : url) {
        // Only printable ASCII other than space passes; with a signed char, bytes from 0x80 up are
        // negative and fail the first test.
        if (c <= ' ' || c >= 0x7f) return false;
    }
    return true;
}

bool ValidDigest(std::string_view sha256) {
    // Exactly 64 lowercase hex digits are required, and uppercase is refused.
    if (sha256.size() != 64) return false;
    for (char c : sha256) {
        if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

}  // namespace

bool IsVersionNumber(std::string_view text) {
    return VersionParts(text).has_value();
}

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
    const auto pa = VersionParts(a);
    const auto pb = VersionParts(b);
    if (!pa || !pb) return std::nullopt;
    // Missing trailing parts count as zero, so "1.0" equals "1". Parts compare as numbers, so
    // "1.10" is above "1.9" and the result is 1.
    const std::size_t n = std::max(pa->size(), pb->size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned long x = i < pa->size() ? (*pa)[i] : 0;
        const unsigned long y = i < pb->size() ? (*pb)[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool UpdateFieldsValid(std::string_view version, std::string_view url, std::string_view sha256) {
    return IsVersionNumber(version) && ValidUrl(url) && ValidDigest(sha256);
}

std::string UpdateSignedText(std::string_view version, std::string_view url,
                             std::string_view sha256) {
    // Invalid fields give an empty string instead of signed text.
    if (!UpdateFieldsValid(version, url, sha256)) return {};
    std::string text = "wexo-update-1\nversion=";
    text += version;
    text += "\nurl=";
    text += url;
    text += "\nsha256=";
    text += sha256;
    text += '\n';
    return text;
}

bool ReadUpdateOffer(std::string_view body, UpdateOffer& offer) {
    Json::Value answer;
    if (!ParseJson(body, answer) || !answer.isObject()) return false;
    offer.sUrl = ReadText(answer, "update_url");
    offer.sVersion = ReadText(answer, "version");
    offer.sSha256 = ReadText(answer, "sha256");
    offer.sSignature = ReadText(answer, "signature");
    return true;
}

Json::Value UpdateOfferToJson(const UpdateOffer& offer) {
    Json::Value value(Json::objectValue);
    value["update_url"] = offer.sUrl;
    if (offer.sUrl.empty()) return value;
    value["version"] = offer.sVersion;
    value["sha256"] = offer.sSha256;
    value["signature"] = offer.sSignature;
    return value;
}

}  // namespace wexo
