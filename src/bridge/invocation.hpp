#pragma once

#include <string>

#include "bridge/command.hpp"

namespace sarvelin::bridge {

// One call from a page (or from native code): name, camelCase arguments, who
// called, and the one-shot responder.
struct Invocation {
  std::string command;
  Json args = Json::object();
  std::string window_label = "main";
  std::string webview_label = "main";
  bool local_page = true;  // served from the embedded assets
  Responder respond;
};

}  // namespace sarvelin::bridge
