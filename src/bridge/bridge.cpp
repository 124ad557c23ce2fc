#include "bridge/bridge.hpp"

#include <exception>
#include <memory>

#include "bridge/command_table.hpp"
#include "bridge/document_work.hpp"

namespace sarvelin::bridge {
namespace {

CommandOutcome run_body(const CommandSpec& spec, const Invocation& inv, const app::AppEnv& env) {
  try {
    Args args(inv.command, inv.args);
    return CommandOutcome::success(spec.body(args, env));
  } catch (const CommandError& e) {
    return CommandOutcome::failure(e.what());
  } catch (const std::exception& e) {
    return CommandOutcome::failure(e.what());
  } catch (...) {
    return CommandOutcome::failure("Command " + inv.command + " failed");
  }
}

}  // namespace

Bridge::Bridge(const app::AppEnv& env, WorkerPool& pool, const AllowList& acl) : env_(env), pool_(pool), acl_(acl) {}

void Bridge::register_plugin(std::string full_name, PluginHandler handler) {
  plugins_[std::move(full_name)] = std::move(handler);
}

void Bridge::invoke(Invocation invocation) {
  if (!acl_.allows(invocation.command, invocation.window_label, invocation.webview_label, invocation.local_page)) {
    invocation.respond(CommandOutcome::failure("Command " + invocation.command + " not allowed by ACL"));
    return;
  }
  invoke_trusted(std::move(invocation));
}

void Bridge::invoke_trusted(Invocation invocation) {
  {
    std::lock_guard lock(ready_mutex_);
    if (!ready_) {
      held_.push_back(std::move(invocation));
      return;
    }
  }
  route(std::move(invocation));
}

void Bridge::set_ready() {
  std::deque<Invocation> held;
  {
    std::lock_guard lock(ready_mutex_);
    ready_ = true;
    held.swap(held_);
  }
  for (auto& inv : held) route(std::move(inv));
}

void Bridge::route(Invocation invocation) {
  if (auto it = plugins_.find(invocation.command); it != plugins_.end()) {
    it->second(invocation);
    return;
  }
  if (!dispatch(invocation))
    invocation.respond(CommandOutcome::failure("Command " + invocation.command + " not found"));
}

bool Bridge::dispatch(Invocation& invocation) {
  const CommandSpec* spec = find_command(invocation.command);
  if (spec == nullptr) return false;
  // A document command counts from the moment it is accepted (queued work
  // would be cut short by a close as well) until its answer is handed over.
  std::shared_ptr<DocumentWork::Guard> counted;
  if (spec->work == Work::Document) counted = std::make_shared<DocumentWork::Guard>(document_work());
  if (spec->runs == Runs::AtOnce) {
    invocation.respond(run_body(*spec, invocation, env_));
    return true;
  }
  // The task holds the environment, not the bridge: a task still running at
  // shutdown may outlive the bridge, never the environment. A task dropped
  // unrun (the pool stopping) releases its count with it.
  pool_.post([spec, inv = std::move(invocation), &env = env_, counted = std::move(counted)]() mutable {
    auto outcome = run_body(*spec, inv, env);
    inv.respond(std::move(outcome));
    counted.reset();
  });
  return true;
}

}  // namespace sarvelin::bridge
