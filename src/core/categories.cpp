/*
 * Swaps in and copies out the category list under its lock, so a reader works on its own copy;
 * entries past the limit are dropped.
 */
#include "core/categories.h"

namespace plumquill::core {

void set_category_state(CategoryState& state, std::vector<CategoryConfig> categories) {
  if (categories.size() > kMaxCategories) categories.resize(kMaxCategories);
  std::lock_guard guard(state.lock);
  state.categories = std::move(categories);
}

std::vector<CategoryConfig> category_snapshot(CategoryState& state) {
  std::lock_guard guard(state.lock);
  return state.categories;
}

}  // namespace plumquill::core
