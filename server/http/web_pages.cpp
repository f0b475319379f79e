/*
 * Registers the browser pages: home, stylesheet, the forgotten-password page and the sign-up form
 * with its POST handler. A sign-up post must pass a double-submit token check, where the cookie
 * FormToken sets must equal the form's hidden field. It must also pass Sec-Fetch-Site and Origin
 * checks, after the route's guard and its 16 KiB body limit. Only then are the fields handed to
 * the account service's Register with the client's address, and the result or error is rendered on
 * the form page. The handlers capture ctx by reference, so it must outlive the routes.
 */
#include <string>

#include "base/base64.h"
#include "base/random.h"
#include "pages.h"
#include "requests.h"
#include "routes.h"

namespace wexo::server {

namespace {

constexpr const char* kCsrfCookie = "wexo_csrf";
// A filled-in sign-up form is a few hundred bytes; anyone may send one, so
// none may make the server hold much.
constexpr std::size_t kMaxFormBytes = 16 * 1024;

// The policy lets pages load nothing but this site's stylesheet and post forms only to this site.
// It also forbids framing.
void SendPage(HttpResponse& res, int status, const std::string& html) {
    res.nStatus = status;
    res.SetHeader("Cache-Control", "no-store");
    res.SetHeader("Content-Security-Policy",
                  "default-src 'none'; style-src 'self'; form-action 'self'; "
                  "frame-ancestors 'none'; base-uri 'none'");
    res.SetHeader("X-Frame-Options", "DENY");
    res.SetHeader("X-Content-Type-Options", "nosniff");
    // Not "no-referrer": with it a browser sends "Origin: null" with the
    // form, which cannot be told from a forged one.
    res.SetHeader("Referrer-Policy", "same-origin");
    res.SetContent(html, "text/html; charset=utf-8");
}

// 44 bytes is the Base64 length of the 32 random bytes FormToken makes: 11 groups of 4 characters,
// ending in one '='. The alphabet is the URL-safe one FormToken produces.
bool IsToken(const std::string& token) {
    if (token.size() != 44) return false;
    for (char c : token) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '=';
        if (!ok) return false;
    }
    return true;
}

// A form token kept in a cookie that only this site's pages can send back
// (SameSite=Strict) and repeated in the form: a page of another site can
// make a browser post the form, but cannot read or set the cookie, so the
// two never match. Nothing is kept on the server, so any process behind a
// load balancer can check it.
std::string FormToken(const HttpRequest& req, HttpResponse& res) {
    std::string token = CookieValue(req, kCsrfCookie);
    // A valid token already in the cookie is reused, so the form stays valid across reloads.
    // Otherwise a new one is drawn.
    if (!IsToken(token)) {
        unsigned char bytes[32];
        RandomBytes(bytes, sizeof bytes);
        token = Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
        // Switches to the URL-safe alphabet so the token passes IsToken and needs no escaping in
        // the cookie or the form.
        for (char& c : token) {
            if (c == '+') c = '-';
            if (c == '/') c = '_';
        }
    }
    // The cookie is set again on every answer, which restarts its two-hour Max-Age. Path=/register
    // keeps it to the form's path.
    res.SetHeader("Set-Cookie",
                  std::string(kCsrfCookie) + "=" + token +
                      "; Path=/register; Max-Age=7200; Secure; HttpOnly; SameSite=Strict");
    return token;
}

bool FromThisSite(const HttpRequest& req, const HttpOptions& options) {
    if (req.HasHeader("Sec-Fetch-Site")) {
        std::string site = req.Header("Sec-Fetch-Site");
        if (site != "same-origin" && site != "none") return false;
    }
    if (req.HasHeader("Origin")) {
        std::string origin = req.Header("Origin");
        std::string host = req.Header("Host");
        std::string site = PublicOrigin(options);
        if (origin != "https://" + host && (site.empty() || origin != site)) return false;
    }
    return true;
}

}  // namespace

void AddWebPages(Routes& routes, RouteContext& ctx) {
    routes.Get("/", [](HttpRequest&, HttpResponse& res) { SendPage(res, 200, pages::Home()); });

    // The stylesheet may be cached for an hour, unlike the pages, which are sent with no-store.
    routes.Get("/site.css", [](HttpRequest&, HttpResponse& res) {
        res.SetHeader("Cache-Control", "max-age=3600");
        res.SetHeader("X-Content-Type-Options", "nosniff");
        res.SetContent(pages::StyleSheet(), "text/css; charset=utf-8");
    });

    routes.Get("/forget_password", [&ctx](HttpRequest&, HttpResponse& res) {
        SendPage(res, 200, pages::ForgotPassword(ctx.options.sAdminContact));
    });

    routes.Get("/register", [&ctx](HttpRequest& req, HttpResponse& res) {
        if (!ctx.bRegistration) {
            SendPage(res, 200, pages::RegistrationClosed(ctx.options.sAdminContact));
            return;
        }
        pages::RegisterForm form;
        form.sCsrfToken = FormToken(req, res);
        SendPage(res, 200, pages::Register(form));
    });

    routes.Post(
        "/register",
        [&ctx](HttpRequest&, HttpResponse& res) {
            // The guard runs before the body is read, so a post to a closed registration never has
            // its body read.
            if (ctx.bRegistration) return true;
            SendPage(res, 403, pages::RegistrationClosed(ctx.options.sAdminContact));
            return false;
        },
        [&ctx](HttpRequest& req, HttpResponse& res) {
            auto fields = ParseForm(req.sBody);
            pages::RegisterForm form;
            form.sUsername = fields["username"];
            form.sEmail = fields["email"];
            std::string cookie = CookieValue(req, kCsrfCookie);
            std::string posted = fields["csrf"];
            // Checks are made in order and the first failure is named in the log. A missing csrf
            // field is an empty string, which fails SameSecret on its length.
            const char* refusal = !IsToken(cookie) ? "no form cookie"
                                  : !SameSecret(cookie, posted)
                                      ? "the form's token differs from its cookie"
                                  : !FromThisSite(req, ctx.options) ? "sent from another site"
                                                                    : nullptr;
            // A token is issued before the decision, so both the refusal page and the error page
            // carry a form that matches the cookie.
            form.sCsrfToken = FormToken(req, res);
            if (refusal) {
                ctx.log.Warning(std::string("sign-up form refused: ") + refusal +
                                " (Origin: " + req.Header("Origin") +
                                ", Sec-Fetch-Site: " + req.Header("Sec-Fetch-Site") + ")");
                // A refused post is not echoed back: the form is shown empty.
                form.sUsername.clear();
                form.sEmail.clear();
                form.sError =
                    "This form has expired or was sent from another site. Please fill it in "
                    "again.";
                SendPage(res, 403, pages::Register(form));
                return;
            }
            // The password fields go only to the service. The form never holds them, so no page
            // repeats a password.
            SignUp request{fields["username"], fields["email"], fields["password"],
                           fields["password_again"]};
            auto account = ctx.services.accounts.Register(request, ClientAddress(req, ctx.options));
            if (account) {
                ctx.log.Info("account created: " + account->sUsername);
                SendPage(res, 200, pages::RegisterDone(account->sUsername));
                return;
            }
            const Error& e = account.error();
            int status = StatusFor(e.code);
            // A 500 shows a generic message, and the detail goes only to the log. Other errors
            // show the service's message.
            if (status == 500) {
                ctx.log.Error("creating an account failed: " + e.message);
                form.sError =
                    "The account could not be created because of a fault on the server. "
                    "Please try again later.";
            } else {
                form.sError = e.message;
            }
            // Retry-After is never below 1 second.
            if (e.code == ErrorCode::kTooManyAttempts)
                res.SetHeader("Retry-After",
                              std::to_string(e.nRetryAfterSeconds > 0 ? e.nRetryAfterSeconds : 1));
            SendPage(res, status, pages::Register(form));
        },
        true, kMaxFormBytes);
}

}  // namespace wexo::server
