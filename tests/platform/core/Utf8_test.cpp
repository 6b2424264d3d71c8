/*
 * Checks decoding, encoding and validation of UTF-8 and its conversion to and from UTF-16. The
 * cases sit at the limits of each sequence length and on malformed input, which must become U+FFFD
 * and not stop the conversion.
 */
#include "platform/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decodes the whole text; U+FFFD marks each byte that starts no well-formed sequence.
std::u32string Decode(const std::string& text) {
  std::u32string out;
  // NextCodePoint moves i past what it has read. It must advance even on a bad byte, or this loop
  // would not end.
  for (size_t i = 0; i < text.size();) out += NextCodePoint(text, i);
  return out;
}

TEST(Utf8, DecodesAtTheEdgesOfEachLength) {
  // A bad sequence costs one U+FFFD per byte, so the truncated F0 9F 98 gives three. Text with a
  // NUL carries its length, since a plain literal would end there.
  const struct {
    const char* name;
    std::string bytes;
    std::u32string decoded;
  } cases[] = {
      {"ascii and NUL", std::string("a\0", 2), std::u32string(U"a\0", 2)},
      {"two bytes, lowest and highest", "\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
      {"three bytes, lowest", "\xE0\xA0\x80", U"\u0800"},
      {"last before the surrogates and first after", "\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000"},
      {"four bytes, lowest and highest", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF"},
      {"overlong two bytes", "\xC1\xBF", U"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut at the end", "a\xF0\x9F\x98", U"a\uFFFD\uFFFD\uFFFD"},
      {"lead byte then ascii", "\xC3x", U"\uFFFDx"},
      {"stray continuation", "\x80", U"\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.decoded);
    // Validity is derived from the decoded text, so no row may contain a properly encoded U+FFFD.
    EXPECT_EQ(IsValidUtf8(c.bytes), c.decoded.find(U'\uFFFD') == std::u32string::npos);
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  // Both sides of each change in length, such as 7F with one byte and 80 with two.
  for (const char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    AppendUtf8(bytes, cp);
    size_t i = 0;
    EXPECT_EQ(uint32_t(NextCodePoint(bytes, i)), uint32_t(cp)) << std::hex << uint32_t(cp);
    // The single call must have used every byte that was appended.
    EXPECT_EQ(i, bytes.size()) << std::hex << uint32_t(cp);
  }
}

TEST(Utf8, ToUtf16CodeUnitsAndReplacements) {
  const struct {
    const char* name;
    std::string utf8;
    // The pair for U+1F600 comes from F600, the rest above 10000: its upper bits 3D give D83D and
    // its lower ten bits 200 give DE00. The stray byte literal is split because \xFFb would be
    // read as one escape.
    std::u16string units;
  } cases[] = {
      {"ascii and BMP", "a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
      {"astral pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"stray byte",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"cut sequence", "\xE2\x82", u"\uFFFD\uFFFD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.units) << c.name;
}

TEST(Utf8, FromUtf16WithPairsAndLoneSurrogates) {
  const struct {
    const char* name;
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {"ascii and BMP", u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {"astral pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"NUL", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"high surrogate alone, then a letter", u"\xD83Dx", "\xEF\xBF\xBDx"},
      {"low surrogate first", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.units), c.utf8) << c.name;
    // Even lone surrogates must give valid UTF-8, so they become EF BF BD and are not encoded as
    // they stand.
    EXPECT_TRUE(IsValidUtf8(Utf16ToUtf8(c.units))) << c.name;
  }
}

}  // namespace
