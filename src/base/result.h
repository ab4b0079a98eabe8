#pragma once
// Every fallible operation answers a value or one error text, never a code.
#include <expected>
#include <string>

namespace plumquill {

template <class T, class E = std::string>
using Result = std::expected<T, E>;

using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace plumquill
