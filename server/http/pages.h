/*
 * Declares the functions that build the site's HTML pages as strings, with Escape for inserted
 * text, and RegisterForm, the values a sign-up page is filled with when it is shown again.
 */
#pragma once

#include <string>
#include <string_view>

namespace wexo::server::pages {

std::string Escape(std::string_view text);

struct RegisterForm {
    std::string sUsername;
    std::string sEmail;
    std::string sError;  // shown above the form when not empty
    std::string sCsrfToken;
};

std::string Register(const RegisterForm& form);
std::string RegisterDone(const std::string& username);
std::string RegistrationClosed(const std::string& adminContact);
std::string ForgotPassword(const std::string& adminContact);
std::string Home();
std::string NotFound();
std::string TooLarge();
const std::string& StyleSheet();

}  // namespace wexo::server::pages
