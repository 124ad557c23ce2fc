#pragma once
// /rest/v1/<table> and /rest/v1/rpc/<function>.
#include <httplib.h>

#include "core/app.hpp"

namespace gateway::rest {

void register_routes(httplib::Server& server, App& app);

// Answers a GET or HEAD read that the HTTP library refused before routing
// because of a Range header it does not know (item ranges such as "0-9" or
// "items=0-9"), as its route would; false when the path is no REST read.
bool answer_unrouted_read(App& app, const httplib::Request& req, httplib::Response& res);

}  // namespace gateway::rest
