/*
 * Connects messages posted by the page to the command bridge. A JSON text becomes an Invocation
 * carrying the window label and the local-page flag, and the bridge answers through a callback
 * that replies on the main loop. The content manager owns the channel state, and the view must be
 * stored on it as "sarvelin-view", or no page counts as local.
 */
#include "shell/ipc_channel.hpp"

#include <string>

#include "shell/main_thread.hpp"

extern "C" const char sarvelin_ipc_bridge_js[];

namespace sarvelin::shell {
namespace {

struct ChannelState {
  bridge::Bridge* bridge;
  std::string window_label;
  std::vector<std::string> local_origins;
};

bool is_local_page(const ChannelState& state, WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (uri == nullptr) return false;
  for (const auto& origin : state.local_origins)
    if (std::string(uri).rfind(origin + "/", 0) == 0) return true;
  return false;
}

gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* state = static_cast<ChannelState*>(data);
  // The manager belongs to one view; find it for the local-page check.
  auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(manager), "sarvelin-view"));

  bridge::Invocation inv;
  inv.window_label = state->window_label;
  inv.webview_label = state->window_label;
  inv.local_page = is_local_page(*state, view);

  // The answer may come after this handler has returned, so the reply and the script context are
  // kept alive until then. The posted work drops both references, which means respond has to be
  // called exactly once: no call leaks them, a second call releases them twice.
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  inv.respond = [reply, context](bridge::CommandOutcome outcome) {
    Json envelope = outcome.ok ? Json{{"ok", true}, {"value", std::move(outcome.value)}}
                               : Json{{"ok", false}, {"error", std::move(outcome.error)}};
    std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    post_to_main([reply, context, text = std::move(text)]() {
      JSCValue* answer = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  };

  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  try {
    Json message = Json::parse(text ? text : "");
    inv.command = message.at("cmd").get<std::string>();
    // Arguments that are absent or not an object become an empty object, so the bridge receives an
    // object either way.
    inv.args = message.contains("args") && message["args"].is_object() ? message["args"] : Json::object();
  } catch (const std::exception&) {
    g_free(text);
    inv.respond(bridge::CommandOutcome::failure("invalid invocation message"));
    return TRUE;
  }
  g_free(text);
  state->bridge->invoke(std::move(inv));
  return TRUE;
}

}  // namespace

void install_ipc_channel(WebKitUserContentManager* manager, bridge::Bridge& bridge, const char* window_label,
                         std::vector<std::string> local_origins) {
  auto* state = new ChannelState{&bridge, window_label, std::move(local_origins)};
  g_object_set_data_full(G_OBJECT(manager), "sarvelin-channel", state,
                         [](gpointer p) { delete static_cast<ChannelState*>(p); });
  // Connected before the handler is registered, so that no message arrives without a receiver.
  g_signal_connect(manager, "script-message-with-reply-received::sarvelin", G_CALLBACK(on_message), state);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "sarvelin", nullptr);

  std::vector<std::string> patterns;
  for (const auto& origin : state->local_origins) patterns.push_back(origin + "/*");
  // These pointers look into the strings of `patterns`, which must be complete before this loop,
  // since growing that vector could move them. The closing null marks the end of the list.
  std::vector<const char*> allow;
  for (const auto& p : patterns) allow.push_back(p.c_str());
  allow.push_back(nullptr);
  WebKitUserScript* script = webkit_user_script_new(sarvelin_ipc_bridge_js, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace sarvelin::shell
