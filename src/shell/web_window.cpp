#include "shell/web_window.hpp"

#include "assets/asset_table.hpp"
#include "bridge/document_work.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/backend_trust.hpp"
#include "shell/close_guard.hpp"
#include "shell/context_menu.hpp"
#include "shell/downloads.hpp"
#include "shell/ipc_channel.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/start_placeholder.hpp"
#include "shell/window_placement.hpp"

namespace sarvelin::shell {
namespace {

std::string cache_dir(const std::string& identifier) {
  return (std::filesystem::path(g_get_user_cache_dir()) / identifier).string();
}

// The window icon is the 32 x 32 page icon of the embedded assets.
void set_window_icon(GtkWindow* window) {
  auto png = assets::find_asset("/favicon.png");
  if (!png) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document starts without the old one's listeners, and with no work of its own.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  static_cast<EventHub*>(data)->page_reloaded();
  bridge::document_work().set_page_busy(false);
}

}  // namespace

WebWindow create_main_window(const WebWindowOptions& options) {
  const auto& config = options.config;
  // The root path serves the entry page; the router then sees "/" rather than "/index.html".
  const std::string start_url = config.use_dev_server ? config.dev_url : std::string(kAppOrigin) + "/";
  std::vector<std::string> own_origins = {kAppOrigin};
  if (config.use_dev_server) own_origins.push_back(config.dev_url);
  auto backend_certificate = probe_backend_certificate(config.backend_url);

  // The window first, drawn with the start page's look while the web processes start.
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.window.title.c_str());
  window_geometry::SizeRules size_rules;
  size_rules.preferred_width = config.window.width;
  size_rules.preferred_height = config.window.height;
  place_and_remember(window, options.data_dir / "window.json", size_rules);
  gtk_window_set_resizable(window, config.window.resizable);
  gtk_window_set_decorated(window, config.window.decorations);
  gtk_widget_set_name(GTK_WIDGET(window), config.window.label.c_str());
  set_window_icon(window);
  GtkWidget* layers = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), layers);
  GtkWidget* placeholder = make_start_placeholder();
  gtk_overlay_add_overlay(GTK_OVERLAY(layers), placeholder);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(GTK_WIDGET(window));
  wait_until_drawn(placeholder);

  const std::string data_dir = (options.data_dir / "webview").string();
  const std::string cache = cache_dir(config.identifier);
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  register_asset_scheme(context, config.content_security_policy);
  save_downloads_to(context, options.downloads_dir);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_ipc_channel(content, options.bridge, config.window.label.c_str(), own_origins);
  // The settings go in with the view, so that it is made for drawing without GL from the start.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      // Forms and tables need no compositor: drawing without one shows the first frame
      // sooner, above all where GL is emulated in software (a virtual machine, Xvfb).
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_set_data(G_OBJECT(content), "sarvelin-view", view);
  g_object_unref(content);

  // For diagnosing a page from a terminal (and for the window tests).
  if (g_getenv("SARVELIN_WEB_CONSOLE") != nullptr) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_object_unref(settings);
  install_navigation_policy(view, own_origins);
  install_context_menu_policy(view);
  options.events.attach(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &options.events);
  remove_after_first_load(view, placeholder);
  gtk_container_add(GTK_CONTAINER(layers), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  install_close_guard(window, view);

  // The page may call the backend as soon as it runs: its certificate is trusted first.
  trust_probed_certificate(context, backend_certificate);
  g_object_unref(context);
  webkit_web_view_load_uri(view, start_url.c_str());
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return {window, view};
}

}  // namespace sarvelin::shell
