/*
 * Lets the page restart the program, answering first because the restart ends this instance.
 */
#include "shell/plugins/plugin_host.hpp"

namespace sarvelin::shell {

void register_process_plugin(PluginHost& host) {
  host.bridge.register_plugin("plugin:process|restart", [&host](bridge::Invocation& inv) {
    answer(inv, nullptr);
    if (host.restart) host.restart();
  });
}

}  // namespace sarvelin::shell
