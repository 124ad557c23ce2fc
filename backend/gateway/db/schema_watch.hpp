#pragma once
// Reloads the schema cache when the database announces DDL (NOTIFY pgrst,
// sent by an event trigger and by the migration runner) or on SIGHUP.
#include <atomic>
#include <thread>

#include "core/app.hpp"

namespace gateway::db {

class SchemaWatch {
 public:
  explicit SchemaWatch(App& app);
  ~SchemaWatch();
  void request_reload() { reload_requested_ = true; }

 private:
  void run();
  App& app_;
  std::atomic<bool> stop_{false}, reload_requested_{false};
  std::thread thread_;
};

}  // namespace gateway::db
