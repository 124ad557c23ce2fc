// What the shell hands every command besides its JSON arguments.
#pragma once

#include <filesystem>

#include "app/pending_update.hpp"
#include "config/app_config.hpp"

namespace sarvelin::app {

struct AppEnv {
  const config::AppConfig& config;
  std::filesystem::path data_dir;       // the application data folder (exists, mode 0700)
  std::filesystem::path downloads_dir;  // the user's download folder
  PendingUpdate& pending_update;
};

}  // namespace sarvelin::app
