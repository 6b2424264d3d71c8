/*
 * Checks how a palette file is signed and how the signature is verified. BuildPaletteText turns
 * the file into one string, StringCrc32 runs over it with a generator that PaletteGenerator
 * derives from a constant, and CrcToHex writes the result as the eight digits kept as Key in
 * [Global]. VerifyPaletteKey tells whether that entry fits the text and the constant. The steps
 * are tested singly first, then together on a small palette, and last on the bundled file.
 */
#include "palette/PaletteKey.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/core/IniFile.h"
#include "support/Sandbox.h"

namespace {

constexpr int32_t kDefaultConstant = 1577058305;
constexpr uint32_t kDefaultGenerator = 0x38666667;  // (1577058305 / 5) * 3
constexpr uint32_t kZlibGenerator = 0xEDB88320;     // lets zlib's CRC-32 serve as reference

// The division drops the fraction toward zero before the tripling: -7 / 5 is -1, then -3, which is
// 0xFFFFFFFD; rounding down would give -6. 4 / 5 is already 0.
TEST(PaletteGenerator, DividesTowardZeroThenTriples) {
  const struct {
    int32_t c;
    uint32_t g;
  } cases[] = {{kDefaultConstant, kDefaultGenerator},
               {-kDefaultConstant, 0xC7999999},
               {INT32_MIN, 0xB3333335},  // -429496729 * 3 kept to 32 bits
               {-7, 0xFFFFFFFD},
               {4, 0}};
  for (const auto& c : cases) EXPECT_EQ(PaletteGenerator(c.c), c.g) << c.c;
}

// Gives n units with varied low and high bytes. As 7 is odd, 65536 units hold each 16-bit value
// once, zero included, so the length has to come from the string's size and not from a terminator.
std::u16string Units(size_t n) {
  std::u16string s(n, u'\0');
  for (size_t i = 0; i < n; ++i) s[i] = char16_t((i * 7 + 3) & 0xFFFF);
  return s;
}

// References: with the zlib generator the fed bytes are checked against zlib.crc32 of
// (length byte + all units but the last), e.g. "A" feeds only the byte 0.
TEST(StringCrc32, FeedsLengthByteThenAllButTheLastUnit) {
  // Each text runs twice: with zlib's generator, where an independent CRC-32 confirms which bytes
  // are fed, and with the default one. An empty text gives 0 under both. The first byte fed is 0
  // for one unit and 1 for 65536 units.
  const struct {
    const char* name;
    std::u16string text;
    uint32_t generator;
    uint32_t crc;
  } cases[] = {
      {"empty", u"", kZlibGenerator, 0},
      {"empty default", u"", kDefaultGenerator, 0},
      {"one unit feeds byte 0", u"A", kZlibGenerator, 0xD202EF8D},
      {"one unit default", u"A", kDefaultGenerator, 0xE44F3333},
      {"ten units", u"123456789!", kZlibGenerator, 0xCE7745FE},
      {"ten units default", u"123456789!", kDefaultGenerator, 0xF0C4F7AE},
      {"65536 units feed byte 1 first", Units(65536), kZlibGenerator, 0xE0827BB8},
      {"65536 units default", Units(65536), kDefaultGenerator, 0xE5A8EE0C},
  };
  for (const auto& c : cases) EXPECT_EQ(StringCrc32(c.text, c.generator), c.crc) << c.name;
}

TEST(StringCrc32, IgnoresTheLastUnitAndHighBytes) {
  EXPECT_EQ(StringCrc32(u"A", kDefaultGenerator), StringCrc32(u"Z", kDefaultGenerator));
  // Only the low byte of a unit is fed: 0x20AC and 0x00AC both give 0xAC. The differing last units
  // x and y do not count.
  EXPECT_EQ(StringCrc32(u"\u20ACx", kDefaultGenerator), StringCrc32(u"\u00ACy", kDefaultGenerator));
  EXPECT_NE(StringCrc32(u"ab", kDefaultGenerator), StringCrc32(u"ba", kDefaultGenerator));
}

TEST(CrcToHex, EightUpperCaseDigitsHighWordFirst) {
  EXPECT_EQ(CrcToHex(0), "00000000");
  EXPECT_EQ(CrcToHex(0xABCDEF01), "ABCDEF01");
  EXPECT_EQ(CrcToHex(0x0000F00D), "0000F00D");
  EXPECT_EQ(WordToHex(0x0F0A), "0F0A");
}

// A small signed palette; {KEY} is replaced by the key under test. Its canonical text is
// "GlobalRubyCategory1Color$000000FFNameRouge \u00E9Clear CoatCategory2Color$00FFFFFFGloss60".
const std::string kPalette =
    "[Global]\nKey={KEY}\n"
    "[Ruby]\nCategory=1\nColor=$000000FF\nName=Rouge \xC3\xA9\n"
    "[Clear Coat]\nCategory=2\nColor=$00FFFFFF\nGloss=60\n";
// Belongs to kDefaultConstant and to the exact text of kPalette; a change to either needs a new
// value here.
const std::string kPaletteKey = "F6D41BFE";

// The text must contain {KEY}: without it find returns npos and replace throws std::out_of_range.
std::string WithKey(std::string text, const std::string& key) {
  return text.replace(text.find("{KEY}"), 5, key);
}

// Changes the first match only, so Key= hits the entry in [Global]. A pattern that is not found
// fails the test; otherwise a case would quietly run on the unchanged text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(BuildPaletteText, SectionsKeysAndValuesWithoutSeparators) {
  TSandbox box;
  const std::string file = box.Write("KSPalette.ini", WithKey(kPalette, kPaletteKey));
  // The Key entry of [Global] is left out, so a key can be stored without changing the text it
  // signs. The UTF-8 bytes C3 A9 become the single unit U+00E9.
  EXPECT_EQ(BuildPaletteText(file),
            u"GlobalRubyCategory1Color$000000FFNameRouge \u00E9Clear CoatCategory2Color$00FFFFFFGloss60");
  EXPECT_EQ(ComputePaletteKey(file, kDefaultConstant), kPaletteKey);
  EXPECT_EQ(BuildPaletteText(box.File("missing.ini")), u"");
}

TEST(VerifyPaletteKey, AcceptsOnlyTheUnchangedText) {
  const std::string signed_ = WithKey(kPalette, kPaletteKey);
  const std::string swapped = WithKey(
      "[Global]\nKey={KEY}\n"
      "[Clear Coat]\nCategory=2\nColor=$00FFFFFF\nGloss=60\n"
      "[Ruby]\nCategory=1\nColor=$000000FF\nName=Rouge \xC3\xA9\n",
      kPaletteKey);
  std::string lower = kPaletteKey;
  for (char& ch : lower) ch = char(std::tolower(ch));
  // Spaces and quotes around a value are not part of the text, but the order of sections is. In a
  // product only the exact spelling Key is skipped, while in [Global] any letter case names the
  // key entry. The stored digits must be upper case.
  const struct {
    const char* name;
    std::string content;
    TPaletteKeyState state;
  } cases[] = {
      {"signed", signed_, TPaletteKeyState::Valid},
      {"spaces around a value", Replace(signed_, "=$000000FF", "=   $000000FF  "), TPaletteKeyState::Valid},
      {"quoted value", Replace(signed_, "=$000000FF", "=\"$000000FF\""), TPaletteKeyState::Valid},
      {"Key in a product is skipped", Replace(signed_, "Gloss=60\n", "Gloss=60\nKey=1234\n"),
       TPaletteKeyState::Valid},
      {"KEY in a product counts", Replace(signed_, "Gloss=60\n", "Gloss=60\nKEY=1234\n"),
       TPaletteKeyState::Corrupt},
      {"sections swapped", swapped, TPaletteKeyState::Corrupt},
      {"value changed", Replace(signed_, "Category=1", "Category=4"), TPaletteKeyState::Corrupt},
      {"last unit of the text is not covered", Replace(signed_, "Gloss=60", "Gloss=61"),
       TPaletteKeyState::Valid},
      {"lower-case key", WithKey(kPalette, lower), TPaletteKeyState::Corrupt},
      {"no key", Replace(signed_, "Key=" + kPaletteKey + "\n", ""), TPaletteKeyState::Corrupt},
      {"KEY in [Global] holds the key", Replace(signed_, "Key=", "KEY="), TPaletteKeyState::Valid},
      {"key in [Global] holds the key", Replace(signed_, "Key=", "key="), TPaletteKeyState::Valid},
  };
  TSandbox box;
  for (const auto& c : cases) {
    const std::string file = box.Write("KSPalette.ini", c.content);
    EXPECT_EQ(VerifyPaletteKey(file, kDefaultConstant), c.state) << c.name;
  }
  // Written again because the loop left the content of its last case in the file.
  const std::string file = box.Write("KSPalette.ini", signed_);
  // The step is 5 because the division by 5 would hide a smaller one: 1577058305 is a multiple of
  // 5, so adding 1 to 4 gives the same generator.
  EXPECT_EQ(VerifyPaletteKey(file, kDefaultConstant + 5), TPaletteKeyState::Corrupt) << "other constant";
  EXPECT_EQ(VerifyPaletteKey(box.File("missing.ini"), kDefaultConstant), TPaletteKeyState::Missing);
  EXPECT_EQ(VerifyPaletteKey(box.Path(), kDefaultConstant), TPaletteKeyState::Missing) << "a folder";
}

// What the key tool does: write the computed key through the INI service, then check it. A key
// entry spelled in another letter case used to be signed along with the text and never passed.
TEST(VerifyPaletteKey, SignedAsTheKeyToolSignsWhateverTheKeyEntrysCase) {
  const struct {
    const char* name;
    std::string global;
  } cases[] = {{"Key", "[Global]\nKey=0\n"},
               {"KEY", "[Global]\nKEY=0\n"},
               {"kEy after another entry", "[Global]\nVersion=2\nkEy=0\n"},
               {"no key entry yet", "[Global]\n"},
               {"section spelled GLOBAL", "[GLOBAL]\nKEY=0\n"}};
  TSandbox box;
  for (const auto& c : cases) {
    // The product's Key=1 is skipped and its KEY=2 is signed, so computing and verifying must
    // agree on both.
    const std::string file = box.Write("KSPalette.ini", c.global + "[Ruby]\nCategory=1\nKey=1\nKEY=2\n");
    // The key is computed while [Global] still holds 0 or no key entry. It stays right after the
    // write only because that entry, in any letter case, is not part of the text.
    TIniFile(file).WriteString("Global", "Key", ComputePaletteKey(file, kDefaultConstant));
    EXPECT_EQ(VerifyPaletteKey(file, kDefaultConstant), TPaletteKeyState::Valid) << c.name;
  }
}

// Any edit to the bundled KSPalette.ini that changes its key has to be followed by signing it
// again.
TEST(VerifyPaletteKey, BundledPaletteIsSignedForTheDefaultConstant) {
  EXPECT_EQ(VerifyPaletteKey(DataDir() + "KSPalette.ini", kDefaultConstant), TPaletteKeyState::Valid);
}

}  // namespace
