// The desktop entry that makes the system open "sarvelin:" links with this program.
#pragma once

namespace sarvelin::shell {

inline constexpr const char* kDeepLinkScheme = "sarvelin";
// The class of the application's windows (WM_CLASS), which the desktop entry names.
inline constexpr const char* kWindowClass = "Sarvelin";

bool scheme_handler_registered();
// Writes the entry for the running executable and makes it the scheme's handler.
void register_scheme_handler();
void unregister_scheme_handler();

}  // namespace sarvelin::shell
