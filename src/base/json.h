#pragma once
// JSON values held by the native side keep object members sorted by key
// (nlohmann's default std::map); of duplicate keys the last one counts.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace plumquill {

using Json = nlohmann::json;
// Records the native side writes itself keep their declared field order.
using OrderedJson = nlohmann::ordered_json;

inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses exactly one JSON value, white space (space, tab, LF, CR) allowed around it.
// Refuses a UTF-8 byte-order mark, which nlohmann would skip, and nesting deeper than
// `max_depth`, which nlohmann would recurse through. The error is nlohmann's description.
Result<Json> parse_json(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The JSON text with every escape of a lone UTF-16 surrogate ("\ud83d" without its
// partner, or a partner alone) turned into "\ufffd", which nlohmann would refuse;
// nothing when there is none, so the common case copies nothing.
std::optional<std::string> replace_lone_surrogates(std::string_view text);

// Compact text; invalid UTF-8 inside strings is replaced rather than thrown on. The
// bytes are nlohmann's own (`dump` with the replacing error handler), made faster.
std::string dump_json(const Json& value);
std::string dump_json(const OrderedJson& value);

// The same text handed to `write` in parts of about `part_size` bytes as it is made,
// so a large value is never held as text whole; the first failed write ends it.
using JsonTextSink = std::function<Status(std::string_view part)>;
Status write_json(const Json& value, const JsonTextSink& write, std::size_t part_size = std::size_t{1} << 16);

}  // namespace plumquill
