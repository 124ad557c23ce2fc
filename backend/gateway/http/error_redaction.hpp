#pragma once
// Error texts echo parts of the request (a filter, a column name, a value the
// database refused). A credential must never come back that way: the
// caller's own key and token, and anything shaped like a signed token, are
// replaced before an error is answered.
#include <string>
#include <vector>

#include "core/api_error.hpp"

namespace gateway::http {

// `text` with each of `secrets` (those under 16 characters ignored) and every
// token-shaped run (base64url "eyJ..." in three dot-separated parts) replaced.
std::string redact_credentials(const std::string& text, const std::vector<std::string>& secrets = {});

// The same error with message, details and hint redacted.
ApiError redacted(const ApiError& e, const std::vector<std::string>& secrets = {});

}  // namespace gateway::http
