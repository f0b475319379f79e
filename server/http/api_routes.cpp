#include <charconv>
#include <optional>

#include "requests.h"
#include "routes.h"
#include "server/answers.h"
#include "server/request_bodies.h"
#include "wire/revisions.h"
#include "wire/wire_time.h"

namespace wexo::server {

namespace {

// Answers the request itself and returns nullopt unless the credentials are
// right.
std::optional<Account> Authenticate(RouteContext& ctx, const httplib::Request& req,
                                    httplib::Response& res) {
    auto credentials = ParseBasicAuth(req);
    if (!credentials) {
        res.set_header("WWW-Authenticate", "Basic realm=\"Wexo\", charset=\"UTF-8\"");
        SendError(res, 401, "credentials required");
        return std::nullopt;
    }
    auto account = ctx.services.accounts.Authenticate(credentials->sLogin, credentials->sPassword,
                                                      ClientAddress(req, ctx.options));
    // Only a proven name goes to the log: what was typed as a name may be a
    // password typed into the wrong field.
    if (account) {
        NoteRequestAccount(account->sUsername);
        return account.value();
    }
    const Error& e = account.error();
    if (e.code == ErrorCode::kUnauthorized) {
        res.set_header("WWW-Authenticate", "Basic realm=\"Wexo\", charset=\"UTF-8\"");
        SendError(res, 401, "wrong account or password");
    } else if (e.code == ErrorCode::kTooManyAttempts) {
        res.set_header("Retry-After", std::to_string(ctx.services.accounts.RetryAfterSeconds()));
        SendError(res, 429, e.message);
    } else {
        ctx.log.Error("login check failed: " + e.message);
        SendError(res, 500, "internal error");
    }
    return std::nullopt;
}

void Answer(RouteContext& ctx, httplib::Response& res, const Result<void>& stored) {
    if (stored) {
        SendJson(res, 200, "{}");
        return;
    }
    int status = StatusFor(stored.error().code);
    if (status == 500) {
        ctx.log.Error("storing failed: " + stored.error().message);
        SendError(res, 500, "internal error");
    } else {
        SendError(res, status, stored.error().message);
    }
}

template <class Read, class Store>
httplib::Server::HandlerWithContentReader Post(RouteContext& ctx, Read read, Store store) {
    return [&ctx, read, store](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
        std::string body;
        if (!ReadBody(reader, ctx.options.nMaxBodyBytes, body)) {
            RefuseLargeBody(res, false);
            return;
        }
        auto account = Authenticate(ctx, req, res);
        if (!account) return;
        auto record = read(body);
        if (!record) {
            SendError(res, 400, record.error().message);
            return;
        }
        Answer(ctx, res, store(*account, record.value()));
    };
}

// A base revision as a device sends it: decimal digits, nothing else.
std::optional<std::int64_t> ParseRevision(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// A task post; with the base revision header it is stored only on that base.
httplib::Server::HandlerWithContentReader PostTask(RouteContext& ctx) {
    return [&ctx](const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& reader) {
        std::string body;
        if (!ReadBody(reader, ctx.options.nMaxBodyBytes, body)) {
            RefuseLargeBody(res, false);
            return;
        }
        auto account = Authenticate(ctx, req, res);
        if (!account) return;
        auto task = ReadTaskBody(body);
        if (!task) {
            SendError(res, 400, task.error().message);
            return;
        }
        if (!req.has_header(kBaseRevisionHeader)) {
            Answer(ctx, res, ctx.services.sync.PostTask(*account, task.value()));
            return;
        }
        const std::optional<std::int64_t> base =
            ParseRevision(req.get_header_value(kBaseRevisionHeader));
        if (!base) {
            SendError(res, 400, std::string("\"") + kBaseRevisionHeader + "\" is not a revision");
            return;
        }
        auto outcome = ctx.services.sync.PostTaskOnBase(*account, task.value(), *base);
        if (!outcome) {
            Answer(ctx, res, outcome.error());
            return;
        }
        if (outcome->bStored)
            SendJson(res, 200, WriteRevisionAnswer(outcome->nRevision));
        else
            SendJson(res, 409, WriteTaskEntry(outcome->current));
    };
}

}  // namespace

void AddApiRoutes(httplib::Server& server, RouteContext& ctx) {
    SyncService& sync = ctx.services.sync;
    server.Post("/v1/projects",
                Post(ctx, ReadProjectBody, [&sync](const Account& a, const ProjectRecord& p) {
                    return sync.PostProject(a, p);
                }));
    server.Post("/v1/contexts",
                Post(ctx, ReadContextBody, [&sync](const Account& a, const ContextRecord& c) {
                    return sync.PostContext(a, c);
                }));
    server.Post("/v1/tasks", PostTask(ctx));

    server.Get("/v1/sync_many", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto account = Authenticate(ctx, req, res);
        if (!account) return;
        UnixTime since = 0;
        if (req.has_param("updated_after")) {
            std::string text = req.get_param_value("updated_after");
            if (!text.empty()) {
                since = ParseWireTime(text);
                if (since == 0) {
                    SendError(
                        res, 400,
                        "\"updated_after\" is not a time of the form 2011-03-04 09:05:00 +0800");
                    return;
                }
            }
        }
        auto changes = ctx.services.sync.Pull(*account, since);
        if (!changes) {
            ctx.log.Error("reading changes failed: " + changes.error().message);
            SendError(res, 500, "internal error");
            return;
        }
        SendJson(res, 200,
                 WriteSyncAnswer(changes.value(), req.get_header_value(kRevisionsHeader) == "1"));
    });

    server.Get("/v1/settings", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto account = Authenticate(ctx, req, res);
        if (!account) return;
        SendJson(res, 200, WriteSettingsAnswer(ctx.services.sync.Settings(*account)));
    });
}

}  // namespace wexo::server
