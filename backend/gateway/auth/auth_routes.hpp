/*
 * Declares the hook that takes the server and shared App.
 */
#pragma once
#include <httplib.h>

#include "core/app.hpp"

namespace gateway::auth {

void register_routes(httplib::Server& server, App& app);

}  // namespace gateway::auth
