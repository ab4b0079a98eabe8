#pragma once
// JSON values held by the native side keep object members sorted by key
// (nlohmann's default std::map); of duplicate keys the last one counts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// What `dump_json(parse_json(text))` gives (the same text, or the same error), read and
// written in one pass with no tree: members sorted by key at every depth, of duplicate
// keys the last one. With `mend_lone_surrogates`, a lone surrogate escape reads as
// U+FFFD, as `replace_lone_surrogates` makes it.
Result<std::string> canonical_json(std::string_view text, bool mend_lone_surrogates = false,
                                   std::size_t max_depth = kMaxJsonDepth);

// How many texts canonical_json has handed to nlohmann since the program started, its own
// reader having given up on them. That reader takes every JSON text nlohmann takes, so only
// texts that are not JSON should be among them (of which nlohmann takes one kind: a text
// cut short by a NUL byte, as a C string ends). A JSON text read through a tree takes tens
// of times as long. The storage benchmark reports it beside its figures.
std::uint64_t canonical_json_fallbacks();

// A JSON value held as its compact text with members sorted (dump_json's bytes), so that a
// whole note store can be handed on as text; read into a tree only where one is needed.
// Copies share the text.
class JsonText {
 public:
  JsonText();  // null
  JsonText(const Json& value);  // its dump_json text: a tree goes wherever text is asked for
  // `text` is canonical text inside `owner`.
  JsonText(std::shared_ptr<const std::string> owner, std::string_view text) : owner_(std::move(owner)), text_(text) {}
  // Reads `text` as canonical_json does, keeping the result.
  static Result<JsonText> read(std::string_view text, bool mend_lone_surrogates = false);

  std::string_view text() const { return text_; }
  bool is_null() const { return text_ == "null"; }
  bool is_object() const { return text_.starts_with('{'); }
  bool is_array() const { return text_.starts_with('['); }
  // The value of the object member `key`, sharing this text; none when this is no object
  // or has no such member.
  std::optional<JsonText> member(std::string_view key) const;
  // Whether this is an object whose member `key` holds an array, told from the value's first
  // byte: unlike member(key), it never looks for where that value ends.
  bool member_is_array(std::string_view key) const;
  // Every member of an object in key order, read in one pass; none when this is no object.
  std::vector<std::pair<std::string, JsonText>> members() const;
  // The value as a tree.
  Result<Json> parse() const;
  // Canonical texts are equal exactly when their values are.
  friend bool operator==(const JsonText& a, const JsonText& b) { return a.text_ == b.text_; }

 private:
  std::shared_ptr<const std::string> owner_;
  std::string_view text_;
};

}  // namespace plumquill
