#pragma once
// Cross-origin access for the origins the settings allow (see origins.hpp);
// other origins get no CORS headers, so browsers refuse them.
#include <httplib.h>

#include <functional>

#include "core/config.hpp"

namespace gateway::http {

using ResponseStep = std::function<void(const httplib::Request&, httplib::Response&)>;

// Registers the preflight answers; returns the step that adds the CORS
// headers to every other answer (the server's post-routing handler runs it).
ResponseStep install_cors(httplib::Server& server, const Config& config);

}  // namespace gateway::http
