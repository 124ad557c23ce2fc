// The window "main": a GTK window holding the web view that shows the
// embedded web interface.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"
#include "config/app_config.hpp"
#include "shell/event_hub.hpp"

namespace sarvelin::shell {

struct WebWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

struct WebWindowOptions {
  const config::AppConfig& config;
  std::filesystem::path data_dir;  // web storage lives under it, so it survives a restart
  std::filesystem::path downloads_dir;  // where the page's downloads are saved
  bridge::Bridge& bridge;
  EventHub& events;
};

// Creates, shows and starts loading the window. Closing it (once the page
// agrees, see close_guard.hpp) quits the main loop.
WebWindow create_main_window(const WebWindowOptions& options);

}  // namespace sarvelin::shell
