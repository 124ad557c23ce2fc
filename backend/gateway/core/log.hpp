#pragma once
// One line per event on standard error. Never pass tokens, passwords, query
// strings or personal data here: only methods, paths, statuses and codes.
#include <string>

namespace gateway {

void log_info(const std::string& message);
void log_error(const std::string& message);

}  // namespace gateway
