#pragma once
// Cross-origin access for the application's own origin and the development
// server's; other origins get no CORS headers, so browsers refuse them.
#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

namespace gateway::http {

using ResponseStep = std::function<void(const httplib::Request&, httplib::Response&)>;

// Registers the preflight answers; returns the step that adds the CORS
// headers to every other answer (the server's post-routing handler runs it).
ResponseStep install_cors(httplib::Server& server, std::vector<std::string> allowed_origins);

}  // namespace gateway::http
