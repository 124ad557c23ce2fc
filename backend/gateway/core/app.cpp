#include "core/app.hpp"

#include "core/log.hpp"

namespace gateway {

App::App(Config config)
    : config_(std::move(config)),
      jwt_secret_(config_.read_secret("jwt_secret")),
      pool_(config_.connection_string(), config_.pool_size),
      schema_(std::make_shared<db::SchemaCache>()) {
  reload_schema();
}

void App::reload_schema() {
  auto lease = pool_.acquire();
  auto fresh = std::make_shared<const db::SchemaCache>(db::SchemaCache::load(*lease));
  std::atomic_store(&schema_, std::shared_ptr<const db::SchemaCache>(fresh));
  log_info("schema cache loaded");
}

}  // namespace gateway
