// The shell's own command groups that the page uses: application identity and events.
#include "bridge/document_work.hpp"
#include "shell/plugins/plugin_host.hpp"

namespace sarvelin::shell {

// Each command answers with a fixed value. The handler holds its own copy, taken at registration,
// so a later change to the configuration would not show.
void register_app_plugin(PluginHost& host) {
  const auto& config = host.env.config;
  auto constant = [&host](const char* name, Json value) {
    host.bridge.register_plugin(std::string("plugin:app|") + name,
                                [value](bridge::Invocation& inv) { answer(inv, value); });
  };
  constant("version", config.version);
  constant("name", config.product_name);
  constant("identifier", config.identifier);
  constant("shell_version", "1.0.0");
  constant("bundle_type", "deb");
  constant("supports_multiple_windows", false);
}

// The handlers keep a reference to the host, which must outlive them. Exceptions from reading
// arguments are turned into refusals, so the page gets an answer.
void register_event_plugin(PluginHost& host) {
  host.bridge.register_plugin("plugin:event|listen", [&host](bridge::Invocation& inv) {
    try {
      bridge::Args args(inv.command, inv.args);
      host.events.listen(args.get<std::string>("event"), args.get<std::int64_t>("handler"));
      answer(inv, nullptr);
    } catch (const std::exception& e) {
      refuse(inv, e.what());
    }
  });
  host.bridge.register_plugin("plugin:event|unlisten", [&host](bridge::Invocation& inv) {
    try {
      bridge::Args args(inv.command, inv.args);
      // The hub knows a listener only by its handler number, so "eventId" must carry the number
      // that was given to listen as "handler".
      host.events.unlisten(args.get<std::string>("event"), args.get<std::int64_t>("eventId"));
      answer(inv, nullptr);
    } catch (const std::exception& e) {
      refuse(inv, e.what());
    }
  });
  auto emit = [&host](bridge::Invocation& inv) {
    try {
      bridge::Args args(inv.command, inv.args);
      const auto event = args.get<std::string>("event");
      const auto payload = args.get<Json>("payload");
      // This event also updates native state, whether or not anyone listens. Only a JSON true
      // marks the page as busy; false, null or a value of another type clears the mark.
      if (event == bridge::kDocumentWorkEvent) bridge::document_work().set_page_busy(payload.is_boolean() && payload.get<bool>());
      host.events.emit(event, payload);
      answer(inv, nullptr);
    } catch (const std::exception& e) {
      refuse(inv, e.what());
    }
  };
  // The hub serves a single view, so both commands deliver in the same way.
  host.bridge.register_plugin("plugin:event|emit", emit);
  host.bridge.register_plugin("plugin:event|emit_to", emit);
}

}  // namespace sarvelin::shell
