#pragma once
#include <vector>

#include "core/app_state.h"

namespace plumquill::core {

// The native copy of the page's categories holds at most nine, in the page's order.
inline constexpr std::size_t kMaxCategories = 9;

void set_category_state(CategoryState& state, std::vector<CategoryConfig> categories);
std::vector<CategoryConfig> category_snapshot(CategoryState& state);

}  // namespace plumquill::core
