#pragma once

#include <optional>
#include <string>

namespace wexo::server {

// A new password: asked twice on the terminal without echo, or, when standard
// input is not a terminal, its first line. Never from the command line, where
// other users could see it. nullopt (with a message on stderr) on failure.
std::optional<std::string> ReadNewPassword();

}  // namespace wexo::server
