#pragma once
// The parts of the WHATWG URL Standard the native side needs: the
// application/x-www-form-urlencoded serializer and parser, and URL parsing as far as
// finding a URL's query and refusing what does not parse.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace plumquill {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// ASCII letters, digits and "*-._" stay, a space becomes "+", every other byte "%XX".
std::string form_urlencode(std::string_view bytes);

// Pieces split at "&" (empty ones skipped), each at its first "="; "+" reads as a space,
// percent-escapes are decoded, and the bytes are read as UTF-8 with replacement.
FormPairs form_urldecode(std::string_view query);

// The preprocessing of URL input: C0 controls and spaces around it go, tabs and line
// breaks inside it are skipped.
std::string strip_url_input(std::string_view input);

// Parses `input` (UTF-8), relative to `base` when given, and answers the query of the
// resulting URL ("" when it has none). A failure answers the parser's error text
// ("relative URL without a base", "empty host", "invalid port number",
// "invalid IPv4 address", "invalid IPv6 address", "invalid domain character").
// Host names are checked for their characters; international names are not mapped.
// `base` must itself be an absolute http(s) URL.
Result<std::string> parse_url_query(std::string_view input, std::optional<std::string_view> base = std::nullopt);

}  // namespace plumquill
