#pragma once
// The local stand-in for the usage-analytics service: POST /analytics/v1/events
// stores each event the interface sends, for the service side to read.
#include <httplib.h>

#include "core/app.hpp"

namespace gateway::collector {

void register_routes(httplib::Server& server, App& app);

}  // namespace gateway::collector
