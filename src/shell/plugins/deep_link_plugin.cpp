// Deep links: the URLs the application was opened with, and the desktop
// entry that makes the system hand "sarvelin:" links to this program.
#include "shell/deep_link_registration.hpp"
#include "shell/plugins/plugin_host.hpp"

namespace sarvelin::shell {

void register_deep_link_plugin(PluginHost& host) {
  host.bridge.register_plugin("plugin:deep-link|get_current", [&host](bridge::Invocation& inv) {
    if (host.launch_urls.empty()) {
      answer(inv, nullptr);
      return;
    }
    answer(inv, Json(host.launch_urls));
  });
  host.bridge.register_plugin("plugin:deep-link|is_registered", [](bridge::Invocation& inv) {
    answer(inv, scheme_handler_registered());
  });
  host.bridge.register_plugin("plugin:deep-link|register", [](bridge::Invocation& inv) {
    try {
      register_scheme_handler();
      answer(inv, nullptr);
    } catch (const std::exception& e) {
      refuse(inv, e.what());
    }
  });
  host.bridge.register_plugin("plugin:deep-link|unregister", [](bridge::Invocation& inv) {
    try {
      unregister_scheme_handler();
      answer(inv, nullptr);
    } catch (const std::exception& e) {
      refuse(inv, e.what());
    }
  });
}

}  // namespace sarvelin::shell
