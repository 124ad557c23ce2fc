// The main window's size and place on screen: fitted to the work area of the monitor it opens
// on and remembered between starts in a small file of the application's data folder.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>

#include "core/window_geometry.hpp"

namespace sarvelin::shell {

// Sizes and places `window` (not shown yet) as the stored geometry in `file` and the monitor
// allow, then keeps `file` up to date as the user moves, resizes, maximises or restores it.
void place_and_remember(GtkWindow* window, const std::filesystem::path& file,
                        const window_geometry::SizeRules& rules);

}  // namespace sarvelin::shell
