/*
 * The environment refers to the update slot inside the same heap-allocated holder, so it stays
 * valid only while that holder lives.
 */
#include "app/command_env.hpp"

#include "platform/user_dirs.hpp"

namespace sarvelin::app {

std::unique_ptr<CommandEnvHolder> make_command_env() {
  auto holder = std::make_unique<CommandEnvHolder>();
  const auto& config = config::app_config();
  holder->env.reset(new AppEnv{config, platform::app_data_dir(config.identifier), platform::downloads_dir(),
                               holder->pending_update});
  return holder;
}

}  // namespace sarvelin::app
