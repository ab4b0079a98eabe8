#include "shell/gtk/context_menu.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumquill::shell::gtk {

namespace {

// WebKit labels its items in the language of the program's locale, which need not be the
// one the user chose for the page.
struct Labels {
  WebKitContextMenuAction action;
  const char* ko;
  const char* en;
  const char* ja;
  const char* zh_hans;
};

constexpr Labels kLabels[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "잘라내기", "Cut", "切り取り", "剪切"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "복사", "Copy", "コピー", "复制"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "붙여넣기", "Paste", "貼り付け", "粘贴"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "서식 없이 붙여넣기", "Paste as Plain Text",
     "プレーンテキストとして貼り付け", "粘贴为纯文本"},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "삭제", "Delete", "削除", "删除"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "모두 선택", "Select All", "すべて選択", "全选"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, "이모지 넣기", "Insert Emoji", "絵文字を挿入", "插入表情符号"},
};

// Kept with WebKit's own labels: submenus of the input methods, and the spelling items,
// whose guesses are words of the text.
constexpr WebKitContextMenuAction kOwnLabels[] = {
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,   WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,  WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
};

const Labels* labels_of(WebKitContextMenuAction action) {
  const auto* found = std::ranges::find(kLabels, action, &Labels::action);
  return found == std::end(kLabels) ? nullptr : found;
}

const char* label_in(const Labels& labels, std::string_view language) {
  if (language == "ko") return labels.ko;
  if (language == "en") return labels.en;
  if (language == "ja") return labels.ja;
  if (language == "zh-Hans") return labels.zh_hans;
  return nullptr;
}

std::string menu_language(WebKitContextMenu* menu) {
  GVariant* data = webkit_context_menu_get_user_data(menu);
  return data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING) ? g_variant_get_string(data, nullptr) : "";
}

// The item to keep (a reference the caller owns), or none for an item that goes.
WebKitContextMenuItem* kept_item(WebKitContextMenuItem* item, const std::string& language) {
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  if (std::ranges::find(kOwnLabels, action) != std::end(kOwnLabels))
    return WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item));
  const Labels* labels = labels_of(action);
  if (!labels) return nullptr;
  const char* label = label_in(*labels, language);
  if (!label) return WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item));
  auto* relabelled =
      WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(webkit_context_menu_item_new_from_stock_action_with_label(action, label)));
  // An item WebKit greys out (paste with nothing to paste) stays grey.
  GAction* before = webkit_context_menu_item_get_gaction(item);
  GAction* after = webkit_context_menu_item_get_gaction(relabelled);
  if (before && G_IS_SIMPLE_ACTION(after)) g_simple_action_set_enabled(G_SIMPLE_ACTION(after), g_action_get_enabled(before));
  return relabelled;
}

}  // namespace

bool keep_editing_items(WebKitContextMenu* menu) {
  const std::string language = menu_language(menu);
  std::vector<WebKitContextMenuItem*> kept;
  bool separate = false;  // a separator stood between the last kept item and the next
  for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    if (webkit_context_menu_item_is_separator(item)) {
      separate = !kept.empty();
      continue;
    }
    WebKitContextMenuItem* keep = kept_item(item, language);
    if (!keep) continue;
    if (std::exchange(separate, false))
      kept.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(webkit_context_menu_item_new_separator())));
    kept.push_back(keep);
  }
  webkit_context_menu_remove_all(menu);
  for (WebKitContextMenuItem* item : kept) {
    webkit_context_menu_append(menu, item);
    g_object_unref(item);
  }
  return kept.empty();
}

}  // namespace plumquill::shell::gtk
