#include "shell/close_guard.hpp"

namespace sarvelin::shell {
namespace {

struct CloseGuard {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool asking_page = false;  // a close request went to the page, no answer yet
  bool asking_user = false;  // the question is on screen
};

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* guard = static_cast<CloseGuard*>(data);
  if (guard->asking_user) return TRUE;
  if (guard->asking_page) return FALSE;  // the page did not answer: close
  guard->asking_page = true;
  webkit_web_view_try_close(guard->view);
  return TRUE;
}

// The page agreed (it held no work, or the user chose to close anyway).
void on_page_closed(WebKitWebView*, gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(static_cast<CloseGuard*>(data)->window));
}

bool user_closes_anyway(GtkWindow* parent) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                             kCloseWhileBusyQuestion);
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Anulează", GTK_RESPONSE_CANCEL, "Închide", GTK_RESPONSE_ACCEPT,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_ACCEPT;
}

// The page's "beforeunload" handler asked to stay: the user decides. A "no"
// leaves the window as it was; the next close request asks the page again.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  auto* guard = static_cast<CloseGuard*>(data);
  guard->asking_page = false;
  guard->asking_user = true;
  webkit_script_dialog_confirm_set_confirmed(dialog, user_closes_anyway(guard->window));
  guard->asking_user = false;
  return TRUE;
}

}  // namespace

void install_close_guard(GtkWindow* window, WebKitWebView* view) {
  auto* guard = new CloseGuard{window, view};
  g_object_set_data_full(G_OBJECT(window), "sarvelin-close-guard", guard,
                         [](gpointer p) { delete static_cast<CloseGuard*>(p); });
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), guard);
  g_signal_connect(view, "close", G_CALLBACK(on_page_closed), guard);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), guard);
}

}  // namespace sarvelin::shell
