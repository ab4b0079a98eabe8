/*
 * Turns category and shortcut-binding records from JSON into structs, and categories back into
 * JSON. Each single-record reader ties JSON keys to struct members in a field table for
 * read_record, and the list readers reuse those same readers. The starting category list is built
 * here too.
 */
#include "core/records.h"

#include <array>

#include "base/value_reader.h"

namespace plumquill {

Result<CategoryConfig> category_config_from_json(const Json& value) {
  CategoryConfig out;
  // The table refers to members of `out`, so `out` has to be declared before it. On failure only
  // the error is returned, and a half-filled record never leaves the function.
  const std::array fields{record_field("slot", out.slot, read_u8), record_field("name", out.name, read_text),
                          record_field("color", out.color, read_text)};
  if (auto read = read_record(value, "CategoryConfig", fields); !read) return std::unexpected(read.error());
  return out;
}

Result<ShortcutBinding> shortcut_binding_from_json(const Json& value) {
  ShortcutBinding out;
  const std::array fields{record_field("action", out.action, read_text),
                          record_field("shortcut", out.shortcut, read_text)};
  if (auto read = read_record(value, "ShortcutBinding", fields); !read) return std::unexpected(read.error());
  return out;
}

Result<std::vector<CategoryConfig>> category_configs_from_json(const Json& value) {
  return read_list<CategoryConfig>(value, category_config_from_json);
}

Result<std::vector<ShortcutBinding>> shortcut_bindings_from_json(const Json& value) {
  return read_list<ShortcutBinding>(value, shortcut_binding_from_json);
}

// OrderedJson keeps insertion order, so reordering these assignments changes the serialized text.
OrderedJson category_config_to_json(const CategoryConfig& category) {
  OrderedJson out = OrderedJson::object();
  out["slot"] = category.slot;
  out["name"] = category.name;
  out["color"] = category.color;
  return out;
}

std::string serialize_category_config(const CategoryConfig& category) {
  return dump_json(category_config_to_json(category));
}

// Builds a new vector on every call, so a caller may change its list without touching these
// defaults.
std::vector<CategoryConfig> default_categories() {
  return {
      {1, "해야할 일", "#cfe9ff"}, {2, "카테고리 2", "#d8f3c8"}, {3, "카테고리 3", "#ffe0b5"},
      {4, "업무포털", "#e8d8ff"},  {5, "쿨 메시지", "#fff4a8"},  {6, "카테고리 6", "#ffd6e7"},
      {7, "학급 전달", "#d9f1ee"}, {8, "수학", "#e3e7ff"},       {9, "카테고리 9", "#f0e1ca"},
  };
}

}  // namespace plumquill
