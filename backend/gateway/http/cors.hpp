#pragma once
// Cross-origin access for the application's own origin and the development
// server's; other origins get no CORS headers, so browsers refuse them.
#include <httplib.h>

#include <string>
#include <vector>

namespace gateway::http {

void install_cors(httplib::Server& server, std::vector<std::string> allowed_origins);

}  // namespace gateway::http
