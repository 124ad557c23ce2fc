#include "storage/storage_routes.hpp"

namespace gateway::storage {

void register_routes(httplib::Server&, App&) {}

}  // namespace gateway::storage
