// What the window shows from its first frame until the web view has drawn the start
// page: the start page's spinner on white, drawn natively, so that the window is never
// blank while the web processes start.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace sarvelin::shell {

// An opaque widget for the window's overlay layer.
GtkWidget* make_start_placeholder();

// Runs the main loop until the window has drawn once (or a short limit has passed).
void wait_until_drawn(GtkWidget* widget);

// Removes the placeholder once the view's first page has loaded (or failed to).
void remove_after_first_load(WebKitWebView* view, GtkWidget* placeholder);

}  // namespace sarvelin::shell
