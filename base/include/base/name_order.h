#pragma once

#include <string_view>

namespace wexo {

// The name order of projects, contexts, tags and contacts: true when a sorts
// before b.
bool NameLess(std::string_view a, std::string_view b);

}  // namespace wexo
