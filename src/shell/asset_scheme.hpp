// The custom URL scheme that serves the embedded web interface to the window.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace sarvelin::shell {

inline constexpr const char* kAssetScheme = "app";
inline constexpr const char* kAppOrigin = "app://localhost";

// Registers the scheme as secure and CORS-enabled on `context`; every HTML
// answer carries `policy` with its per-page additions.
void register_asset_scheme(WebKitWebContext* context, const std::string& policy);

}  // namespace sarvelin::shell
