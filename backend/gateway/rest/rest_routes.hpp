#pragma once
// /rest/v1/<table> and /rest/v1/rpc/<function>.
#include <httplib.h>

#include "core/app.hpp"

namespace gateway::rest {

void register_routes(httplib::Server& server, App& app);

}  // namespace gateway::rest
