// The command bodies of the updater: check_for_updates, install_update and
// record_update_check.
#pragma once

#include "bridge/command.hpp"

namespace sarvelin::updater {

Json check_for_updates_command(const bridge::Args& args, const app::AppEnv& env);
Json install_update_command(const bridge::Args& args, const app::AppEnv& env);
Json record_update_check_command(const bridge::Args& args, const app::AppEnv& env);

}  // namespace sarvelin::updater
