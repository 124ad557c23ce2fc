// What the shell's plugins may reach: the window, its events, deep links and
// the process. Each plugin registers its "plugin:<name>|<command>" handlers.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_env.hpp"
#include "bridge/bridge.hpp"
#include "shell/event_hub.hpp"

namespace sarvelin::shell {

struct PluginHost {
  const app::AppEnv& env;
  bridge::Bridge& bridge;
  bridge::WorkerPool& pool;               // for plugin work that may block
  EventHub& events;
  GtkWindow* window = nullptr;
  std::vector<std::string> launch_urls;       // deep links this process was started with
  std::function<void()> restart;              // starts a new instance and ends this one
};

// One answer helper for plugin handlers.
inline void answer(bridge::Invocation& inv, Json value) { inv.respond(bridge::CommandOutcome::success(std::move(value))); }
inline void refuse(bridge::Invocation& inv, std::string error) { inv.respond(bridge::CommandOutcome::failure(std::move(error))); }

// In registration order: SQL bridge, dialogs, shell, updater, process, deep links;
// then the shell's own groups (app, event).
void register_sql_plugin(PluginHost& host);
void register_dialog_plugin(PluginHost& host);
void register_shell_plugin(PluginHost& host);
void register_process_plugin(PluginHost& host);
void register_deep_link_plugin(PluginHost& host);
void register_app_plugin(PluginHost& host);
void register_event_plugin(PluginHost& host);

}  // namespace sarvelin::shell
