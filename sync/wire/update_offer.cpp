#include "wire/update_offer.h"

#include "wire/json_values.h"

namespace wexo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool ValidVersion(std::string_view version) {
    if (version.empty() || version.size() > 64) return false;
    bool partStarted = false;
    for (char c : version) {
        if (IsDigit(c)) {
            partStarted = true;
        } else if (c == '.' && partStarted) {
            partStarted = false;
        } else {
            return false;
        }
    }
    return partStarted;
}

bool ValidUrl(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (char c : url) {
        if (c <= ' ' || c >= 0x7f) return false;
    }
    return true;
}

bool ValidDigest(std::string_view sha256) {
    if (sha256.size() != 64) return false;
    for (char c : sha256) {
        if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

}  // namespace

bool UpdateFieldsValid(std::string_view version, std::string_view url, std::string_view sha256) {
    return ValidVersion(version) && ValidUrl(url) && ValidDigest(sha256);
}

std::string UpdateSignedText(std::string_view version, std::string_view url,
                             std::string_view sha256) {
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
