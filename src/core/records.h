#pragma once
// The category and shortcut-binding records the page sends to the native side.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace plumquill {

struct CategoryConfig {
  std::uint8_t slot = 0;
  std::string name;
  std::string color;

  bool operator==(const CategoryConfig&) const = default;
};

struct ShortcutBinding {
  std::string action;
  std::string shortcut;

  bool operator==(const ShortcutBinding&) const = default;
};

Result<CategoryConfig> category_config_from_json(const Json& value);
Result<ShortcutBinding> shortcut_binding_from_json(const Json& value);
Result<std::vector<CategoryConfig>> category_configs_from_json(const Json& value);
Result<std::vector<ShortcutBinding>> shortcut_bindings_from_json(const Json& value);

// {"slot":1,"name":"…","color":"#cfe9ff"}: compact, in field order.
OrderedJson category_config_to_json(const CategoryConfig& category);
std::string serialize_category_config(const CategoryConfig& category);

// The nine categories every start begins with, slots 1 to 9.
std::vector<CategoryConfig> default_categories();

}  // namespace plumquill
