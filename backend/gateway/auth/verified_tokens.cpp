#include "auth/verified_tokens.hpp"

#include "auth/crypto.hpp"

namespace gateway {

jwt::Verified VerifiedTokens::verify(const std::string& token, const std::string& secret, long long now) {
  // Keyed by a digest (of the token with the secret it was checked with), so
  // that looking a token up compares nothing an attacker could steer byte by byte.
  const std::string digest = crypto::sha256_hex(secret + '.' + token);
  std::shared_ptr<const Known> known;
  {
    std::lock_guard lock(mutex_);
    const auto it = by_digest_.find(digest);
    if (it != by_digest_.end()) known = it->second;
  }
  if (known && (!known->exp || *known->exp > double(now))) return {jwt::Failure::none, known->claims};
  if (known) {
    std::lock_guard lock(mutex_);
    by_digest_.erase(digest);  // expired: the full check below says so
  }
  jwt::Verified checked = jwt::verify(token, secret, now);
  if (checked.failure != jwt::Failure::none) return checked;
  auto fresh = std::make_shared<Known>(Known{checked.claims, std::nullopt});
  if (checked.claims.contains("exp")) fresh->exp = checked.claims["exp"].get<double>();
  std::lock_guard lock(mutex_);
  // Forgetting is always safe (the next use checks again).
  if (by_digest_.size() >= capacity_) by_digest_.clear();
  by_digest_.emplace(digest, std::move(fresh));
  return checked;
}

}  // namespace gateway
