#include "requests.h"
#include "routes.h"
#include "server/answers.h"

namespace wexo::server {

void AddUpdateRoutes(Routes& routes, RouteContext& ctx) {
    // The update check; "lang" is accepted and not needed: one build serves
    // every language.
    routes.Get("/agent/windows/update", [&ctx](HttpRequest& req, HttpResponse& res) {
        std::string version = req.Param("v");
        if (version.empty()) {
            SendError(res, 400, "the query needs \"v\", the version of the program");
            return;
        }
        // The address of a download must be the site's own, never one a
        // request's Host header made up.
        const std::string origin = PublicOrigin(ctx.options);
        if (origin.empty()) {
            SendError(res, 404, "this server offers no updates: its public_url is not configured");
            return;
        }
        auto newer = ctx.services.updates.NewerThan(version);
        if (!newer) {
            SendError(res, 400, newer.error().message);
            return;
        }
        std::string url;
        if (newer.value()) url = origin + "/releases/" + newer.value()->sFileName;
        SendJson(res, 200, WriteUpdateAnswer(url));
    });

    routes.GetUnder("/releases/", [&ctx](HttpRequest& req, HttpResponse& res) {
        auto path = ctx.services.updates.ReleaseFile(req.sPathTail);
        if (!path) {
            SendError(res, 404, "no such release");
            return;
        }
        res.SetHeader("Content-Disposition", "attachment");
        res.sContentType = "application/octet-stream";
        res.sFile = path.value();
    });
}

}  // namespace wexo::server
