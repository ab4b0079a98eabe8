/*
 * Encodes and decodes form data, and cuts the query out of a URL once its host and port have been
 * checked. `parse_url_query` first strips the input, then lets the scheme and the base decide
 * whether there is an authority to check. That authority goes through `check_authority` to
 * `check_host`, which tells IPv6, IPv4 and domain names apart; the first error text found travels
 * back up unchanged. No resolved URL is ever built: the query is taken from the stripped input
 * itself. The functions share no state, so they can be called in any order.
 */
#include "base/url.h"

#include <arpa/inet.h>

#include <cstdint>

#include "base/text.h"

namespace plumquill {

namespace {

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Needs a character `is_hex` accepts. OR-ing 0x20 folds upper case to lower, so 'B' and 'b' both
// give 11.
int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_slash(char c) { return c == '/' || c == '\\'; }

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is kept as it stands, so "100%" and "%zz" come through
    // unchanged. The result is raw bytes and may not be valid UTF-8, which is why callers pass it
    // to `utf8_lossy`.
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      bytes.push_back(char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return bytes;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// The scheme of an absolute URL, lower-cased, and the offset just past its ":".
std::optional<std::pair<std::string, std::size_t>> scheme_of(std::string_view url) {
  if (url.empty() || !is_alpha(url[0])) return std::nullopt;
  std::size_t end = 1;
  while (end < url.size() && (is_alpha(url[end]) || is_digit(url[end]) || url[end] == '+' || url[end] == '-' ||
                              url[end] == '.')) {
    ++end;
  }
  if (end == url.size() || url[end] != ':') return std::nullopt;
  std::string scheme(url.substr(0, end));
  // Only letters get the 0x20 bit; the digits and "+-." a scheme may hold are left alone.
  for (char& c : scheme) c = char(c | (is_alpha(c) ? 0x20 : 0));
  return std::pair{scheme, end + 1};
}

// One IPv4 part: decimal, "0x" hexadecimal or leading-zero octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    // "0x" alone leaves no digits and reads as 0. A lone "0" is too short for either prefix and is
    // read as decimal, while "08" turns octal and fails on the 8.
    radix = 16, part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8, part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const bool ok = radix == 16 ? is_hex(c) : radix == 8 ? (c >= '0' && c <= '7') : is_digit(c);
    if (!ok) return std::nullopt;
    value = value * radix + hex_value(c);
    // Capping at 2^32 keeps the next multiplication far from 64-bit overflow, however long the
    // part is, and 2^32 still fails the widest limit in `valid_ipv4`.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // any larger value fails the same way
  }
  return value;
}

// Always answers at least one part, so callers may use `back()` unchecked; a trailing dot gives an
// empty last part.
std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Decides from the last part alone whether a host must be an IPv4 address, after dropping one
// trailing dot. "example.1" therefore has to pass as an address and is refused, while "1.example"
// stays a domain.
bool ends_in_number(std::string_view host) {
  std::vector<std::string_view> parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         last.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

bool valid_ipv4(std::string_view host) {
  std::vector<std::string_view> parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto number = ipv4_number(parts[i]);
    if (!number) return false;
    // The last part fills all bytes the earlier ones leave over. With four parts its limit is 2^8,
    // with two it is 2^24, so "1.256" is valid, and a single part may go up to 2^32 - 1. Each
    // earlier part is one byte.
    const std::uint64_t limit = i + 1 < parts.size() ? 256 : std::uint64_t{1} << (8 * (5 - parts.size()));
    if (*number >= limit) return false;
  }
  return true;
}

Status check_host(std::string_view host) {
  if (host.starts_with('[')) {
    in6_addr address{};
    // The bracket test comes first, so the length minus 2 is computed only when both brackets are
    // there. The copy gives `inet_pton` the terminated string it needs.
    if (!host.ends_with(']') ||
        inet_pton(AF_INET6, std::string(host.substr(1, host.size() - 2)).c_str(), &address) != 1) {
      return fail("invalid IPv6 address");
    }
    return {};
  }
  // Decoding comes before the character check so that an escaped delimiter is caught too: "a%2Fb"
  // becomes "a/b" and is refused. Bytes from 0x80 up pass the check.
  std::string domain = utf8_lossy(percent_decode(host));
  if (domain.empty()) return fail("empty host");
  for (char& c : domain) {
    const auto byte = std::uint8_t(c);
    if (byte <= 0x20 || byte == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
      return fail("invalid domain character");
    }
    c = ascii_lower(c);
  }
  if (ends_in_number(domain) && !valid_ipv4(domain)) return fail("invalid IPv4 address");
  return {};
}

// The authority of a special URL: optional credentials, then host and optional port.
Status check_authority(std::string_view authority) {
  // The last "@" ends the credentials, so in "a@b@host" the host is "host".
  const std::size_t at = authority.rfind('@');
  const std::string_view host_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::size_t colon = std::string_view::npos;
  if (host_port.starts_with('[')) {
    // An IPv6 address has colons of its own, so the port's colon is looked for only after the "]".
    // With no "]" the whole text goes to `check_host`, which answers the IPv6 error.
    const std::size_t close = host_port.find(']');
    if (close != std::string_view::npos) colon = host_port.find(':', close);
  } else {
    colon = host_port.find(':');
  }
  const std::string_view host = host_port.substr(0, colon);
  if (host.empty()) return fail("empty host");
  if (auto checked = check_host(host); !checked) return checked;
  if (colon == std::string_view::npos) return {};
  const std::string_view port = host_port.substr(colon + 1);
  // An empty port, as in "host:", passes both this test and the loop.
  if (port.find_first_not_of("0123456789") != std::string_view::npos) return fail("invalid port number");
  std::uint32_t value = 0;
  for (char c : port) {
    value = value * 10 + std::uint32_t(c - '0');
    // Checked after every digit, so a long run of digits is refused before `value` can overflow.
    if (value > 65535) return fail("invalid port number");
  }
  return {};
}

std::string_view authority_of(std::string_view after_slashes) {
  return after_slashes.substr(0, after_slashes.find_first_of("/\\?#"));
}

}  // namespace

std::string form_urlencode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    if (is_alpha(c) || is_digit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(c);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      // Made unsigned first: a negative `char` shifted right would give an index outside `kHex`.
      // Byte 0xC3 becomes "%C3".
      const auto byte = std::uint8_t(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

FormPairs form_urldecode(std::string_view query) {
  FormPairs pairs;
  const auto decode = [](std::string_view part) {
    std::string spaced(part);
    for (char& c : spaced) {
      // Plus signs are replaced before percent-decoding, so that an escaped "%2B" still comes out
      // as a real "+".
      if (c == '+') c = ' ';
    }
    return utf8_lossy(percent_decode(spaced));
  };
  // `start` ends up one past the size after the last piece, which stops the loop. "a=b=c&&d" gives
  // ("a", "b=c") and ("d", ""); duplicate names are kept in order.
  for (std::size_t start = 0; start <= query.size();) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      pairs.emplace_back(decode(piece.substr(0, eq)),
                         eq == std::string_view::npos ? std::string() : decode(piece.substr(eq + 1)));
    }
    start = end + 1;
  }
  return pairs;
}

std::string strip_url_input(std::string_view input) {
  while (!input.empty() && std::uint8_t(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && std::uint8_t(input.back()) <= 0x20) input.remove_suffix(1);
  // The trimming above compares unsigned bytes; as signed values, bytes of non-ASCII characters
  // would count as below 0x20 and be cut off.
  std::string url;
  url.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') url.push_back(c);
  }
  return url;
}

Result<std::string> parse_url_query(std::string_view input, std::optional<std::string_view> base) {
  const std::string url = strip_url_input(input);
  const std::string_view text = url;
  const auto starts_with_two_slashes = [](std::string_view s) {
    return s.size() >= 2 && is_slash(s[0]) && is_slash(s[1]);
  };

  if (const auto scheme = scheme_of(text)) {
    const std::string_view rest = text.substr(scheme->second);
    // Other schemes, "file" among them, get no authority check and go straight to the query
    // search.
    if (is_special_scheme(scheme->first) && scheme->first != "file") {
      const auto base_scheme = base ? scheme_of(*base) : std::nullopt;
      const bool relative_to_base = base_scheme && base_scheme->first == scheme->first;
      if (!relative_to_base || starts_with_two_slashes(rest)) {
        const std::size_t host_start = rest.find_first_not_of("/\\");
        if (auto checked = check_authority(authority_of(host_start == std::string_view::npos ? std::string_view()
                                                                                             : rest.substr(host_start)));
            !checked) {
          return fail(checked.error());
        }
      }
    }
  } else if (!base) {
    return fail("relative URL without a base");
  } else if (starts_with_two_slashes(text)) {
    if (auto checked = check_authority(authority_of(text.substr(2))); !checked) return fail(checked.error());
  }

  const std::size_t question = text.find('?');
  const std::size_t hash = text.find('#');
  // A "?" after the "#" belongs to the fragment and starts no query. In "a?b=1#c" the marks are at
  // 1 and 5, so the 3 characters "b=1" are answered.
  if (question == std::string_view::npos || (hash != std::string_view::npos && hash < question)) return std::string();
  return std::string(text.substr(question + 1, hash == std::string_view::npos ? std::string_view::npos : hash - question - 1));
}

}  // namespace plumquill
