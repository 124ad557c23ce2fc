#include "shell/close_guard.hpp"

#include "bridge/document_work.hpp"

namespace sarvelin::shell {
namespace {

struct CloseGuard {
  GtkWindow* window = nullptr;
  GtkWidget* question = nullptr;  // on screen while the user decides
};

GtkWidget* new_question(GtkWindow* parent) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                             kCloseWhileBusyQuestion);
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Anulează", GTK_RESPONSE_CANCEL, "Închide", GTK_RESPONSE_ACCEPT,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return dialog;
}

// "Închide" closes the window (the work still running is the user's choice to
// lose); anything else leaves it as it was, and the next close request asks
// again if work still runs then.
void on_answer(GtkDialog* dialog, gint response, gpointer data) {
  auto* guard = static_cast<CloseGuard*>(data);
  guard->question = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == GTK_RESPONSE_ACCEPT) gtk_widget_destroy(GTK_WIDGET(guard->window));
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* guard = static_cast<CloseGuard*>(data);
  if (guard->question != nullptr) {
    gtk_window_present(GTK_WINDOW(guard->question));
    return TRUE;
  }
  if (!bridge::document_work().busy()) return FALSE;
  guard->question = new_question(guard->window);
  g_signal_connect(guard->question, "response", G_CALLBACK(on_answer), guard);
  gtk_widget_show(guard->question);
  return TRUE;
}

// The page asks to stay while it navigates away with work of its own: the
// user decides, with the same question.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  auto* guard = static_cast<CloseGuard*>(data);
  GtkWidget* question = new_question(guard->window);
  const gint response = gtk_dialog_run(GTK_DIALOG(question));
  gtk_widget_destroy(question);
  webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_ACCEPT);
  return TRUE;
}

}  // namespace

void install_close_guard(GtkWindow* window, WebKitWebView* view) {
  auto* guard = new CloseGuard{window, nullptr};
  g_object_set_data_full(G_OBJECT(window), "sarvelin-close-guard", guard, [](gpointer p) {
    auto* closing = static_cast<CloseGuard*>(p);
    if (closing->question != nullptr) gtk_widget_destroy(closing->question);
    delete closing;
  });
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), guard);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), guard);
}

}  // namespace sarvelin::shell
