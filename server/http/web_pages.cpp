#include <string>

#include "base/base64.h"
#include "base/random.h"
#include "pages.h"
#include "requests.h"
#include "routes.h"

namespace wexo::server {

namespace {

constexpr const char* kCsrfCookie = "wexo_csrf";

void SendPage(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; form-action 'self'; "
                   "frame-ancestors 'none'; base-uri 'none'");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("X-Content-Type-Options", "nosniff");
    // Not "no-referrer": with it a browser sends "Origin: null" with the
    // form, which cannot be told from a forged one.
    res.set_header("Referrer-Policy", "same-origin");
    res.set_content(html, "text/html; charset=utf-8");
}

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
std::string FormToken(const httplib::Request& req, httplib::Response& res) {
    std::string token = CookieValue(req, kCsrfCookie);
    if (!IsToken(token)) {
        unsigned char bytes[32];
        RandomBytes(bytes, sizeof bytes);
        token = Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
        for (char& c : token) {
            if (c == '+') c = '-';
            if (c == '/') c = '_';
        }
    }
    res.set_header("Set-Cookie",
                   std::string(kCsrfCookie) + "=" + token +
                       "; Path=/register; Max-Age=7200; Secure; HttpOnly; SameSite=Strict");
    return token;
}

bool FromThisSite(const httplib::Request& req, const HttpOptions& options) {
    if (req.has_header("Sec-Fetch-Site")) {
        std::string site = req.get_header_value("Sec-Fetch-Site");
        if (site != "same-origin" && site != "none") return false;
    }
    if (req.has_header("Origin")) {
        std::string origin = req.get_header_value("Origin");
        std::string host = req.get_header_value("Host");
        if (origin != "https://" + host && origin != SiteOrigin(req, options)) return false;
    }
    return true;
}

}  // namespace

void AddWebPages(httplib::Server& server, RouteContext& ctx) {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        SendPage(res, 200, pages::Home());
    });

    server.Get("/site.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "max-age=3600");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(pages::StyleSheet(), "text/css; charset=utf-8");
    });

    server.Get("/forget_password", [&ctx](const httplib::Request&, httplib::Response& res) {
        SendPage(res, 200, pages::ForgotPassword(ctx.options.sAdminContact));
    });

    server.Get("/register", [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!ctx.bRegistration) {
            SendPage(res, 200, pages::RegistrationClosed(ctx.options.sAdminContact));
            return;
        }
        pages::RegisterForm form;
        form.sCsrfToken = FormToken(req, res);
        SendPage(res, 200, pages::Register(form));
    });

    server.Post("/register", [&ctx](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) {
        std::string body;
        if (!ReadBody(reader, ctx.options.nMaxBodyBytes, body)) {
            RefuseLargeBody(res, true);
            return;
        }
        if (!ctx.bRegistration) {
            SendPage(res, 403, pages::RegistrationClosed(ctx.options.sAdminContact));
            return;
        }
        auto fields = ParseForm(body);
        pages::RegisterForm form;
        form.sUsername = fields["username"];
        form.sEmail = fields["email"];
        std::string cookie = CookieValue(req, kCsrfCookie);
        std::string posted = fields["csrf"];
        const char* refusal = !IsToken(cookie) ? "no form cookie"
                              : !SameSecret(cookie, posted)
                                  ? "the form's token differs from its cookie"
                              : !FromThisSite(req, ctx.options) ? "sent from another site"
                                                                : nullptr;
        form.sCsrfToken = FormToken(req, res);
        if (refusal) {
            ctx.log.Warning(std::string("sign-up form refused: ") + refusal +
                            " (Origin: " + req.get_header_value("Origin") +
                            ", Sec-Fetch-Site: " + req.get_header_value("Sec-Fetch-Site") + ")");
            form.sUsername.clear();
            form.sEmail.clear();
            form.sError =
                "This form has expired or was sent from another site. Please fill it in again.";
            SendPage(res, 403, pages::Register(form));
            return;
        }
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
        if (status == 500) {
            ctx.log.Error("creating an account failed: " + e.message);
            form.sError =
                "The account could not be created because of a fault on the server. "
                "Please try again later.";
        } else {
            form.sError = e.message;
        }
        if (e.code == ErrorCode::kTooManyAttempts) res.set_header("Retry-After", "3600");
        SendPage(res, status, pages::Register(form));
    });
}

}  // namespace wexo::server
