#include "functions/function_routes.hpp"

namespace gateway::functions {

void register_routes(httplib::Server&, App&) {}

}  // namespace gateway::functions
