#pragma once
// Cross-origin access for the origins the settings allow (see origins.hpp);
// other origins get no CORS headers, so browsers refuse them.
#include <httplib.h>

#include "core/config.hpp"

namespace gateway::http {

void install_cors(httplib::Server& server, const Config& config);

}  // namespace gateway::http
