/*
 * Tracks which page handlers listen to each event and delivers events by running a script call in
 * the attached view. A listener entry is removed with its last handler, so the presence of the key
 * alone means that someone listens. The held queue is separate from the listeners and is flushed
 * in arrival order by listen.
 */
#include "shell/event_hub.hpp"

#include <algorithm>

namespace sarvelin::shell {

void EventHub::listen(const std::string& event, std::int64_t handler_id) {
  listeners_[event].push_back(handler_id);
  auto held = held_.find(event);
  if (held == held_.end()) return;
  // The queue leaves the map before anything is sent, so a later listener does not receive the
  // same payloads again.
  auto payloads = std::move(held->second);
  held_.erase(held);
  for (const auto& payload : payloads) emit(event, payload);
}

void EventHub::unlisten(const std::string& event, std::int64_t handler_id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  std::erase(it->second, handler_id);
  if (it->second.empty()) listeners_.erase(it);
}

bool EventHub::has_listener(const std::string& event) const { return listeners_.count(event) > 0; }

void EventHub::emit(const std::string& event, const Json& payload) {
  if (view_ == nullptr || !has_listener(event)) return;
  const std::string script = "window.__SARVELIN_IPC__&&window.__SARVELIN_IPC__.__emit(" + Json(event).dump() + "," +
                             payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void EventHub::emit_or_hold(const std::string& event, const Json& payload) {
  if (has_listener(event))
    emit(event, payload);
  else
    held_[event].push_back(payload);
}

// Held payloads are kept: they wait for the new page's first listener.
void EventHub::page_reloaded() { listeners_.clear(); }

}  // namespace sarvelin::shell
