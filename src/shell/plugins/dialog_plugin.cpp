// Native message dialogs.
#include "shell/plugins/plugin_host.hpp"

namespace sarvelin::shell {

// Shows a modal message box without holding up the main loop: the handler returns once the box is
// visible, and the page gets its answer when the user closes it.
void register_dialog_plugin(PluginHost& host) {
  host.bridge.register_plugin("plugin:dialog|message", [&host](bridge::Invocation& inv) {
    std::string message, title, kind;
    try {
      bridge::Args args(inv.command, inv.args);
      message = args.get<std::string>("message");
      title = args.get<std::optional<std::string>>("title").value_or(host.env.config.product_name);
      kind = args.get<std::optional<std::string>>("kind").value_or("info");
    } catch (const std::exception& e) {
      refuse(inv, e.what());
      return;
    }
    const GtkMessageType type =
        kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    // The message is an argument to "%s" and not the format itself, so a text such as "100%s" is
    // shown literally.
    GtkWidget* dialog = gtk_message_dialog_new(host.window, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                               message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // The dialog outlives this handler, so the responder moves to the heap. The response signal,
    // which GTK also sends when the box is closed without the button, answers and then frees it.
    auto* responder = new bridge::Responder(std::move(inv.respond));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                       auto* r = static_cast<bridge::Responder*>(data);
                       (*r)(bridge::CommandOutcome::success(true));
                       delete r;
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     responder);
    gtk_widget_show(dialog);
  });
}

}  // namespace sarvelin::shell
