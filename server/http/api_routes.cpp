#include "requests.h"
#include "routes.h"
#include "server/answers.h"
#include "server/request_bodies.h"
#include "wire/wire_time.h"

namespace wexo::server {

namespace {

void AskForCredentials(HttpResponse& res, std::string_view message) {
    res.SetHeader("WWW-Authenticate", "Basic realm=\"Wexo\", charset=\"UTF-8\"");
    SendError(res, 401, message);
}

// Answers the request itself and returns false unless the credentials are
// right; then the account is in req.account.
bool Authenticate(RouteContext& ctx, HttpRequest& req, HttpResponse& res) {
    auto credentials = ParseBasicAuth(req);
    if (!credentials) {
        AskForCredentials(res, "credentials required");
        return false;
    }
    auto account = ctx.services.accounts.Authenticate(credentials->sLogin, credentials->sPassword,
                                                      ClientAddress(req, ctx.options));
    // Only a proven name goes to the log: what was typed as a name may be a
    // password typed into the wrong field.
    if (account) {
        const std::string& name = account->sUsername;
        req.sLogAccount = name.size() > 64 ? name.substr(0, 64) + "..." : name;
        req.account = std::move(account.value());
        return true;
    }
    const Error& e = account.error();
    if (e.code == ErrorCode::kUnauthorized) {
        AskForCredentials(res, "wrong account or password");
    } else if (e.code == ErrorCode::kTooManyAttempts) {
        res.SetHeader("Retry-After",
                      std::to_string(e.nRetryAfterSeconds > 0 ? e.nRetryAfterSeconds : 1));
        SendError(res, 429, e.message);
    } else {
        ctx.log.Error("login check failed: " + e.message);
        SendError(res, 500, "internal error");
    }
    return false;
}

void Answer(RouteContext& ctx, HttpResponse& res, const Result<void>& stored) {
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

// A post is checked for its credentials before its body is read: a body
// from someone without them is never taken in.
template <class Read, class Store>
void AddPost(Routes& routes, RouteContext& ctx, const char* path, Read read, Store store) {
    routes.Post(
        path, [&ctx](HttpRequest& req, HttpResponse& res) { return Authenticate(ctx, req, res); },
        [&ctx, read, store](HttpRequest& req, HttpResponse& res) {
            auto record = read(req.sBody);
            if (!record) {
                SendError(res, 400, record.error().message);
                return;
            }
            Answer(ctx, res, store(*req.account, record.value()));
        });
}

}  // namespace

void AddApiRoutes(Routes& routes, RouteContext& ctx) {
    SyncService& sync = ctx.services.sync;
    AddPost(routes, ctx, "/v1/projects", ReadProjectBody,
            [&sync](const Account& a, const ProjectRecord& p) { return sync.PostProject(a, p); });
    AddPost(routes, ctx, "/v1/contexts", ReadContextBody,
            [&sync](const Account& a, const ContextRecord& c) { return sync.PostContext(a, c); });
    AddPost(routes, ctx, "/v1/tasks", ReadTaskBody,
            [&sync](const Account& a, const StoredTask& t) { return sync.PostTask(a, t); });

    routes.Get("/v1/sync_many", [&ctx](HttpRequest& req, HttpResponse& res) {
        if (!Authenticate(ctx, req, res)) return;
        UnixTime since = 0;
        if (req.HasParam("updated_after")) {
            std::string text = req.Param("updated_after");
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
        auto changes = ctx.services.sync.Pull(*req.account, since);
        if (!changes) {
            ctx.log.Error("reading changes failed: " + changes.error().message);
            SendError(res, 500, "internal error");
            return;
        }
        SendJson(res, 200, WriteSyncAnswer(changes.value()));
    });

    routes.Get("/v1/settings", [&ctx](HttpRequest& req, HttpResponse& res) {
        if (!Authenticate(ctx, req, res)) return;
        SendJson(res, 200, WriteSettingsAnswer(ctx.services.sync.Settings(*req.account)));
    });
}

}  // namespace wexo::server
