#include <fstream>
#include <memory>

#include "requests.h"
#include "routes.h"
#include "server/answers.h"

namespace wexo::server {

namespace {

UpdateOffer OfferOf(const Release& release) {
    return {release.sUrl, release.sVersion, release.sSha256, release.sSignature};
}

}  // namespace

void AddUpdateRoutes(httplib::Server& server, RouteContext& ctx) {
    // The update check; "lang" is accepted and not needed: one build serves
    // every language.
    server.Get("/agent/windows/update",
               [&ctx](const httplib::Request& req, httplib::Response& res) {
                   std::string version = req.get_param_value("v");
                   if (version.empty()) {
                       SendError(res, 400, "the query needs \"v\", the version of the program");
                       return;
                   }
                   auto newer = ctx.services.updates.NewerThan(version);
                   if (!newer) {
                       SendError(res, 400, newer.error().message);
                       return;
                   }
                   // The signed manifest as `release add` wrote it: the client
                   // checks the signature over the version, URL and digest.
                   UpdateOffer offer;
                   if (newer.value()) offer = OfferOf(*newer.value());
                   SendJson(res, 200, WriteUpdateAnswer(offer));
               });

    server.Get(R"(/releases/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto path = ctx.services.updates.ReleaseFile(req.matches[1].str());
        if (!path) {
            SendError(res, 404, "no such release");
            return;
        }
        auto file = std::make_shared<std::ifstream>(path.value(), std::ios::binary);
        file->seekg(0, std::ios::end);
        std::streamoff size = file->tellg();
        file->seekg(0);
        if (!*file || size < 0) {
            SendError(res, 404, "no such release");
            return;
        }
        res.set_header("Content-Disposition", "attachment");
        res.set_content_provider(
            static_cast<std::size_t>(size), "application/octet-stream",
            [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                char buffer[64 * 1024];
                file->seekg(static_cast<std::streamoff>(offset));
                std::size_t want = std::min(length, sizeof buffer);
                file->read(buffer, static_cast<std::streamsize>(want));
                std::streamsize got = file->gcount();
                if (got <= 0) return false;
                return sink.write(buffer, static_cast<std::size_t>(got));
            });
    });
}

}  // namespace wexo::server
