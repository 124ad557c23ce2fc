// Closing the window asks the page first: while the page holds work that a
// close would cut short (it keeps a "beforeunload" handler then, as a document
// being made does until its record is stored), the user is asked whether to
// close anyway; otherwise the window closes at once.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace sarvelin::shell {

// The question asked when the page holds unfinished work.
inline constexpr const char* kCloseWhileBusyQuestion = "Se generează un document. Închideți oricum?";

// From now on a close request of `window` goes through the page in `view`. A
// page that does not answer does not keep the window open: a second request
// while the first is unanswered closes it.
void install_close_guard(GtkWindow* window, WebKitWebView* view);

}  // namespace sarvelin::shell
