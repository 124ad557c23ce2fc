// Carries the page's invocations to the bridge and their answers back.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "bridge/bridge.hpp"

namespace sarvelin::shell {

// Registers the message handler "sarvelin" with replies on `manager` and
// injects the page-side bridge object into the top frame of pages from
// `local_origins` (the embedded assets, and the development server when used).
// Only those pages count as local for the permission check.
void install_ipc_channel(WebKitUserContentManager* manager, bridge::Bridge& bridge, const char* window_label,
                         std::vector<std::string> local_origins);

}  // namespace sarvelin::shell
