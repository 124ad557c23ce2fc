#pragma once
// Access tokens: JSON Web Tokens signed with HMAC-SHA256 (the only algorithm
// accepted on the way in).
#include <nlohmann/json.hpp>
#include <string>

namespace gateway::jwt {

std::string sign(const nlohmann::json& claims, const std::string& secret);

enum class Failure { none, malformed, bad_signature, expired };

struct Verified {
  Failure failure = Failure::none;
  nlohmann::json claims;
};

// Checks the header, the signature and `exp` (when present) against `now`.
Verified verify(const std::string& token, const std::string& secret, long long now);

}  // namespace gateway::jwt
