#pragma once

#include <webkit2/webkit2.h>

namespace sarvelin::shell {

// The web engine's own right-click menu keeps only what works in this window (cut, copy, paste,
// select all), labelled in Romanian; with none of them it shows no menu at all. With
// SARVELIN_LOG=info each right click is logged: the kind of spot, the engine's actions offered
// there and those shown (identifiers only, no page text), and a shown menu's closing.
void install_context_menu_policy(WebKitWebView* view);

// The rule itself: leaves in `menu` only those items, relabelled; false when none is left (no
// menu is shown then).
bool keep_working_items(WebKitContextMenu* menu);

}  // namespace sarvelin::shell
