/*
 * Replaces the web engine's context menu with a short, relabelled one and logs what happened. The
 * label table doubles as the filter: an action without a label is not kept. On each right click
 * the handler records the offered actions, lets the filter rebuild the menu in place, and tells
 * WebKit whether to show the result.
 */
#include "shell/context_menu.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/log.hpp"

namespace sarvelin::shell {
namespace {

// Adding a case here is enough to let another stock action through, because nullptr is what marks
// an action as unwanted.
const char* romanian_label(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return "Decupează";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return "Copiază";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return "Lipește";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return "Selectează tot";
    default: return nullptr;
  }
}

// The engine's identifiers of the menu's actions ("copy", "open-link", ...), comma-separated, or
// "nothing". Identifiers only: an item's label may hold page text (a spelling guess).
std::string action_names(WebKitContextMenu* menu) {
  // The enum class must stay referenced while its values are read, so the unref comes after the
  // loop.
  auto* actions = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  std::string names;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    const GEnumValue* value =
        g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
    if (!names.empty()) names += ',';
    names += value != nullptr ? value->value_nick : "unknown";
  }
  g_type_class_unref(actions);
  return names.empty() ? "nothing" : names;
}

// What kind of spot was clicked: "editable", "link", "image", "media", "selection" (joined by
// '+'), or "document" for the page's plain text and background.
std::string spot_kind(WebKitHitTestResult* hit) {
  // Several kinds can hold at once: selected text in an input field gives "editable+selection".
  std::string kind;
  const auto add = [&kind](bool is, const char* name) {
    if (!is) return;
    if (!kind.empty()) kind += '+';
    kind += name;
  };
  add(webkit_hit_test_result_context_is_editable(hit), "editable");
  add(webkit_hit_test_result_context_is_link(hit), "link");
  add(webkit_hit_test_result_context_is_image(hit), "image");
  add(webkit_hit_test_result_context_is_media(hit), "media");
  add(webkit_hit_test_result_context_is_selection(hit), "selection");
  return kind.empty() ? "document" : kind;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  // The names must be collected before keep_working_items runs, since that call empties the menu.
  // A menu of copy and open-link is logged as offered "copy,open-link" and shown "copy".
  const std::string offered = action_names(menu);
  const bool shown = keep_working_items(menu);
  log::info("shell", "context menu on " + spot_kind(hit) + ": offered " + offered + "; shown " +
                         (shown ? action_names(menu) : std::string("nothing")));
  return shown ? FALSE : TRUE;  // TRUE: handled, no menu
}

void on_context_menu_dismissed(WebKitWebView*, gpointer) { log::info("shell", "context menu closed"); }

}  // namespace

// Works in two passes, because removing items while walking the engine's list would break the
// walk. Only the action values are saved, as the old items do not survive the clearing; new ones
// are then built from them in the engine's order. Separators carry no stock action with a label,
// so they go as well.
bool keep_working_items(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> kept;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    const auto action = webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data));
    if (romanian_label(action) != nullptr) kept.push_back(action);
  }
  webkit_context_menu_remove_all(menu);
  for (const auto action : kept)
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(action, romanian_label(action)));
  return !kept.empty();
}

void install_context_menu_policy(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "context-menu-dismissed", G_CALLBACK(on_context_menu_dismissed), nullptr);
}

}  // namespace sarvelin::shell
