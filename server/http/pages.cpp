/*
 * Builds the web site's HTML pages as strings. Each page function composes a body and wraps it in
 * Layout, which adds the document head, the stylesheet link and a heading made from the escaped
 * title. Text from users or settings goes through Escape, and the fixed markup does not. The
 * sign-up form's field limits come from the account-rule constants, not from literals.
 */
#include "pages.h"

#include "server/account_rules.h"

namespace wexo::server::pages {

namespace {

// body is inserted unescaped, so callers pass markup in which any outside text is already escaped.
std::string Layout(std::string_view title, std::string_view body) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>";
    html += Escape(title);
    html +=
        " – Wexo</title>\n<link rel=\"stylesheet\" href=\"/site.css\">\n</head>\n<body>\n"
        "<main>\n<h1>";
    html += Escape(title);
    html += "</h1>\n";
    html += body;
    html += "\n</main>\n</body>\n</html>\n";
    return html;
}

// An empty contact leaves out the parentheses, giving just "the administrator of this server".
std::string AdminLine(const std::string& adminContact) {
    if (adminContact.empty()) return "the administrator of this server";
    return "the administrator of this server (" + Escape(adminContact) + ")";
}

}  // namespace

// Replaces the five characters that can end text or a quoted attribute in either quote style, so
// a"b becomes a&quot;b and can sit inside value="..." without closing it.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Redisplays a failed submission: the error and the typed user name and e-mail come back escaped,
// while neither password field has a value attribute, so a password is never written into the
// page.
std::string Register(const RegisterForm& form) {
    std::string body;
    if (!form.sError.empty())
        body += "<p class=\"error\" id=\"error\" role=\"alert\">" + Escape(form.sError) + "</p>\n";
    // The hidden csrf field sends the form's token back with the post.
    body +=
        "<p>One account keeps your tasks in step on all your computers.</p>\n"
        "<form method=\"post\" action=\"/register\" id=\"register\">\n"
        "<input type=\"hidden\" name=\"csrf\" value=\"" +
        Escape(form.sCsrfToken) +
        "\">\n"
        "<label for=\"username\">User name</label>\n"
        "<input id=\"username\" name=\"username\" required maxlength=\"" +
        std::to_string(kMaxUserNameLength) +
        "\" pattern=\"[0-9A-Za-z_]+\" autocomplete=\"username\" value=\"" + Escape(form.sUsername) +
        "\">\n"
        "<small>Letters, digits and _ only, at most " +
        std::to_string(kMaxUserNameLength) +
        ".</small>\n"
        "<label for=\"email\">E-mail address</label>\n"
        "<input id=\"email\" name=\"email\" type=\"email\" required maxlength=\"" +
        std::to_string(kMaxEmailLength) + "\" autocomplete=\"email\" value=\"" +
        Escape(form.sEmail) +
        "\">\n"
        "<small>You can log in with it too.</small>\n"
        "<label for=\"password\">Password</label>\n"
        "<input id=\"password\" name=\"password\" type=\"password\" required minlength=\"" +
        std::to_string(kMinPasswordLength) +
        "\" autocomplete=\"new-password\">\n"
        "<small>At least " +
        std::to_string(kMinPasswordLength) +
        " characters.</small>\n"
        "<label for=\"password_again\">Password again</label>\n"
        "<input id=\"password_again\" name=\"password_again\" type=\"password\" required "
        "autocomplete=\"new-password\">\n"
        "<button type=\"submit\" id=\"create\">Create account</button>\n"
        "</form>\n"
        "<p><a href=\"/forget_password\">Forgot your password?</a></p>";
    return Layout("Create a Wexo account", body);
}

// The user name is escaped like all other outside text placed in a page.
std::string RegisterDone(const std::string& username) {
    return Layout("Your account is ready",
                  "<p id=\"done\">The account <strong>" + Escape(username) +
                      "</strong> is ready. In Wexo, log in with this user name or your e-mail "
                      "address and your password.</p>");
}

// AdminLine escapes the contact, so settings text cannot add markup either.
std::string RegistrationClosed(const std::string& adminContact) {
    return Layout("Create a Wexo account",
                  "<p id=\"closed\">This server makes no accounts on the web. Ask " +
                      AdminLine(adminContact) + " for one.</p>");
}

std::string ForgotPassword(const std::string& adminContact) {
    return Layout(
        "Forgot your password?",
        "<p id=\"reset\">Passwords on this server are reset by its administrator. Ask " +
            AdminLine(adminContact) +
            " for a new one, giving your user name or e-mail address.</p>\n"
            "<p>The administrator runs, on the server:</p>\n"
            "<pre>wexo-server passwd YOUR_USER_NAME</pre>\n"
            "<p>and types the new password when asked. Nobody, the administrator included, can "
            "read your old password: only a salted hash of it is kept.</p>\n"
            "<p>Then log in to Wexo again with the new password.</p>");
}

std::string Home() {
    return Layout("Wexo sync service",
                  "<p>This server keeps Wexo's tasks in step between computers.</p>\n"
                  "<ul>\n<li><a href=\"/register\">Create an account</a></li>\n"
                  "<li><a href=\"/forget_password\">Forgot your password?</a></li>\n</ul>");
}

std::string TooLarge() {
    return Layout("Too much", "<p>The form sent more than this server accepts.</p>");
}

std::string NotFound() {
    return Layout("Not found", "<p>There is no such page here.</p>");
}

// A function-local static, built once on the first call even when threads make that call at once;
// the same string is returned by reference every time.
const std::string& StyleSheet() {
    static const std::string css =
        "body{font-family:system-ui,sans-serif;background:#f8f8f8;color:#5f5e5c;margin:0}\n"
        "main{max-width:30rem;margin:3rem auto;padding:0 1rem}\n"
        "h1{font-size:1.5rem;color:#333}\n"
        "label{display:block;margin-top:1rem;font-weight:600}\n"
        "input{width:100%;box-sizing:border-box;padding:.5rem;font-size:1rem;border:1px solid #bbb;"
        "border-radius:3px}\n"
        "small{color:#808080}\n"
        "button{margin-top:1.5rem;padding:.6rem 1.5rem;font-size:1rem;background:#5ab2e4;"
        "color:#fff;border:0;border-radius:3px;cursor:pointer}\n"
        ".error{background:#fde8e8;border:1px solid #e4a0a0;color:#8a1f1f;padding:.75rem}\n"
        "a{color:#3a86c4}\npre{background:#fff;padding:.75rem;border:1px solid #ddd}\n";
    return css;
}

}  // namespace wexo::server::pages
