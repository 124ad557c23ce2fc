/*
 * Builds the list of commands a page may call and answers the check the bridge makes before
 * routing. App commands pass through two steps: the manifest names permissions and sets, and the
 * capability grants some of them, which AllowList flattens into one set of command names. Plugin
 * commands skip the manifest and are listed in the capability directly. The default list is built
 * once, on first use, and a grant that names no known permission or set throws then instead of
 * being ignored.
 */
#include "bridge/permissions.hpp"

#include <algorithm>
#include <stdexcept>

namespace sarvelin::bridge {
namespace {

// Makes a permission for one command: "open_document" gets the identifier "allow-open-document".
// Underscores change only in the identifier; the command keeps them, since it is compared with the
// invoked name.
Permission allow(std::string command) {
  std::string id = "allow-" + command;
  std::replace(id.begin(), id.end(), '_', '-');
  return {id, {std::move(command)}};
}

// Yields full names such as "plugin:dialog|message"; the bridge finds a handler only if it was
// registered under exactly the same text.
std::vector<std::string> plugin(std::string_view name, std::initializer_list<std::string_view> commands) {
  std::vector<std::string> out;
  for (auto c : commands) out.push_back("plugin:" + std::string(name) + "|" + std::string(c));
  return out;
}

AppManifest build_manifest() {
  AppManifest m;
  // An app command needs an entry here and a grant in build_capability before a page can call it.
  // The two update commands share one permission and so are granted together.
  m.permissions = {
      {"allow-app-updates", {"check_for_updates", "install_update"}},
      allow("cache_school_images"),
      allow("delete_document_file"),
      allow("download_document"),
      allow("generate_document_pdf"),
      allow("generate_pdf_from_html"),
      allow("list_template_files"),
      allow("open_document"),
      allow("print_document"),
      allow("save_and_open_pdf"),
      allow("save_template_file"),
  };
  // Members are the hyphenated permission identifiers, not command names.
  m.sets = {{"allow-documents",
             "",
             {"allow-generate-document-pdf", "allow-generate-pdf-from-html", "allow-open-document",
              "allow-download-document", "allow-print-document", "allow-delete-document-file",
              "allow-save-template-file", "allow-list-template-files", "allow-save-and-open-pdf",
              "allow-cache-school-images"}}};
  return m;
}

Capability build_capability() {
  Capability c;
  c.identifier = "main-capability";
  c.windows = {"main"};
  c.local_only = true;
  // A grant may name a permission or a set: "allow-documents" is a set of ten permissions,
  // "allow-app-updates" a single permission with two commands.
  c.app_grants = {"allow-documents", "allow-app-updates"};
  const std::vector<std::vector<std::string>> groups = {
      plugin("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                     "supports_multiple_windows", "version", "shell_version"}),
      plugin("deep-link", {"get_current", "is_registered", "register", "unregister"}),
      plugin("dialog", {"message"}),
      plugin("event", {"emit", "emit_to", "listen", "unlisten"}),
      plugin("image", {"from_bytes", "from_path", "new", "rgba", "size"}),
      plugin("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
                      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                      "set_checked", "set_enabled", "set_icon", "set_text", "text"}),
      plugin("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                      "resolve_directory"}),
      plugin("process", {"restart"}),
      plugin("resources", {"close"}),
      // The converter is run by the document commands alone, with arguments of
      // their own: the page may not start it (or any program) itself.
      plugin("shell", {"open"}),
      plugin("sql", {"close", "execute", "load", "select"}),
      plugin("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
                      "set_title", "set_tooltip", "set_visible"}),
      plugin("updater", {"check", "download", "download_and_install", "install"}),
      plugin("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}),
      plugin("window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                        "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
                        "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}),
  };
  for (const auto& g : groups) c.plugin_commands.insert(c.plugin_commands.end(), g.begin(), g.end());
  return c;
}

// Permissions are searched before sets, so an identifier used for both means the permission. Sets
// may contain sets, which the recursion resolves; a set that contained itself would recurse
// without end.
void add_grant(const AppManifest& m, const std::string& id, std::set<std::string, std::less<>>& out) {
  for (const auto& p : m.permissions)
    if (p.identifier == id) {
      out.insert(p.commands.begin(), p.commands.end());
      return;
    }
  for (const auto& s : m.sets)
    if (s.identifier == id) {
      for (const auto& member : s.members) add_grant(m, member, out);
      return;
    }
  throw std::logic_error("unknown permission " + id);
}

}  // namespace

const AppManifest& app_manifest() {
  static const AppManifest m = build_manifest();
  return m;
}

const Capability& main_capability() {
  static const Capability c = build_capability();
  return c;
}

AllowList::AllowList(const AppManifest& manifest, const Capability& capability)
    : windows_(capability.windows), local_only_(capability.local_only) {
  for (const auto& grant : capability.app_grants) add_grant(manifest, grant, commands_);
  commands_.insert(capability.plugin_commands.begin(), capability.plugin_commands.end());
}

// Three tests must pass: a local page if the capability demands one, a listed window, and an exact
// command name, without patterns. The webview label is not looked at. With the default list,
// "open_document" from "main" passes on a local page and is refused at the first test on any
// other.
bool AllowList::allows(std::string_view command, std::string_view window, std::string_view, bool local_page) const {
  if (local_only_ && !local_page) return false;
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) return false;
  return commands_.find(command) != commands_.end();
}

const AllowList& allow_list() {
  static const AllowList list(app_manifest(), main_capability());
  return list;
}

}  // namespace sarvelin::bridge
