#pragma once
// Which page origins may call the gateway from a browser and receive e-mail links back.
#include <string_view>

#include "core/config.hpp"

namespace gateway::http {

// True for http://localhost:PORT and http://127.0.0.1:PORT (any port, or none).
bool is_loopback_http_origin(std::string_view origin);

// The configured origins, plus any loopback http origin when the settings allow them
// (the local backend: test servers and the development server pick free ports).
bool origin_allowed(const Config& config, std::string_view origin);

}  // namespace gateway::http
