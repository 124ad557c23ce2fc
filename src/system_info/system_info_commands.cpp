/*
 * Fits the diagnostics to the bridge's command signature: the bodies ignore their arguments and
 * environment and return facts gathered at the call, or a fixed "OK" for the health check.
 */
#include "system_info/system_info_commands.hpp"

#include "system_info/system_info.hpp"

namespace sarvelin::system_info {

Json get_system_info_command(const bridge::Args&, const app::AppEnv&) { return get_system_info().to_json(); }
Json get_network_status_command(const bridge::Args&, const app::AppEnv&) { return get_network_status().to_json(); }
Json get_performance_metrics_command(const bridge::Args&, const app::AppEnv&) {
  return get_performance_metrics().to_json();
}
Json health_check_command(const bridge::Args&, const app::AppEnv&) { return "OK"; }

}  // namespace sarvelin::system_info
