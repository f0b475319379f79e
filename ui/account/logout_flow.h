#pragma once

#include <functional>

class QWidget;

namespace wexo {
class Session;
}

// The logout of the main window, whole: the question, the sync before it
// with its progress and the question after a failed sync, then the wipe (a
// copy of changes not sent yet kept first, and said where). The sync worker
// is stopped before the wipe, so that no pull fills the emptied store again;
// when the wipe cannot be done it is started again. startSync is the main
// window's manual sync. True when the account was logged out: the main
// window then ends for a new login.
bool RunLogout(QWidget* parent, wexo::Session& session, const std::function<void()>& startSync);
