// Opening addresses in the desktop's browser. The page starts no program:
// the converter is run by the document commands alone.
#include "platform/child_process.hpp"
#include "shell/plugins/plugin_host.hpp"

namespace sarvelin::shell {
namespace {

bool is_web_address(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

void register_shell_plugin(PluginHost& host) {
  // Only web addresses: a file URL from the page could start any local program.
  host.bridge.register_plugin("plugin:shell|open", [&host](bridge::Invocation& inv) {
    std::string path;
    try {
      path = bridge::Args(inv.command, inv.args).get<std::string>("path");
    } catch (const std::exception& e) {
      refuse(inv, e.what());
      return;
    }
    if (!is_web_address(path)) {
      refuse(inv, "Scoped command argument at position 0 was found, but failed regex validation ^https?://");
      return;
    }
    host.pool.post([path, responder = std::move(inv.respond)]() {
      try {
        platform::open_with_default_app(path);
        responder(bridge::CommandOutcome::success(nullptr));
      } catch (const std::exception& e) {
        responder(bridge::CommandOutcome::failure(e.what()));
      }
    });
  });
}

}  // namespace sarvelin::shell
