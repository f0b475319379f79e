#pragma once

#include "wexo_app.h"

namespace wexo {

// The program's own dialogs behind the hooks of the session loop and the
// main window: the login and re-login, the logout with its sync, the
// settings and about dialogs, the reminder popups, the confirmations and
// messages, and the quick-add reading of a title.
AppDialogs MakeAppDialogs();

}  // namespace wexo
