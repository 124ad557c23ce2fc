#include "core/app.hpp"

#include "core/log.hpp"

namespace gateway {

App::App(Config config)
    : config_(std::move(config)),
      jwt_secret_(config_.read_secret("jwt_secret")),
      pool_(config_.connection_string(),
            db::PoolSettings{config_.pool_size, config_.pool_per_caller,
                             std::chrono::milliseconds(config_.statement_timeout_ms)}),
      schema_(std::make_shared<db::SchemaCache>()) {
  try {
    reload_schema();
  } catch (const db::DbError&) {
    // The database may start after the gateway: requests answer 503 until the
    // schema watch reaches it and loads the cache.
    log_error("schema cache not loaded yet: the database cannot be reached");
  }
}

void App::reload_schema() {
  auto lease = pool_.acquire();
  auto fresh = std::make_shared<const db::SchemaCache>(db::SchemaCache::load(*lease));
  std::atomic_store(&schema_, std::shared_ptr<const db::SchemaCache>(fresh));
  schema_loaded_ = true;
  log_info("schema cache loaded");
}

}  // namespace gateway
