#pragma once
// Everything a request handler shares: settings, the signing secret and keys,
// the connection pool, the current schema cache, the rate limiter and what is
// known of sessions and of tokens already verified.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "auth/rate_limiter.hpp"
#include "auth/session_registry.hpp"
#include "auth/verified_tokens.hpp"
#include "core/config.hpp"
#include "db/connection.hpp"
#include "db/schema_cache.hpp"

namespace gateway {

class App {
 public:
  explicit App(Config config);

  const Config& config() const { return config_; }
  const std::string& jwt_secret() const { return jwt_secret_; }
  db::Pool& pool() { return pool_; }
  RateLimiter& rate_limiter() { return rate_limiter_; }
  SessionRegistry& sessions() { return sessions_; }
  VerifiedTokens& verified_tokens() { return verified_tokens_; }

  std::shared_ptr<const db::SchemaCache> schema() const { return std::atomic_load(&schema_); }
  bool schema_loaded() const { return schema_loaded_; }
  void reload_schema();

 private:
  Config config_;
  std::string jwt_secret_;
  db::Pool pool_;
  RateLimiter rate_limiter_;
  SessionRegistry sessions_;
  VerifiedTokens verified_tokens_;
  std::shared_ptr<const db::SchemaCache> schema_;
  std::atomic<bool> schema_loaded_{false};
};

}  // namespace gateway
