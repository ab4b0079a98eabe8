// canonical_json gives what reading the text into a tree and writing it back gives, byte
// for byte, errors included: backups and bridge messages go through it instead of a tree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/json.h"

namespace plumquill {
namespace {

// The way through a tree.
Result<std::string> through_a_tree(std::string_view text, bool mend) {
  const auto mended = mend ? replace_lone_surrogates(text) : std::nullopt;
  auto value = parse_json(mended ? *mended : text);
  if (!value) return std::unexpected(value.error());
  return dump_json(*value);
}

// Also that canonical_json's own reader took the text when nlohmann does: had it given up,
// nlohmann's answer would stand in for its own, right but many times slower. (nlohmann
// also ends a text at a NUL byte, as a C string ends, and takes what comes before; the
// reader leaves those texts to it.)
void expect_same(std::string_view text, std::initializer_list<bool> mends = {false, true}) {
  for (bool mend : mends) {
    const std::uint64_t fallbacks = canonical_json_fallbacks();
    const auto canonical = canonical_json(text, mend);
    const bool read_alone = canonical_json_fallbacks() == fallbacks;
    const auto reference = through_a_tree(text, mend);
    ASSERT_EQ(canonical.has_value(), reference.has_value()) << text << (mend ? " (mended)" : "");
    if (reference) {
      EXPECT_EQ(*canonical, *reference) << text;
      if (!text.contains('\0')) {
        EXPECT_TRUE(read_alone) << "read through a tree: " << text << (mend ? " (mended)" : "");
      }
    } else {
      EXPECT_EQ(canonical.error(), reference.error()) << text;
    }
  }
}

TEST(CanonicalJson, IsWhatATreeGivesForTrickyTexts) {
  const std::vector<std::string> texts = {
      // strings and escapes
      R"("plain")", R"("\u00e9\u00E9 \u20ac \ud83d\ude00 \uD83D\uDE00")", R"("\/ \" \\ \b \f \n \r \t")",
      R"("\u0000\u0001\u001f\u007f\u0022\u005c\u002f")", "\"한글 \xf0\x9f\x98\x80 \x7f\"",
      R"("lone \ud83d then \ude00 then \ud83d\u0041 and \udc00\ud800")", R"("\ud83d\ud83d\ude00")",
      R"("bad \x")", R"("bad \u12")", R"("bad \u12g4")", "\"raw\ncontrol\"", "\"raw\ttab\"",
      "\"cut \xe2\x82\"", "\"lone \x80\"", "\"overlong \xc0\xaf\"", "\"surrogate \xed\xa0\x80\"",
      "\"beyond \xf4\x90\x80\x80\"", "\"unterminated",
      // numbers
      "0", "-0", "1", "-1", "1.0", "-0.0", "1e2", "1E2", "1e+2", "1e-2", "0.1", "3.14159265358979",
      "1E400", "-1E400", "1e-400", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "-9223372036854775809", "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
      "01", "-", "-a", "1.", ".5", "1e", "1e+", "+1", "0x10", "1 2", "[1,]", "[01]", "[-0,0.5e1]",
      // literals, white space, structure
      "true", "false", "null", "nul", "truex", " \t\r\n[ 1 , 2 ]\n ", "[]", "{}", "[{}]", "{\"a\":[]}", "", " ",
      "\xEF\xBB\xBF{}", "{\"a\" 1}", "{\"a\":1,}", "{,}", "{\"a\":1 \"b\":2}", "{1:2}", "[1}", "{\"a\":1]",
      "[\"a\",\"b\"", "\x00", std::string("[1]\0", 4), "[1] x", "/* c */ 1", "\v1",
      // keys: order by bytes, the last duplicate, escapes in keys
      R"({"b":1,"a":2,"c":{"z":1,"y":[{"k":2,"j":1}]}})", R"({"a":1,"a":2})", R"({"a":1,"b":0,"a":{"x":1,"x":2}})",
      R"({"é":1,"z":2,"\u00e9":3,"Z":4,"":5,"~":6,"한":7,"\ud83d\ude00":8})",
      R"({"a\"b":1,"a":2,"a\\b":3,"a\nb":4,"a\u0001":5,"a\/b":6,"a/b":7})", R"({"\ud800":1,"\ufffd":2})",
      R"({"key":"v","key\u0000":"w","key ":"x"})", R"([{"b":1,"a":2},{"b":3,"a":4,"b":5}])",
  };
  for (const std::string& text : texts) expect_same(text);
}

// Strings are passed over eight bytes at a time: whatever needs a look of its own (an escape,
// a quote, a control character, a multi-byte character, a broken one) is put at every place
// in and around a word, and before and after the last whole word of the text.
TEST(CanonicalJson, StringsAreReadAlikeWhereverTheirSpecialBytesFall) {
  const std::vector<std::string> specials = {"\\n", "\\\"", "\\u00e9", "\\ud83d\\ude00", "\\ud83d", "\\/",
                                             "\\u0001", "\x01", "\x1f ", "\x1f\"", "\x7f", "\xc3\xa9", "한",
                                             "\xf0\x9f\x98\x80", "\x80", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf"};
  for (const std::string& special : specials)
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after : {0, 1, 7, 8, 9}) {
        const std::string inside = std::string(before, 'a') + special + std::string(after, 'b');
        expect_same("\"" + inside + "\"");
        expect_same("{\"" + inside + "\":[\"" + inside + "\"]}");
      }
}

// The text's UTF-8 is checked in blocks: each character, well-formed or not, is put at every
// place across the first blocks' edges and right before the text's last byte.
TEST(CanonicalJson, Utf8IsTakenAsNlohmannTakesItWhereverItFalls) {
  const struct {
    const char* bytes;
    bool well_formed;
  } characters[] = {
      {"\xc2\x80", true}, {"\xdf\xbf", true}, {"\xe0\xa0\x80", true}, {"\xed\x9f\xbf", true},
      {"\xee\x80\x80", true}, {"\xef\xbf\xbf", true}, {"\xf0\x90\x80\x80", true}, {"\xf4\x8f\xbf\xbf", true},
      {"\xea\xb0\x80\xed\x9e\xa3", true},
      {"\xc0\x80", false},              // overlong
      {"\xc1\xbf", false},              // overlong
      {"\xe0\x80\x80", false},          // overlong
      {"\xe0\x9f\xbf", false},          // overlong
      {"\xf0\x80\x80\x80", false},      // overlong
      {"\xf0\x8f\xbf\xbf", false},      // overlong
      {"\xed\xa0\x80", false},          // a surrogate
      {"\xed\xbf\xbf", false},          // a surrogate
      {"\xf4\x90\x80\x80", false},      // beyond U+10FFFF
      {"\xf5\x80\x80\x80", false},      // beyond U+10FFFF
      {"\xf8\x88\x80\x80\x80", false},  // no such lead byte
      {"\xff", false}, {"\xfe", false},
      {"\x80", false}, {"\xbf", false},  // a stray continuation byte
      {"\xc3\xa9\xa9", false}, {"\xf0\x9f\x98\x80\x80", false},
      {"\xc2", false}, {"\xe2\x82", false}, {"\xf0\x9f\x98", false},  // cut short
      {"\xc2\xc3\xa9", false}, {"\xe2\x28\xa1", false}, {"\xf0\x9f\x28\x80", false},
  };
  for (const auto& character : characters)
    for (std::size_t before = 0; before <= 70; ++before)
      for (std::size_t after : {0, 1, 5}) {
        const std::string text = "\"" + std::string(before, 'a') + character.bytes + std::string(after, 'b') + "\"";
        EXPECT_EQ(canonical_json(text).has_value(), character.well_formed) << text;
        expect_same(text);
      }
}

// Members are put in order around the longest, which moves once: wherever it lies, and when
// a later member of its key leaves it out.
TEST(CanonicalJson, MembersAreOrderedAroundTheLongest) {
  const std::string longest = "\"" + std::string(40, 'x') + "\"";
  const std::vector<std::string> texts = {
      R"({"c":)" + longest + R"(,"b":1,"a":2})",
      R"({"c":1,"b":2,"a":)" + longest + "}",
      R"({"b":1,"c":)" + longest + R"(,"a":2})",
      R"({"b":)" + longest + R"(,"a":1,"b":2})",
      R"({"b":)" + longest + R"(,"a":1,"b":)" + longest + "}",
      R"({"z":{"d":[)" + longest + R"(],"c":1},"a":[{"y":2,"x":)" + longest + "}]}",
  };
  for (const std::string& text : texts) expect_same(text);
}

// An object with the keys of the last one sorted, in the same order, is put in that one's
// order; any other is sorted on its own. Each pair's objects come out of order (a member
// "0" last), the second in another order than the first but for the first few, where the
// first one's order serves both.
TEST(CanonicalJson, ObjectsAfterOneWithTheSameKeys) {
  const struct {
    const char* first;
    const char* second;
  } pairs[] = {
      {R"({"id":1,"content":"long text","category":"c","createdAt":2,"0":0})",
       R"({"id":3,"content":"other text","category":"d","createdAt":4,"0":0})"},
      {R"({"b":1,"a":"long text","0":0})", R"({"\u0062":3,"a":"other text","0":0})"},  // one written with an escape
      {R"({"b":1,"a":2,"b":3,"0":0})", R"({"b":4,"a":5,"b":6,"0":0})"},                // duplicates alike
      {R"({"b":{"d":1,"c":2},"a":3,"0":0})", R"({"b":{"d":4,"c":5},"a":6,"0":0})"},     // nested objects in between
      {R"({"b":1,"a":2,"0":0})", R"({"a":1,"b":2,"0":0})"},                           // the same keys in another order
      {R"({"b":1,"a":2,"0":0})", R"({"b":1,"a":2,"0":0,"1":3})"},                     // one more
      {R"({"b":1,"a":2,"1":3,"0":0})", R"({"b":1,"a":2,"0":0})"},                     // one fewer
      {R"({"b":1,"a":2,"0":0})", R"({"b":1,"c":2,"0":0})"},
      {R"({"abcdefghB":1,"abcdefghA":2,"0":0})", R"({"abcdefghB":1,"abcdefghC":2,"0":0})"},  // past eight bytes
      {R"({"a\u0000":1,"a":2,"0":0})", R"({"a":1,"a\u0000":2,"0":0})"},                // the same first eight bytes
      {R"({"abcdefgh\u0000":1,"abcdefgh":2,"0":0})", R"({"abcdefgh":1,"abcdefgh\u0000":2,"0":0})"},
      {R"({"b":1,"a":2,"b":3,"0":0})", R"({"b":1,"a":2,"c":3,"0":0})"},               // a duplicate, then none
      {R"({"b":1,"a":2,"c":3,"0":0})", R"({"b":1,"a":2,"b":3,"0":0})"},
      {R"({"b":1,"a":2,"0":0})", R"({"b\n":1,"a":2,"0":0})"},
      {R"({"b":1,"a":2,"0":0})", R"({"a":{"b":1,"a":2,"0":0},"b":2,"0":0})"},
      {R"({"b":1,"a":2,"0":0})", "{}"},
  };
  for (const auto& pair : pairs) {
    const std::string first = pair.first, second = pair.second;
    expect_same("[" + first + "," + second + "]");
    expect_same("[" + first + "," + second + "," + first + "," + second + "]");
    expect_same("[" + second + "," + first + "]");
    expect_same("{\"x\":" + first + ",\"y\":" + second + "}");
  }
}

// Whole numbers of up to 18 digits are copied as they came; longer ones and "-0" are not.
TEST(CanonicalJson, WholeNumbersAtTheEdgeOfCopyingAsTheyCame) {
  for (const char* number : {"999999999999999999", "-999999999999999999", "1000000000000000000",
                             "-1000000000000000000", "9999999999999999999", "-9999999999999999999", "-0", "[-0,0,-1]",
                             "{\"a\":-0}", "100000000000000000000", "-100000000000000000000"})
    expect_same(number);
}

// Keys are ordered by their first eight bytes as a number before their whole text is looked at.
TEST(CanonicalJson, KeysSharingTheirFirstEightBytesOrByteValues) {
  expect_same(R"({"abcdefgh1":1,"abcdefgh":2,"abcdefgh0":3,"abcdefgh\u0000":4,"abcdefg":5,"abcdefgh1":6})");
  expect_same(R"({"z":1,"\u00e9":2,"\u007f":3,"\u0000":4,"\u0000\u0000":5,"\u0000a":6,"":7})");
  expect_same("{\"\xff\":1}");  // not UTF-8: nlohmann's refusal
}

// Past sixteen members an object is sorted another way; duplicates still leave the last.
TEST(CanonicalJson, LargeObjectsKeepTheLastOfEachDuplicateKey) {
  std::string object = "{";
  for (int i = 0; i < 60; ++i) object += (i ? "," : "") + std::string("\"k") + std::to_string((i * 37) % 23) + "\":" + std::to_string(i);
  expect_same(object + "}");
}

// A fraction is written by nlohmann, at times longer than it came: the text grows past the
// room sized from the input.
TEST(CanonicalJson, NumbersWrittenLongerThanTheyCame) {
  std::string numbers = "[";
  for (int i = 0; i < 2000; ++i) numbers += (i ? ",1e5" : "1e5");
  expect_same(numbers + ",\"" + std::string(100, 'x') + "\",{\"b\":1e-7,\"a\":\"" + std::string(50, 'y') + "\"}]");
}

TEST(CanonicalJson, AnswersNlohmannsOwnErrors) {
  EXPECT_EQ(canonical_json("\xEF\xBB\xBF{}").error(), "unexpected byte-order mark");
  EXPECT_EQ(canonical_json(R"({"a":1E400})").error(), through_a_tree(R"({"a":1E400})", false).error());
  EXPECT_EQ(canonical_json(R"({"b":1,"a":2,"b":3})").value(), R"({"a":2,"b":3})");
}

TEST(CanonicalJson, NestingIsCappedAtTheSameDepth) {
  for (std::size_t depth : {std::size_t{127}, std::size_t{128}, std::size_t{129}, std::size_t{1000}}) {
    expect_same(std::string(depth, '[') + std::string(depth, ']'));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "1" + std::string(depth, '}');
    expect_same(objects);
  }
  EXPECT_EQ(canonical_json(std::string(129, '[') + std::string(129, ']')).error(), "nesting too deep");
}

// Random documents: keys out of order and repeated, escapes of every kind, white space.
class RandomDocument {
 public:
  explicit RandomDocument(unsigned seed) : random_(seed) {}

  std::string value(int depth) {
    switch (pick(depth > 4 ? 5 : 7)) {
      case 0: return pick_of({"true", "false", "null"});
      case 1: return number();
      case 2:
      case 3:
      case 4: return string();
      case 5: return array(depth);
      default: return object(depth);
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string pick_of(std::vector<std::string> options) { return options[pick(static_cast<int>(options.size()))]; }
  std::string space() { return pick(4) == 0 ? pick_of({" ", "\n", "\t ", "\r\n  "}) : ""; }

  std::string number() {
    return pick_of({"0", "-0", "7", "-12", "1.5", "-0.25", "1e3", "2E-2", "9223372036854775807",
                    "-9223372036854775808", "18446744073709551615", "18446744073709551616", "1.0", "100000000000000000000"});
  }

  std::string string() {
    std::string s = "\"";
    for (int i = pick(8); i > 0; --i)
      s += pick_of({"a", "Z", "0", " ", "é", "한", "\xf0\x9f\x98\x80", "\\n", "\\\"", "\\\\", "\\/", "\\u00e9",
                    "\\u0007", "\\ud83d\\ude00", "\\ud83d", "\\udc00", "\\u0000", "~", "\x7f", "plain text"});
    return s + "\"";
  }

  std::string array(int depth) {
    std::string s = "[" + space();
    for (int i = pick(5); i > 0; --i) s += value(depth + 1) + space() + (i > 1 ? "," + space() : "");
    return s + "]";
  }

  std::string object(int depth) {
    std::string s = "{" + space();
    for (int i = pick(6); i > 0; --i)
      s += pick_of({"\"a\"", "\"b\"", "\"\"", "\"é\"", "\"\\u00e9\"", "\"a\\u0000\"", "\"notes\"", "\"Z\"", "\"\\ud83d\""}) +
           space() + ":" + space() + value(depth + 1) + space() + (i > 1 ? "," + space() : "");
    return s + "}";
  }

  std::mt19937 random_;
};

TEST(CanonicalJson, IsWhatATreeGivesForRandomDocumentsAndTheirDamagedCopies) {
  RandomDocument documents(20261216);
  std::mt19937 damage(7);
  for (int i = 0; i < 3000; ++i) {
    std::string text = documents.value(0);
    expect_same(text);
    if (text.empty()) continue;
    // One byte changed, or the text cut short.
    std::string damaged = text;
    const std::size_t at = damage() % damaged.size();
    if (damage() % 2)
      damaged[at] = "{}[]\",:\\ae0-."[damage() % 14];
    else
      damaged.resize(at);
    expect_same(damaged);
  }
}

// A differential run against nlohmann. Random documents, copies of them damaged in one to
// three places (a byte changed to one that matters to the grammar or to UTF-8, a byte
// dropped or doubled, a stretch moved elsewhere, the text cut short), and runs of random
// bytes of JSON's alphabet: each is taken exactly when nlohmann takes it, by canonical_json's
// own reader, and reads as the same value (expect_same).
TEST(CanonicalJson, TakesExactlyWhatNlohmannTakesOfRandomAndDamagedTexts) {
  RandomDocument documents(20261218);
  std::mt19937 random(11);
  const auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::string bytes = std::string("{}[]\",:\\/ \t\nae0159-+.Eu") + std::string("\x00\x1f\x7f\x80\xbf\xc3\xed\xa0\xf0\xff", 10);
  const auto damaged = [&](std::string text) {
    for (std::size_t times = 1 + below(3); times > 0 && !text.empty(); --times) {
      const std::size_t at = below(text.size());
      switch (below(5)) {
        case 0: text[at] = bytes[below(bytes.size())]; break;
        case 1: text.erase(at, 1); break;
        case 2: text.insert(at, 1, text[at]); break;
        case 3: {
          const std::string stretch = text.substr(at, below(8) + 1);
          text.erase(at, stretch.size());
          text.insert(below(text.size() + 1), stretch);
          break;
        }
        default: text.resize(at);
      }
    }
    return text;
  };
  for (int i = 0; i < 2000; ++i) {
    const std::string text = documents.value(0);
    expect_same(text);
    expect_same(damaged(text));
    expect_same(damaged(text));
    std::string soup;
    for (std::size_t n = below(12); n > 0; --n) soup += bytes[below(bytes.size())];
    expect_same(soup);
  }
}

// The page's note store and the bridge's messages, read as they come: by canonical_json's
// own reader, never through a tree. A refused text is what goes to nlohmann.
TEST(CanonicalJson, ValidTextIsNeverReadThroughATree) {
  std::string notes;
  for (int i = 0; notes.size() < std::size_t{3} << 20; ++i)
    notes += (i ? "," : "") + std::string(R"({"id":"note-)") + std::to_string(i) +
             R"(","content":"메모 \"하나\"\n오늘 할 일 \ud83d\ude00","category":"미분류","tags":["work"],)" +
             R"("pinned":false,"createdAt":"2026-12-16T08:00:00.000Z","revision":)" + std::to_string(i) +
             R"(,"sortOrder":-1.5,"imageIds":[]})";
  const std::string store = R"({"schemaVersion":1,"savedAt":"2026-12-16T08:00:00.000Z","notes":[)" + notes +
                            R"(],"categories":[{"name":"업무","color":"#ffcc00"}]})";
  const std::string message = R"({"id":7,"command":"save_local_backup","payload":{"text":"lone \ud83d"}})";
  const std::uint64_t before = canonical_json_fallbacks();
  ASSERT_TRUE(canonical_json(store));
  ASSERT_TRUE(JsonText::read(store, /*mend_lone_surrogates=*/true));
  ASSERT_TRUE(JsonText::read(message, /*mend_lone_surrogates=*/true));
  EXPECT_EQ(canonical_json_fallbacks(), before);
  EXPECT_FALSE(canonical_json(store.substr(0, store.size() - 1)));
  EXPECT_EQ(canonical_json_fallbacks(), before + 1);
}

// Long texts, a note store's size and shape: the text read is the same with "},{" inside
// strings, with a long array that ends before another, with nesting at the cap, and
// whatever breaks halfway or near the end.
TEST(CanonicalJson, LongTextsReadAlikeWholeAndBroken) {
  RandomDocument documents(20261217);
  // Elements of one array, each in the shape a note has, to about `size` bytes.
  const auto elements = [&documents](const std::string& text, std::size_t size = std::size_t{2} << 20) {
    std::string out;
    for (int i = 0; out.size() < size; ++i)
      out += (i ? "," : "") + std::string(R"({"z":)") + std::to_string(i) + R"(,"text":")" + text +
             R"(","a":)" + documents.value(2) + "}";
    return out;
  };
  const std::string plain = elements("메모 한 줄 plain text");
  const std::string tricky = elements(R"(x},{\"y\":1},{\"z},{)");  // "},{" inside every string
  // Inside an element of the long array: at the deepest nesting taken, and one beyond.
  const std::string deep = std::string(125, '[') + "{}" + std::string(125, ']');
  const std::string too_deep = std::string(126, '[') + "{}" + std::string(126, ']');
  const std::vector<std::string> texts = {
      "[" + plain + "]",
      "[" + tricky + "]",
      R"({"notes":[)" + plain + R"(],"categories":[{"b":1,"a":2}],"savedAt":"now"})",
      // a long array that ends before another
      "[[" + elements("short", std::size_t{1} << 20) + "],[" + tricky + R"(],{"k":[)" + plain + "]}]",
      "[" + plain + "," + std::string(4000, ' ') + R"({"n":1e5}])",  // white space, a longer number
      "[" + plain + R"(,{"deep":)" + deep + "}]",
      "[" + plain + R"(,{"deep":)" + too_deep + "}]",
  };
  for (const std::string& text : texts) {
    expect_same(text);
    // Broken halfway and near the end: cut short, a byte changed, bad UTF-8.
    for (const std::size_t at : {text.size() / 2 + 3, text.size() - 2}) {
      expect_same(text.substr(0, at), {true});
      for (const char* bad : {"}", "\\x", "\xff"}) {
        std::string damaged = text;
        damaged.replace(at, 1, bad);
        expect_same(damaged, {true});
      }
    }
  }
}

TEST(JsonTextMember, FindsAMemberByItsKeyWithoutATree) {
  const JsonText text = *JsonText::read(R"({"z":[1,{"notes":2}],"a\"b":"q","notes":[{"x":"]}\\"}],"e":"\u00e9"})");
  EXPECT_EQ(text.text(), R"({"a\"b":"q","e":"é","notes":[{"x":"]}\\"}],"z":[1,{"notes":2}]})");
  EXPECT_EQ(text.member("notes")->text(), R"([{"x":"]}\\"}])");
  EXPECT_TRUE(text.member("notes")->is_array());
  EXPECT_EQ(text.member("a\"b")->text(), R"("q")");
  EXPECT_EQ(text.member("z")->text(), R"([1,{"notes":2}])");
  EXPECT_EQ(text.member("e")->text(), "\"é\"");
  EXPECT_FALSE(text.member("x"));
  EXPECT_FALSE(text.member("notes")->member("x"));
  EXPECT_FALSE(JsonText().member("notes"));
  EXPECT_EQ(JsonText().text(), "null");
  EXPECT_EQ(JsonText(Json{{"b", 1}, {"a", nullptr}}).text(), R"({"a":null,"b":1})");
  EXPECT_EQ(*text.member("z")->parse(), Json::parse(R"([1,{"notes":2}])"));
}

// Whether a member holds an array is told without finding its value's end: the members
// before it are still walked past whole, whatever text their values hold.
TEST(JsonTextMember, TellsAnArrayMemberByItsValuesFirstByte) {
  const struct {
    const char* text;
    bool notes_is_array;
  } cases[] = {
      {R"({"notes":[]})", true},
      {R"({"notes":[{"notes":1}],"z":1})", true},
      {R"({"a":"\"notes\":[","notes":{}})", false},      // the key's text inside a string before it
      {R"({"a":{"notes":[1]},"notes":2})", false},        // a nested member of that key
      {R"({"a":[{"notes":[]}],"b":"]}","notes":[1]})", true},
      {R"({"a":"x\\","notes":[]})", true},               // a string ending in a backslash before it
      {R"({"a":{"notes":[1]}})", false},                  // only a nested member of that key
      {R"({"notes":"[1]"})", false},
      {R"({"notes":null})", false},
      {R"({"notes":{"0":[]}})", false},
      {R"({"Notes":[],"notes ":[],"note":[]})", false},
      {R"({"not\u0065s":[]})", true},                     // an escape in the key as sent
      {R"({"no\"tes":[],"notes\n":[]})", false},          // keys that keep an escape
      {R"({"\u00e9":1,"notes":[2]})", true},
      {R"(["notes",[]])", false},
      {R"("notes")", false},
      {"null", false},
      {"{}", false},
  };
  for (const auto& c : cases) {
    const JsonText text = *JsonText::read(c.text);
    EXPECT_EQ(text.member_is_array("notes"), c.notes_is_array) << c.text;
    const auto notes = text.member("notes");
    EXPECT_EQ(notes && notes->is_array(), c.notes_is_array) << c.text;
  }
  EXPECT_TRUE(JsonText::read(R"({"a\"b":[1],"b":2})")->member_is_array("a\"b"));
  EXPECT_FALSE(JsonText().member_is_array("notes"));
}

}  // namespace
}  // namespace plumquill
