// Events from the native side to the page. The page subscribes through
// "plugin:event|listen"; an event emitted before anyone listens to it can be
// held until the first listener arrives (deep links at cold start).
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace sarvelin::shell {

class EventHub {
 public:
  void attach(WebKitWebView* view) { view_ = view; }

  void listen(const std::string& event, std::int64_t handler_id);
  void unlisten(const std::string& event, std::int64_t handler_id);
  bool has_listener(const std::string& event) const;

  // Delivers at once to the page's listeners (dropped when there are none).
  void emit(const std::string& event, const Json& payload);
  // Delivers now when someone listens, else when the first listener arrives.
  void emit_or_hold(const std::string& event, const Json& payload);

  // A new page forgets the old page's listeners.
  void page_reloaded();

 private:
  WebKitWebView* view_ = nullptr;
  std::map<std::string, std::vector<std::int64_t>> listeners_;
  std::map<std::string, std::vector<Json>> held_;
};

}  // namespace sarvelin::shell
