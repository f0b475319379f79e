#pragma once

#include <string>

namespace wexo {

// libsecret (with GLib and D-Bus under it) is opened on first use, so that
// a program that never stores a password does not load it at start. False,
// with the loader's reason, when it cannot be opened; the libsecret and
// GLib functions must not be called then.
bool LibsecretLoaded(std::string& why);

}  // namespace wexo
