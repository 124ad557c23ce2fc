#include "shell/context_menu.hpp"

#include <utility>
#include <vector>

namespace sarvelin::shell {
namespace {

const char* romanian_label(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT: return "Decupează";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return "Copiază";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return "Lipește";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return "Selectează tot";
    default: return nullptr;
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return keep_working_items(menu) ? FALSE : TRUE;  // TRUE: handled, no menu
}

}  // namespace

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
}

}  // namespace sarvelin::shell
