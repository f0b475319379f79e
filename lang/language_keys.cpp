/*
 * Defines each key's text pointer, at first aimed at its own name, and a table that pairs each
 * name with its pointer in language_keys.def order.
 */
#include "lang/language_table.h"

namespace wexo {

#define WEXO_LANGUAGE_KEY(key) const char* key = #key;
#include "lang/language_keys.def"
#undef WEXO_LANGUAGE_KEY

const char* lpWxStartTimeText = "lpWxStartTime";
const char* lpWxDeadlineText = "lpWxDeadline";

namespace {

constexpr LanguageKey kKeys[] = {
#define WEXO_LANGUAGE_KEY(key) {#key, &key},
#include "lang/language_keys.def"
#undef WEXO_LANGUAGE_KEY
};

}  // namespace

std::span<const LanguageKey> LanguageKeys() {
    return kKeys;
}

}  // namespace wexo
