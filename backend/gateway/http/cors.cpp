#include "http/cors.hpp"

#include <algorithm>
#include <memory>

namespace gateway::http {

namespace {
constexpr const char* kAllowedHeaders =
    "authorization, x-client-info, apikey, content-type, prefer, range, range-unit, accept, accept-profile, "
    "content-profile, x-upsert, cache-control, x-supabase-api-version, x-region";
constexpr const char* kExposedHeaders = "Content-Range, Content-Location, Location, X-Supabase-Api-Version";
}  // namespace

ResponseStep install_cors(httplib::Server& server, std::vector<std::string> allowed_origins) {
  auto origins = std::make_shared<std::vector<std::string>>(std::move(allowed_origins));
  auto allowed = [origins](const httplib::Request& req) {
    const std::string origin = req.get_header_value("Origin");
    return !origin.empty() && std::find(origins->begin(), origins->end(), origin) != origins->end();
  };
  server.Options(".*", [allowed](const httplib::Request& req, httplib::Response& res) {
    res.status = 204;
    if (!allowed(req)) return;
    res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
    res.set_header("Access-Control-Max-Age", "86400");
  });
  return [allowed](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Vary", "Origin");
    if (!allowed(req)) return;
    res.set_header("Access-Control-Allow-Origin", req.get_header_value("Origin"));
    res.set_header("Access-Control-Expose-Headers", kExposedHeaders);
  };
}

}  // namespace gateway::http
