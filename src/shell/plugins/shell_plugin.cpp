// Opening addresses in the desktop's browser, and the converter as the only
// program the page may start.
#include <chrono>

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

  host.bridge.register_plugin("plugin:shell|execute", [&host](bridge::Invocation& inv) {
    std::string program;
    bool sidecar = false;
    std::vector<std::string> args;
    try {
      bridge::Args a(inv.command, inv.args);
      program = a.get<std::string>("program");
      sidecar = a.get<std::optional<bool>>("sidecar").value_or(false);
      args = a.get<std::optional<std::vector<std::string>>>("args").value_or(std::vector<std::string>{});
    } catch (const std::exception& e) {
      refuse(inv, e.what());
      return;
    }
    if (program != "wkhtmltopdf" || !sidecar) {
      refuse(inv, "program not allowed on the configured shell scope: " + program);
      return;
    }
    args.insert(args.begin(), "wkhtmltopdf");
    host.pool.post([args, responder = std::move(inv.respond)]() {
      try {
        auto r = platform::run_process(args, std::chrono::minutes(2));
        responder(bridge::CommandOutcome::success(
            {{"code", r.timed_out ? Json(nullptr) : Json(r.exit_code)}, {"signal", nullptr},
             {"stdout", r.stdout_text}, {"stderr", r.stderr_text}}));
      } catch (const std::exception& e) {
        responder(bridge::CommandOutcome::failure(e.what()));
      }
    });
  });
}

}  // namespace sarvelin::shell
