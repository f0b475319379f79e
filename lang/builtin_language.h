#pragma once

#include <cstddef>

namespace wexo {

// res/lang/lang.ini, followed by one zero byte that kBuiltinLanguageSize
// does not count.
extern const unsigned char kBuiltinLanguageBytes[];
extern const std::size_t kBuiltinLanguageSize;

// The same file as compiled at build time: each section's texts in UTF-8,
// ordered by the bytes of their keys.
struct BuiltinText {
    const char* key;
    const char* text;
};

struct BuiltinSection {
    const char* name;
    const BuiltinText* texts;
    std::size_t count;
};

extern const BuiltinSection kBuiltinSections[];
extern const std::size_t kBuiltinSectionCount;

}  // namespace wexo
