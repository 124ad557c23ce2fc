#pragma once
// Tokens whose signature was checked, kept by a digest of their exact bytes:
// a client sends the same key and access token with every request, and each
// check costs a MAC and two JSON parses. Only good tokens are kept, `exp` is
// compared with the clock on every use (an expired token is refused as
// before), and a token that differs in any byte (or a check with another
// secret) is checked afresh. Whether a user's session is still live is not
// decided here.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "auth/jwt.hpp"

namespace gateway {

class VerifiedTokens {
 public:
  explicit VerifiedTokens(std::size_t capacity = 10000) : capacity_(capacity) {}

  // As jwt::verify, answered from memory for a good token seen before.
  jwt::Verified verify(const std::string& token, const std::string& secret, long long now);

 private:
  struct Known {
    nlohmann::json claims;
    std::optional<double> exp;
  };

  std::size_t capacity_;
  // Held for the lookup only: entries are shared, so the claims are copied
  // after it is released (many threads serve the same token at once).
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Known>> by_digest_;
};

}  // namespace gateway
