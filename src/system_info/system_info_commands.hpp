// The command bodies of the diagnostics: they answer at once, never with an error.
#pragma once

#include "bridge/command.hpp"

namespace sarvelin::system_info {

Json get_system_info_command(const bridge::Args& args, const app::AppEnv& env);
Json get_network_status_command(const bridge::Args& args, const app::AppEnv& env);
Json get_performance_metrics_command(const bridge::Args& args, const app::AppEnv& env);
Json health_check_command(const bridge::Args& args, const app::AppEnv& env);

}  // namespace sarvelin::system_info
