/*
 * Registers the one function served here and a JSON 404 for other names. The library tries
 * handlers in registration order, so the exact path must come before the pattern, which matches it
 * too.
 */
#include "functions/function_routes.hpp"

#include "functions/create_school_user.hpp"
#include "http/http_util.hpp"

namespace gateway::functions {

void register_routes(httplib::Server& server, App& app) {
  server.Post("/functions/v1/create-school-user", [&app](const httplib::Request& req, httplib::Response& res) {
    create_school_user(app, req, res);
  });
  server.Post(R"(/functions/v1/([^/]+))", [](const httplib::Request&, httplib::Response& res) {
    http::send_json(res, 404, nlohmann::json{{"error", "Funcția cerută nu există."}});
  });
}

}  // namespace gateway::functions
