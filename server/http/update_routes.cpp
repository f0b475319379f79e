#include "requests.h"
#include "routes.h"
#include "server/answers.h"

namespace wexo::server {

namespace {

UpdateOffer OfferOf(const Release& release) {
    return {release.sUrl, release.sVersion, release.sSha256, release.sSignature};
}

}  // namespace

void AddUpdateRoutes(Routes& routes, RouteContext& ctx) {
    // The update check; "lang" is accepted and not needed: one build serves
    // every language.
    routes.Get("/agent/windows/update", [&ctx](HttpRequest& req, HttpResponse& res) {
        std::string version = req.Param("v");
        if (version.empty()) {
            SendError(res, 400, "the query needs \"v\", the version of the program");
            return;
        }
        auto newer = ctx.services.updates.NewerThan(version);
        if (!newer) {
            SendError(res, 400, newer.error().message);
            return;
        }
        // The signed manifest as `release add` wrote it: the client checks
        // the signature over the version, URL and digest.
        UpdateOffer offer;
        if (newer.value()) offer = OfferOf(*newer.value());
        SendJson(res, 200, WriteUpdateAnswer(offer));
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
