#include "auth/auth_routes.hpp"

namespace gateway::auth {

void register_routes(httplib::Server&, App&) {}

}  // namespace gateway::auth
