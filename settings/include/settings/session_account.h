#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "settings/secret_store.h"

// The account of the session (UTF-8): the name of the current or last
// account and the password typed or loaded in this session. The password is
// kept nowhere but here and in the secret store. When the sync worker runs,
// go through the functions below, which take a lock; the globals are for
// the user interface thread while no worker runs.
extern std::string g_strLastUser;
extern std::string g_strPassword;
// 1 when this session logged in with the stored password.
extern std::atomic<int> g_bAutoLogin;

void SetSessionAccount(std::string_view account);
void SetSessionPassword(std::string_view password);
std::string GetSessionAccount();

// The session password. With an account set and auto-login on, but no
// password stored for the account, the re-login prompt runs first so the
// user can type it again. The store is only asked whether a password is
// there (a locked keyring is not unlocked for it). When the store cannot be
// asked, nothing is prompted and status (if given) says why.
std::string GetSessionPassword(wexo::SecretStatus* status = nullptr);

// The re-login prompt of the program (the login dialog in its re-login
// mode); called on the thread that asks for the password. None by default.
void SetReloginPrompt(std::function<void()> prompt);
