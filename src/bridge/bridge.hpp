// The command bridge: the permission check in front of the dispatcher, the
// plugin commands the shell serves itself, and the dispatcher proper.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "app/app_env.hpp"
#include "bridge/invocation.hpp"
#include "bridge/permissions.hpp"
#include "bridge/worker_pool.hpp"

namespace sarvelin::bridge {

// A plugin command ("plugin:event|listen" and the like), served by the shell.
using PluginHandler = std::function<void(Invocation&)>;

class Bridge {
 public:
  Bridge(const app::AppEnv& env, WorkerPool& pool, const AllowList& acl = allow_list());

  void register_plugin(std::string full_name, PluginHandler handler);

  // From a page: refused with "Command X not allowed by ACL" unless granted.
  void invoke(Invocation invocation);
  // From native code: no permission check.
  void invoke_trusted(Invocation invocation);

  // Invocations that arrive before the setup step are held and served after it.
  void set_ready();

  // The dispatcher: true when the name is a registered command.
  bool dispatch(Invocation& invocation);

 private:
  void route(Invocation invocation);

  const app::AppEnv& env_;
  WorkerPool& pool_;
  const AllowList& acl_;
  std::map<std::string, PluginHandler, std::less<>> plugins_;
  std::mutex ready_mutex_;
  bool ready_ = false;
  std::deque<Invocation> held_;
};

}  // namespace sarvelin::bridge
