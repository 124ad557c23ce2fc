/*
 * Runs one background thread that listens on the channel pgrst over its own connection and reloads
 * the schema when a flag is raised. Notifications, a new listener connection and request_reload()
 * only raise that flag, so several of them close together can share one reload.
 */
#include "db/schema_watch.hpp"

#include <sys/select.h>

#include <chrono>

#include "core/log.hpp"

namespace gateway::db {

// The thread starts here and reads the flags at once, so thread_ must stay declared after them.
SchemaWatch::SchemaWatch(App& app) : app_(app), thread_([this] { run(); }) {}

SchemaWatch::~SchemaWatch() {
  stop_ = true;
  thread_.join();
}

void SchemaWatch::run() {
  std::unique_ptr<Connection> listener;
  while (!stop_) {
    try {
      if (!listener || PQstatus(listener->raw()) != CONNECTION_OK) {
        listener = std::make_unique<Connection>(app_.pool().conninfo());
        listener->exec_script("LISTEN pgrst");
        reload_requested_ = true;  // changes while we were not listening
      }
      const int fd = PQsocket(listener->raw());
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      // A quarter of a second bounds how long stop_ or request_reload() waits to be noticed on a
      // quiet connection.
      timeval timeout{0, 250000};
      if (select(fd + 1, &set, nullptr, nullptr, &timeout) > 0) {
        PQconsumeInput(listener->raw());
        while (PGnotify* n = PQnotifies(listener->raw())) {
          reload_requested_ = true;
          PQfreemem(n);
        }
      }
      // The flag is cleared before the reload, so a change announced meanwhile causes another one.
      // If the reload throws, the listener is dropped and reconnecting raises the flag again.
      if (reload_requested_.exchange(false)) app_.reload_schema();
    } catch (const std::exception& e) {
      log_error(std::string("schema watch: ") + e.what());
      listener.reset();
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

}  // namespace gateway::db
