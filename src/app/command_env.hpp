// Builds what commands run in outside the window: the data folder, the
// downloads folder and the shared update slot. Used by the shell and the
// command-line test tool alike.
#pragma once

#include <memory>

#include "app/app_env.hpp"

namespace sarvelin::app {

struct CommandEnvHolder {
  PendingUpdate pending_update;
  std::unique_ptr<AppEnv> env;
};

// Resolves the folders of this user; the data folder is not created here.
std::unique_ptr<CommandEnvHolder> make_command_env();

}  // namespace sarvelin::app
