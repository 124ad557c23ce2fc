/*
 * Answers preflight requests and builds the step that adds CORS headers to answers. Both use the
 * same origin check, whose lambda shares ownership of a copy of the settings, so the handlers do
 * not depend on the caller's Config staying alive.
 */
#include "http/cors.hpp"

#include <memory>

#include "http/origins.hpp"

namespace gateway::http {

namespace {
constexpr const char* kAllowedHeaders =
    "authorization, x-client-info, apikey, content-type, prefer, range, range-unit, accept, accept-profile, "
    "content-profile, x-upsert, cache-control, x-supabase-api-version, x-region";
constexpr const char* kExposedHeaders = "Content-Range, Content-Location, Location, X-Supabase-Api-Version";
}  // namespace

ResponseStep install_cors(httplib::Server& server, const Config& config) {
  auto settings = std::make_shared<const Config>(config);
  auto allowed = [settings](const httplib::Request& req) {
    return origin_allowed(*settings, req.get_header_value("Origin"));
  };
  server.Options(".*", [allowed](const httplib::Request& req, httplib::Response& res) {
    // A refused origin also gets 204, but without the headers that would permit the actual
    // request.
    res.status = 204;
    if (!allowed(req)) return;
    res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
    res.set_header("Access-Control-Max-Age", "86400");
  });
  return [allowed](const httplib::Request& req, httplib::Response& res) {
    // Set before the origin check, since the answer differs by origin either way and a cache must
    // not reuse it for another one.
    res.set_header("Vary", "Origin");
    if (!allowed(req)) return;
    // Echoes the one origin that passed the check, as the header can name only a single origin.
    res.set_header("Access-Control-Allow-Origin", req.get_header_value("Origin"));
    res.set_header("Access-Control-Expose-Headers", kExposedHeaders);
  };
}

}  // namespace gateway::http
