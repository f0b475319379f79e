#pragma once

#include <cstddef>

namespace wexo {

// res/lang/lang.ini, followed by one zero byte that kBuiltinLanguageSize
// does not count.
extern const unsigned char kBuiltinLanguageBytes[];
extern const std::size_t kBuiltinLanguageSize;

}  // namespace wexo
