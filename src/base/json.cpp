#include "base/json.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/text.h"

namespace plumquill {

namespace {

// The length of the well-formed UTF-8 sequence at `p` (lead byte 0x80 or above), or 0.
// Inlined: it runs for every character of most scripts.
[[gnu::always_inline]] inline std::size_t utf8_sequence_length(const unsigned char* p, std::size_t left) {
  const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  const unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && continuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Writes the escape nlohmann's dump writes for a quote, a backslash or a control character
// (six bytes at most); answers its length.
std::size_t escape(unsigned char c, char* out) {
  const auto two = [out](char second) {
    out[0] = '\\';
    out[1] = second;
    return std::size_t{2};
  };
  switch (c) {
    case '"': return two('"');
    case '\\': return two('\\');
    case '\b': return two('b');
    case '\f': return two('f');
    case '\n': return two('n');
    case '\r': return two('r');
    case '\t': return two('t');
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      std::memcpy(out, code, sizeof code);
      return sizeof code;
    }
  }
}

// Writes a value as nlohmann's compact dump does (members in the value's own order,
// no escapes beyond the required ones, U+007F and non-ASCII as they are). Rare leaves (floating-point numbers,
// binary values, strings with invalid UTF-8) are nlohmann's own text.
template <class BasicJson>
class TextWriter {
 public:
  void value(const BasicJson& v) {
    switch (v.type()) {
      case nlohmann::detail::value_t::object: {
        out_ += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (!first) out_ += ',';
          first = false;
          text(it.key());
          out_ += ':';
          value(it.value());
        }
        out_ += '}';
        break;
      }
      case nlohmann::detail::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const BasicJson& element : v) {
          if (!first) out_ += ',';
          first = false;
          value(element);
        }
        out_ += ']';
        break;
      }
      case nlohmann::detail::value_t::string: text(v.template get_ref<const typename BasicJson::string_t&>()); break;
      case nlohmann::detail::value_t::boolean: out_ += v.template get<bool>() ? "true" : "false"; break;
      case nlohmann::detail::value_t::null: out_ += "null"; break;
      case nlohmann::detail::value_t::number_integer: number(v.template get<std::int64_t>()); break;
      case nlohmann::detail::value_t::number_unsigned: number(v.template get<std::uint64_t>()); break;
      default: out_ += v.dump(-1, ' ', false, BasicJson::error_handler_t::replace); break;
    }
  }

  std::string finish() { return std::move(out_); }

 private:
  template <class Number>
  void number(Number n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, end);
  }

  // Runs of plain bytes are copied whole; UTF-8 is checked as it passes.
  void text(std::string_view s) {
    const std::size_t opening = out_.size();
    out_ += '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t size = s.size();
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < size;) {
      const unsigned char c = bytes[i];
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        ++i;
      } else if (c >= 0x80) {
        const std::size_t length = utf8_sequence_length(bytes + i, size - i);
        if (length == 0) {
          // nlohmann's replacement text takes the place of this string.
          out_.resize(opening);
          out_ += BasicJson(std::string(s)).dump(-1, ' ', false, BasicJson::error_handler_t::replace);
          return;
        }
        i += length;
      } else {
        out_.append(s.data() + run, i - run);
        char code[6];
        out_.append(code, escape(c, code));
        run = ++i;
      }
    }
    out_.append(s.data() + run, size - run);
    out_ += '"';
  }

  std::string out_;
};

bool nesting_exceeds(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > max_depth) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return false;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 code unit of a "\uXXXX" escape at `at`, or -1 when none is there.
int escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Eight bytes at a time where no vector instructions are at hand.
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// A word with the high bit set in each byte that ends a run of a string's plain bytes (a
// quote, a backslash, a control character), and possibly in bytes after the first such (a
// borrow runs on), never before it.
std::uint64_t string_stops_in(std::uint64_t word) {
  const std::uint64_t below_space = word - kEachByte * 0x20;
  const std::uint64_t quote = (word ^ (kEachByte * '"')) - kEachByte;
  const std::uint64_t backslash = (word ^ (kEachByte * '\\')) - kEachByte;
  return (below_space | quote | backslash) & ~word & kHighBits;
}

// Where in the text the first flagged byte of `flags` lies.
std::size_t first_flagged(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  else
    return static_cast<std::size_t>(std::countl_zero(flags)) / 8;
}

bool is_string_stop(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

// Copies the bytes of a string that stay as they are from `at` to `out`, up to the first
// quote, backslash or control character or `end`, and answers how many. Any other byte stays
// (the text's UTF-8 is checked beforehand, as a whole). Sixteen bytes at a time, each copied
// before it is looked at: `out` needs room for what is left of the text.
std::size_t copy_plain(const char* at, const char* end, char* out) {
  const char* const start = at;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), last_control = _mm_set1_epi8(0x1F);
  for (; end - at >= 16; at += 16, out += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
    if (const int mask = _mm_movemask_epi8(stops))
      return static_cast<std::size_t>(at - start) + std::countr_zero(static_cast<unsigned>(mask));
  }
#endif
  const char* stop = at;
  for (; end - stop >= 8; stop += 8) {
    std::uint64_t word;
    std::memcpy(&word, stop, sizeof word);
    if (const std::uint64_t flags = string_stops_in(word)) {
      stop += first_flagged(flags);
      break;
    }
  }
  while (stop != end && !is_string_stop(*stop)) ++stop;
  std::memcpy(out, at, static_cast<std::size_t>(stop - at));
  return static_cast<std::size_t>(stop - start);
}

// A key's first eight bytes as a number that orders as the bytes do, so that most key
// comparisons need no look at the text.
std::uint64_t key_prefix(std::string_view key) {
  std::uint64_t prefix = 0;
  if (key.size() >= 8) {
    std::memcpy(&prefix, key.data(), sizeof prefix);
    return std::endian::native == std::endian::little ? std::byteswap(prefix) : prefix;
  }
  // Byte by byte: a short copy into the number and a load of it would wait on each other.
  for (std::size_t i = 0; i < key.size(); ++i)
    prefix |= std::uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
  return prefix;
}

// Reads JSON text and writes its canonical text (dump_json of what parse_json reads) as it
// goes, with no tree. It takes only what nlohmann takes and gives up on anything else,
// leaving the error's text to nlohmann; the rare numbers (fractions, exponents, integers
// beyond 64 bits) are read and written by nlohmann one token at a time.
//
// Apart from those numbers, nothing it writes is longer than what it has read, so the
// output is sized once from the input and written without a check per byte.
class CanonicalReader {
 public:
  CanonicalReader(std::string_view text, bool mend_lone_surrogates, std::size_t max_depth)
      : at_(text.data()), end_(text.data() + text.size()), mend_(mend_lone_surrogates), max_depth_(max_depth) {
    keep_room(0);
  }

  bool document() {
    if (!is_valid_utf8(std::string_view(at_, static_cast<std::size_t>(end_ - at_)))) return false;
    white_space();
    if (!value()) return false;
    white_space();
    return at_ == end_;
  }

  std::string finish() {
    out_.resize(size_);
    return std::move(out_);
  }

 private:
  // Room kept beyond what is left of the input: a whole number is written into room
  // for its longest form.
  static constexpr std::size_t kSlack = 16;

  // One member of an object being read: its key, and where its `"key":value` lies in out_.
  struct Member {
    std::size_t key_at = 0, key_size = 0;  // the key: its text in out_, or in unescaped_keys_
    bool escaped = false;                  // when its text has an escape
    std::uint64_t prefix = 0;              // key_prefix of the key
    std::size_t start = 0, end = 0;
  };

  // A key of the last object sorted: its key_prefix, and where its text lies in sorted_key_texts_.
  struct SortedKey {
    std::uint64_t prefix;
    std::size_t at, size;
  };

  // Makes out_ hold at least `extra` bytes more than what is left of the input.
  void keep_room(std::size_t extra) {
    const std::size_t wanted = size_ + extra + static_cast<std::size_t>(end_ - at_) + kSlack;
    if (wanted <= out_.size()) return;
    // Every byte up to size_ is written before it is read; the rest is only room.
    out_.resize_and_overwrite(std::max(wanted, out_.size() * 2), [](char*, std::size_t n) { return n; });
  }

  char* cursor() { return out_.data() + size_; }
  void put(char c) { out_[size_++] = c; }
  void put(const char* bytes, std::size_t count) {
    std::memcpy(cursor(), bytes, count);
    size_ += count;
  }

  void white_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }

  bool value() {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object();
      case '[': return array();
      case '"': return string(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    put(word.data(), word.size());
    return true;
  }

  bool array() {
    if (++depth_ > max_depth_) return false;
    ++at_;
    put('[');
    white_space();
    if (at_ != end_ && *at_ == ']') {
      ++at_;
    } else {
      while (true) {
        white_space();
        if (!value()) return false;
        white_space();
        if (at_ == end_) return false;
        if (*at_ == ']') {
          ++at_;
          break;
        }
        if (*at_++ != ',') return false;
        put(',');
      }
    }
    put(']');
    --depth_;
    return true;
  }

  bool object() {
    if (++depth_ > max_depth_) return false;
    ++at_;
    const std::size_t opening = size_;
    put('{');
    const std::size_t first = members_.size();
    const std::size_t keys_first = unescaped_keys_.size();
    white_space();
    if (at_ != end_ && *at_ == '}') {
      ++at_;
    } else {
      while (true) {
        white_space();
        if (at_ == end_ || *at_ != '"') return false;
        if (members_.size() > first) put(',');
        // Made in its place, where the key's reading fills it in.
        const std::size_t member = members_.size();
        members_.emplace_back().start = size_;
        if (!string(&members_[member])) return false;
        white_space();
        if (at_ == end_ || *at_++ != ':') return false;
        put(':');
        white_space();
        if (!value()) return false;
        members_[member].end = size_;
        white_space();
        if (at_ == end_) return false;
        if (*at_ == '}') {
          ++at_;
          break;
        }
        if (*at_++ != ',') return false;
      }
    }
    sort_members(opening, first);
    members_.resize(first);
    unescaped_keys_.resize(keys_first);
    put('}');
    --depth_;
    return true;
  }

  std::string_view key_of(const Member& m) const {
    return std::string_view((m.escaped ? unescaped_keys_.data() : out_.data()) + m.key_at, m.key_size);
  }

  bool key_less(const Member& a, const Member& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return key_of(a) < key_of(b);
  }

  bool same_key(const Member& a, const Member& b) const { return a.prefix == b.prefix && key_of(a) == key_of(b); }

  // Puts the members written since `first` in key order, of duplicate keys the last.
  void sort_members(std::size_t opening, std::size_t first) {
    bool in_order = true;
    for (std::size_t i = first + 1; i < members_.size() && in_order; ++i)
      in_order = key_less(members_[i - 1], members_[i]);
    if (in_order) return;
    // The notes of a store all come with the same keys in the same order: the order found
    // for one serves the next.
    if (!keys_as_last_sorted(first)) {
      find_order(first);
      remember_keys(first);
    }
    place_in_order(opening, first);
  }

  // Fills order_ with the members written since `first` (counted from there) in key order,
  // of duplicate keys the last.
  void find_order(std::size_t first) {
    const std::size_t count = members_.size() - first;
    order_.resize(count);
    for (std::size_t i = 0; i < count; ++i) order_[i] = i;
    const Member* const members = members_.data() + first;
    const auto less = [this, members](std::size_t a, std::size_t b) { return key_less(members[a], members[b]); };
    // A note's dozen members sort in place; std::stable_sort would take a buffer each time.
    if (count <= 16) {
      for (std::size_t i = 1; i < count; ++i) {
        const std::size_t held = order_[i];
        std::size_t j = i;
        for (; j > 0 && less(held, order_[j - 1]); --j) order_[j] = order_[j - 1];
        order_[j] = held;
      }
    } else {
      std::stable_sort(order_.begin(), order_.end(), less);
    }
    // Of duplicate keys the last counts: the sort keeps their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (i + 1 == count || !same_key(members[order_[i]], members[order_[i + 1]])) order_[kept++] = order_[i];
    order_.resize(kept);
  }

  // Keeps the keys of the members written since `first`, those order_ was found for.
  void remember_keys(std::size_t first) {
    sorted_keys_.clear();
    sorted_key_texts_.clear();
    for (std::size_t i = first; i < members_.size(); ++i) {
      const std::string_view key = key_of(members_[i]);
      sorted_keys_.push_back({members_[i].prefix, sorted_key_texts_.size(), key.size()});
      sorted_key_texts_ += key;
    }
  }

  // Whether the members written since `first` have the keys order_ was found for, in the
  // same order.
  bool keys_as_last_sorted(std::size_t first) const {
    if (members_.size() - first != sorted_keys_.size()) return false;
    for (std::size_t i = 0; i < sorted_keys_.size(); ++i) {
      const Member& member = members_[first + i];
      const SortedKey& key = sorted_keys_[i];
      // The prefix holds a key of up to eight bytes whole.
      if (member.prefix != key.prefix || member.key_size != key.size) return false;
      const char* const text = sorted_key_texts_.data() + key.at;
      if (key.size > 8 && std::memcmp(key_of(member).data() + 8, text + 8, key.size - 8) != 0) return false;
    }
    return true;
  }

  // Writes the members named by order_ (counted from `first`), in that order, from where
  // they lie after `opening`. The longest is moved once, straight to its place; the others
  // are copied aside around it, then back.
  void place_in_order(std::size_t opening, std::size_t first) {
    const Member* const members = members_.data() + first;
    const auto size_of = [members](std::size_t m) { return members[m].end - members[m].start; };
    const std::size_t longest = *std::max_element(
        order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return size_of(a) < size_of(b); });
    const std::size_t aside = size_ - opening - 1 - size_of(longest);
    if (sorted_.size() < aside) sorted_.resize_and_overwrite(aside, [](char*, std::size_t n) { return n; });
    std::size_t written = 0, longest_at = 0;
    for (const std::size_t m : order_) {
      if (m != order_.front()) sorted_[written++] = ',';
      if (m == longest) {
        longest_at = written;
      } else {
        std::memcpy(sorted_.data() + written, out_.data() + members[m].start, size_of(m));
        written += size_of(m);
      }
    }
    char* const placed = out_.data() + opening + 1;
    std::memmove(placed + longest_at, out_.data() + members[longest].start, size_of(longest));
    std::memcpy(placed, sorted_.data(), longest_at);
    std::memcpy(placed + longest_at + size_of(longest), sorted_.data() + longest_at, written - longest_at);
    size_ = opening + 1 + written + size_of(longest);
  }

  // A string at `at_` (its opening quote); a key's text is also kept in `key`. Runs of
  // bytes that stay as they are are copied whole.
  bool string(Member* key) {
    ++at_;
    const std::size_t opening = size_;
    put('"');
    bool escaped = false;
    // The scan keeps its place in a local: at_ is written back only around an escape.
    const char* at = at_;
    while (true) {
      const std::size_t plain = copy_plain(at, end_, cursor());
      at += plain;
      size_ += plain;
      if (at == end_ || static_cast<unsigned char>(*at) < 0x20) return false;
      if (*at == '"') break;
      at_ = at;
      if (!escape_sequence(escaped)) return false;
      at = at_;
    }
    at_ = at + 1;
    if (key) {
      key->escaped = escaped;
      if (escaped) {
        key->key_at = unescaped_keys_.size();
        unescape(std::string_view(out_.data() + opening + 1, size_ - opening - 1), unescaped_keys_);
        key->key_size = unescaped_keys_.size() - key->key_at;
      } else {
        key->key_at = opening + 1, key->key_size = size_ - opening - 1;
      }
      key->prefix = key_prefix(key_of(*key));
    }
    put('"');
    return true;
  }

  // Appends the text of a canonical string with its escapes taken back to the characters.
  static void unescape(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\') {
        out += text[i];
        continue;
      }
      const char c = text[++i];
      switch (c) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          out += static_cast<char>(hex_digit(text[i + 3]) * 16 + hex_digit(text[i + 4]));
          i += 4;
          break;
        default: out += c;  // a quote or a backslash
      }
    }
  }

  // The code unit of the "\uXXXX" at `at_`, or -1.
  int unit_at(const char* at) const {
    if (end_ - at < 6 || at[0] != '\\' || at[1] != 'u') return -1;
    int unit = 0;
    for (int i = 2; i < 6; ++i) {
      const int digit = hex_digit(at[i]);
      if (digit < 0) return -1;
      unit = unit * 16 + digit;
    }
    return unit;
  }

  // An escape at `at_` (its backslash), written as dump_json writes its character;
  // `escaped` is set when that is an escape too.
  bool escape_sequence(bool& escaped) {
    if (end_ - at_ < 2) return false;
    const char c = at_[1];
    unsigned code = 0;
    switch (c) {
      case '"': code = '"'; break;
      case '\\': code = '\\'; break;
      case '/': code = '/'; break;
      case 'b': code = '\b'; break;
      case 'f': code = '\f'; break;
      case 'n': code = '\n'; break;
      case 'r': code = '\r'; break;
      case 't': code = '\t'; break;
      case 'u': {
        const int unit = unit_at(at_);
        if (unit < 0) return false;
        if (is_high_surrogate(unit) && is_low_surrogate(unit_at(at_ + 6))) {
          code = 0x10000 + ((static_cast<unsigned>(unit) - 0xD800) << 10) +
                 (static_cast<unsigned>(unit_at(at_ + 6)) - 0xDC00);
          at_ += 6;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
          if (!mend_) return false;
          code = 0xFFFD;
        } else {
          code = static_cast<unsigned>(unit);
        }
        at_ += 4;
        break;
      }
      default: return false;
    }
    at_ += 2;
    // No character's text is longer than the escape it was read from.
    if (code < 0x20 || code == '"' || code == '\\') {
      size_ += escape(static_cast<unsigned char>(code), cursor());
      escaped = true;
    } else if (code < 0x80) {
      put(static_cast<char>(code));
    } else if (code < 0x800) {
      put(static_cast<char>(0xC0 | (code >> 6)));
      put(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      put(static_cast<char>(0xE0 | (code >> 12)));
      put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      put(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      put(static_cast<char>(0xF0 | (code >> 18)));
      put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      put(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
  }

  bool digits() {
    const char* start = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return at_ != start;
  }

  bool number() {
    const char* start = at_;
    if (*at_ == '-') ++at_;
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else if (!(*at_ >= '1' && *at_ <= '9') || !digits()) {
      return false;
    }
    bool whole = true;
    if (at_ != end_ && *at_ == '.') {
      whole = false;
      ++at_;
      if (!digits()) return false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
    }
    if (whole) {
      // Up to 18 digits fit either integer type, and the grammar has already refused
      // leading zeros: nlohmann writes such a number as it came, but for "-0".
      const bool negative = *start == '-';
      const auto length = static_cast<std::size_t>(at_ - start);
      if (length - negative <= 18 && !(negative && start[1] == '0')) {
        put(start, length);
        return true;
      }
      if (negative ? whole_number<std::int64_t>(start) : whole_number<std::uint64_t>(start)) return true;
    }
    try {
      const std::string text = dump_json(Json::parse(start, at_));
      keep_room(text.size());
      put(text.data(), text.size());
    } catch (const Json::exception&) {
      return false;
    }
    return true;
  }

  // Writes the whole number that ends at `at_` when it fits `Number`, as nlohmann reads it.
  template <class Number>
  bool whole_number(const char* start) {
    Number n{};
    const auto read = std::from_chars(start, at_, n);
    if (read.ec != std::errc() || read.ptr != at_) return false;
    size_ = static_cast<std::size_t>(std::to_chars(cursor(), cursor() + 20, n).ptr - out_.data());
    return true;
  }

  const char* at_;
  const char* end_;
  bool mend_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::string out_;
  std::size_t size_ = 0;  // of out_, the bytes written; the rest is room
  std::vector<Member> members_;  // of every object being read, innermost last
  std::string unescaped_keys_;   // of those members' keys, those with an escape
  std::vector<std::size_t> order_;  // of the members of the object being sorted, counted from its first
  std::vector<SortedKey> sorted_keys_;  // of the last object order_ was found for, as they came
  std::string sorted_key_texts_;
  std::string sorted_;
};

// The end of the value of canonical text that starts at `at`.
std::size_t value_end(std::string_view text, std::size_t at) {
  const auto string_end = [&text](std::size_t quote) {
    for (std::size_t i = quote + 1;;) {
      const char* found = static_cast<const char*>(std::memchr(text.data() + i, '"', text.size() - i));
      if (!found) return text.size();
      std::size_t end = found - text.data();
      std::size_t backslashes = 0;
      while (end - backslashes > quote + 1 && text[end - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return end + 1;
      i = end + 1;
    }
  };
  if (at >= text.size()) return at;
  if (text[at] == '"') return string_end(at);
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
    return at;
  }
  std::size_t depth = 0;
  for (std::size_t i = at; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    ++i;
  }
  return text.size();
}

// Walks the members of the canonical text of an object, in order. A value's end is found
// only when the value is asked for or walked past, so looking at the start of a member's
// value costs nothing however long the value is.
class MemberWalk {
 public:
  explicit MemberWalk(std::string_view object) : text_(object) {}

  // Moves on to the next member; false when there is none.
  bool next() {
    const std::size_t at = value_at_ == 0 ? 1 : end() + 1;  // past the opening brace, or the comma
    if (!text_.starts_with('{') || at >= text_.size() || text_[at] != '"') return false;
    key_at_ = at;
    value_at_ = value_end(text_, at) + 1;  // past the colon
    end_ = std::string_view::npos;
    return true;
  }

  // The member's key, its escapes taken back.
  std::string key() const {
    const std::string_view quoted = text_.substr(key_at_, value_at_ - 1 - key_at_);
    if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
    return parse_json(quoted).value_or(Json("")).get<std::string>();
  }

  bool value_starts_with(char c) const { return value_at_ < text_.size() && text_[value_at_] == c; }
  std::string_view value() { return text_.substr(value_at_, end() - value_at_); }

 private:
  std::size_t end() {
    if (end_ == std::string_view::npos) end_ = value_end(text_, value_at_);
    return end_;
  }

  std::string_view text_;
  std::size_t key_at_ = 0, value_at_ = 0, end_ = std::string_view::npos;
};

// The member `key` of the canonical text of an object, when it has one.
std::optional<MemberWalk> find_member(std::string_view object, std::string_view key) {
  MemberWalk walk(object);
  while (walk.next())
    if (walk.key() == key) return walk;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> replace_lone_surrogates(std::string_view text) {
  std::optional<std::string> out;
  // A backslash only ever starts an escape (outside strings the parser refuses it anyway).
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    const int unit = escaped_unit(text, at);
    if (unit < 0) {
      at += 2;  // a two-character escape, such as "\\" or "\""
      continue;
    }
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, at + 6))) {
      at += 12;  // a whole pair
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      if (!out) out.emplace(text);
      out->replace(at + 2, 4, "fffd");
    }
    at += 6;
  }
  return out;
}

Result<Json> parse_json(std::string_view text, std::size_t max_depth) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("unexpected byte-order mark");
  if (nesting_exceeds(text, max_depth)) return fail("nesting too deep");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
}

std::string dump_json(const Json& value) {
  TextWriter<Json> writer;
  writer.value(value);
  return writer.finish();
}

std::string dump_json(const OrderedJson& value) {
  TextWriter<OrderedJson> writer;
  writer.value(value);
  return writer.finish();
}

}  // namespace plumquill

namespace plumquill {

namespace {
std::atomic<std::uint64_t> fallbacks{0};
}  // namespace

Result<std::string> canonical_json(std::string_view text, bool mend_lone_surrogates, std::size_t max_depth) {
  CanonicalReader reader(text, mend_lone_surrogates, max_depth);
  if (reader.document()) return reader.finish();
  // Whatever it did not take, nlohmann says why (or reads after all).
  fallbacks.fetch_add(1, std::memory_order_relaxed);
  const auto mended = mend_lone_surrogates ? replace_lone_surrogates(text) : std::nullopt;
  auto value = parse_json(mended ? *mended : text, max_depth);
  if (!value) return std::unexpected(std::move(value.error()));
  return dump_json(*value);
}

std::uint64_t canonical_json_fallbacks() { return fallbacks.load(std::memory_order_relaxed); }

namespace {
const std::shared_ptr<const std::string>& null_text() {
  static const auto text = std::make_shared<const std::string>("null");
  return text;
}
}  // namespace

JsonText::JsonText() : owner_(null_text()), text_(*owner_) {}

JsonText::JsonText(const Json& value) : owner_(std::make_shared<const std::string>(dump_json(value))), text_(*owner_) {}

Result<JsonText> JsonText::read(std::string_view text, bool mend_lone_surrogates) {
  auto canonical = canonical_json(text, mend_lone_surrogates);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  auto owner = std::make_shared<const std::string>(std::move(*canonical));
  const std::string_view whole = *owner;
  return JsonText(std::move(owner), whole);
}

std::vector<std::pair<std::string, JsonText>> JsonText::members() const {
  std::vector<std::pair<std::string, JsonText>> out;
  for (MemberWalk walk(text_); walk.next();) out.emplace_back(walk.key(), JsonText(owner_, walk.value()));
  return out;
}

std::optional<JsonText> JsonText::member(std::string_view key) const {
  auto found = find_member(text_, key);
  if (!found) return std::nullopt;
  return JsonText(owner_, found->value());
}

bool JsonText::member_is_array(std::string_view key) const {
  const auto found = find_member(text_, key);
  return found && found->value_starts_with('[');
}

Result<Json> JsonText::parse() const { return parse_json(text_); }

}  // namespace plumquill
