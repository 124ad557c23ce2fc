// Closing the window while document work runs (a document command, or the
// page's own steps around one, such as storing the document's record) asks the
// user first; otherwise the window closes at once. The decision is the native
// side's own, taken at once from its account of running work: the page is
// never asked, so a busy or stuck page cannot hold the window or lose the
// question.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace sarvelin::shell {

// The question asked when document work runs.
inline constexpr const char* kCloseWhileBusyQuestion = "Se generează un document. Închideți oricum?";

// From now on a close request of `window` goes through the guard. The page in
// `view` may still ask to stay when it navigates away ("beforeunload"): the
// same question is asked then.
void install_close_guard(GtkWindow* window, WebKitWebView* view);

}  // namespace sarvelin::shell
