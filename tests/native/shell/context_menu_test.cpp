/*
 * Checks which entries stay in the web view's context menu and how they are labelled. Each case
 * builds a real WebKit menu from stock actions, lets the filter edit it in place, then reads the
 * remaining actions and labels back for comparison.
 */
#include "shell/context_menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Items = std::vector<std::pair<WebKitContextMenuAction, std::string>>;

// The caller owns the returned menu and must unref it. The new items are floating references that
// the menu takes over when they are appended, so they need no release of their own.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (const auto action : actions) webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
  return menu;
}

Items items_of(WebKitContextMenu* menu) {
  Items out;
  // The list belongs to the menu and is only walked here, not freed.
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    auto* menu_item = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    // GtkAction is deprecated in GTK 3, so the warnings are silenced around these calls alone.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkAction* action = webkit_context_menu_item_get_action(menu_item);
    // A missing action or label ends up as empty text, because a std::string must not be built
    // from a null pointer.
    const char* label = action != nullptr ? gtk_action_get_label(action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    out.emplace_back(webkit_context_menu_item_get_stock_action(menu_item), label != nullptr ? label : "");
  }
  return out;
}

struct MenuCase {
  const char* where;
  std::vector<WebKitContextMenuAction> offered;  // what the engine puts in its menu there
  Items shown;                                   // empty: no menu at all
};

// Kept entries hold their order and get Romanian labels. In a field, cut, copy, paste and select
// all remain, while spelling guesses, delete, input methods and Unicode go.
TEST(ContextMenu, ShowsOnlyWhatWorksHereInRomanian) {
  const MenuCase cases[] = {
      {"the page's background",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       {}},
      {"a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
       {}},
      {"an image",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD},
       {}},
      {"selected text",
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {{WEBKIT_CONTEXT_MENU_ACTION_COPY, "Copiază"}}},
      {"a field",
       {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
       {{WEBKIT_CONTEXT_MENU_ACTION_CUT, "Decupează"},
        {WEBKIT_CONTEXT_MENU_ACTION_COPY, "Copiază"},
        {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "Lipește"},
        {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "Selectează tot"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    WebKitContextMenu* menu = menu_of(c.offered);
    // The result tells whether anything is left to show: false for a link, whose entries are all
    // removed. This call must come before the items are read, since it changes the menu itself.
    EXPECT_EQ(sarvelin::shell::keep_working_items(menu), !c.shown.empty());
    EXPECT_EQ(items_of(menu), c.shown);
    g_object_unref(menu);
  }
}

}  // namespace
