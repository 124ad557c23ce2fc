/*
 * Decides whether a browser origin is accepted, by exact match with the configured list or, when
 * the settings permit, as a loopback http origin.
 */
#include "http/origins.hpp"

#include <algorithm>

namespace gateway::http {

namespace {
// Five digits at most also keep the int below from overflowing; a leading zero is refused.
bool is_port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value <= 65535;
}
}  // namespace

bool is_loopback_http_origin(std::string_view origin) {
  for (std::string_view host : {"http://localhost", "http://127.0.0.1"}) {
    if (origin.substr(0, host.size()) != host) continue;
    // What follows the host must be nothing or a colon and a port, so a longer host name that
    // starts with localhost is refused.
    const std::string_view rest = origin.substr(host.size());
    if (rest.empty()) return true;
    return rest.front() == ':' && is_port(rest.substr(1));
  }
  return false;
}

bool origin_allowed(const Config& config, std::string_view origin) {
  if (origin.empty()) return false;
  if (std::find(config.allowed_origins.begin(), config.allowed_origins.end(), origin) != config.allowed_origins.end())
    return true;
  return config.allow_loopback_origins && is_loopback_http_origin(origin);
}

}  // namespace gateway::http
