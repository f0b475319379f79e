/*
 * Registers the authenticated API: posts of projects, contexts and tasks, the sync pull, and the
 * settings read. Every route first checks HTTP Basic credentials through the account service,
 * which leaves the account on the request. Posts do this check as a separate step, before the body
 * is read. Storage results are mapped to HTTP statuses. Internal failures are logged, and the
 * client gets only "internal error".
 */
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

void AskForCredentials(HttpResponse& res, std::string_view message) {
    // The challenge asks the client for Basic credentials and says that names and passwords are
    // UTF-8.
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
        // Names longer than 64 characters are cut for the log: a 70-character name is logged as
        // its first 64 characters followed by "...".
        req.sLogAccount = name.size() > 64 ? name.substr(0, 64) + "..." : name;
        req.account = std::move(account.value());
        return true;
    }
    const Error& e = account.error();
    // A wrong account or password gets 401 with a new challenge, too many attempts get 429, and
    // any other failure is logged and answered with 500.
    if (e.code == ErrorCode::kUnauthorized) {
        AskForCredentials(res, "wrong account or password");
    } else if (e.code == ErrorCode::kTooManyAttempts) {
        // A retry time of 0 or less is sent as 1, so the header always holds a positive number of
        // seconds.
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
    // Errors that map to 500 are logged and hidden from the client. Any other status passes the
    // error text to the client.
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
            // read and store are copied into the handler. ctx and the sync service are held by
            // reference, so they must outlive the routes.
            auto record = read(req.sBody);
            if (!record) {
                SendError(res, 400, record.error().message);
                return;
            }
            Answer(ctx, res, store(*req.account, record.value()));
        });
}

// A base revision as a device sends it: decimal digits, nothing else.
std::optional<std::int64_t> ParseRevision(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus but no plus sign or spaces. The checks then reject empty
    // text, trailing characters, overflow and negative values. For example, "42" gives 42, while
    // "42x", "-1", "" and "+5" give nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// A task post; with the base revision header it is stored only on that base.
void AddTaskPost(Routes& routes, RouteContext& ctx) {
    routes.Post(
        "/v1/tasks",
        [&ctx](HttpRequest& req, HttpResponse& res) { return Authenticate(ctx, req, res); },
        [&ctx](HttpRequest& req, HttpResponse& res) {
            auto task = ReadTaskBody(req.sBody);
            if (!task) {
                SendError(res, 400, task.error().message);
                return;
            }
            // Without the header the task is stored unconditionally and answered with {}. With the
            // header, a value that is not a revision gets 400 before anything is stored.
            if (!req.HasHeader(kBaseRevisionHeader)) {
                Answer(ctx, res, ctx.services.sync.PostTask(*req.account, task.value()));
                return;
            }
            const std::optional<std::int64_t> base = ParseRevision(req.Header(kBaseRevisionHeader));
            if (!base) {
                SendError(res, 400,
                          std::string("\"") + kBaseRevisionHeader + "\" is not a revision");
                return;
            }
            auto outcome = ctx.services.sync.PostTaskOnBase(*req.account, task.value(), *base);
            if (!outcome) {
                // A failed attempt goes through the same status mapping as the other posts.
                Answer(ctx, res, outcome.error());
                return;
            }
            // On success the body holds the new revision. On a stale base nothing is stored, and
            // the 409 body is the task as the server holds it, with its revision.
            if (outcome->bStored)
                SendJson(res, 200, WriteRevisionAnswer(outcome->nRevision));
            else
                SendJson(res, 409, WriteTaskEntry(outcome->current));
        });
}

}  // namespace

void AddApiRoutes(Routes& routes, RouteContext& ctx) {
    SyncService& sync = ctx.services.sync;
    AddPost(routes, ctx, "/v1/projects", ReadProjectBody,
            [&sync](const Account& a, const ProjectRecord& p) { return sync.PostProject(a, p); });
    AddPost(routes, ctx, "/v1/contexts", ReadContextBody,
            [&sync](const Account& a, const ContextRecord& c) { return sync.PostContext(a, c); });
    AddTaskPost(routes, ctx);

    routes.Get("/v1/sync_many", [&ctx](HttpRequest& req, HttpResponse& res) {
        if (!Authenticate(ctx, req, res)) return;
        UnixTime since = 0;
        // When updated_after is missing or empty, since stays 0. A parsed value of 0 is taken to
        // mean the text could not be read, so it is answered with 400.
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
        // A failed pull is always answered with 500, unlike posts, which map the error through
        // StatusFor.
        auto changes = ctx.services.sync.Pull(*req.account, since);
        if (!changes) {
            ctx.log.Error("reading changes failed: " + changes.error().message);
            SendError(res, 500, "internal error");
            return;
        }
        // Task revisions are included only when the revisions header is exactly "1".
        SendJson(res, 200,
                 WriteSyncAnswer(changes.value(), req.Header(kRevisionsHeader) == "1"));
    });

    routes.Get("/v1/settings", [&ctx](HttpRequest& req, HttpResponse& res) {
        if (!Authenticate(ctx, req, res)) return;
        // Settings returns no error result, so this route fails only at the credential check.
        SendJson(res, 200, WriteSettingsAnswer(ctx.services.sync.Settings(*req.account)));
    });
}

}  // namespace wexo::server
