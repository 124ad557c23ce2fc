// The application configuration, fixed at build time. Hosts, keys and
// endpoints come from the build profile (config/profiles/*.cmake).
#pragma once

#include <string>
#include <vector>

#include "core/json.hpp"

namespace sarvelin::config {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // embedded page, or the development server
  int width = 0;
  int height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool drag_drop_enabled = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string crate_name;  // the product word in lower case
  WindowConfig window;
  std::string content_security_policy;  // directives in order, "; " between them
  std::string dev_url;                  // development server, used when SARVELIN_DEV is set at build time
  bool use_dev_server = false;
  std::vector<std::string> external_bins;  // programs shipped beside the application
  Json plugins;                            // plugin name -> settings object

  // Build settings the native commands read.
  std::string backend_url;  // the hosted backend (the local stand-in in the local profile)
  std::vector<std::string> allowed_storage_host_endings;
  std::string update_endpoint;
  std::string update_pubkey;
};

// The one configuration of this build.
const AppConfig& app_config();

}  // namespace sarvelin::config
