#include "platform/core/CaseFold.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <string>

namespace {

TEST(CaseFold, FoldsLettersOfEveryCoveredAlphabet) {
  const struct {
    std::string text, folded;
  } cases[] = {
      {"Kunden/MÜLLER/FOTO 1.PNG", "kunden/müller/foto 1.png"},
      {"ÀÉÎÕØÞ ×", "àéîõøþ ×"},                      // the multiplication sign is no letter
      {"ŁÓDŹ ŠKODA ŒUVRE Ÿ", "łódź škoda œuvre ÿ"},  // Latin Extended-A, Ÿ back into Latin-1
      {"ȘTEFAN ŢEPEŞ Ǎ Ə", "ștefan ţepeş ǎ ə"},      // Latin Extended-B, regular and irregular
      {"ΣΟΦΊΑ ΆΝΝΑ σοφίας", "σοφία άννα σοφίασ"},    // final sigma folds too
      {"ЁЛКА ЖУК Ӂ", "ёлка жук ӂ"},
      {"ԱՐԱՄ", "արամ"},
      {"ẞ ß ẠỄ", "ß ß ạễ"},  // no "ss": one letter stays one letter
      {"ＡＢＣ", "ａｂｃ"},
      {"İ ı", "İ ı"},  // the Turkish i's fold to no other letter
      {"µ ſ", "μ s"},
      {"M\xDCLLER \xC3", "m\xDCller \xC3"},  // bytes that are no UTF-8 stay as they are
      {"日本 €", "日本 €"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
}

TEST(CaseFold, FoldingTwiceChangesNothing) {
  for (char32_t cp = 0; cp < 0x110000; ++cp)
    ASSERT_EQ(uint32_t(FoldLetterCase(FoldLetterCase(cp))), uint32_t(FoldLetterCase(cp))) << uint32_t(cp);
}

// The C library's small letters in its UTF-8 locale, where it has one, agree with ours for
// every covered block; only the folding of the micro sign, long s and final sigma, and the
// Turkish capital dotted I differ from plain small letters.
TEST(CaseFold, AgreesWithTheCLibrarysSmallLetters) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!utf8) GTEST_SKIP() << "no C.UTF-8 locale";
  const char32_t blocks[][2] = {{0, 0x24F},     {0x370, 0x3FF},   {0x400, 0x52F},
                                {0x530, 0x58F}, {0x1E00, 0x1EFF}, {0xFF00, 0xFF5F}};
  const std::pair<char32_t, char32_t> folded[] = {
      {0xB5, 0x3BC}, {0x130, 0x130}, {0x17F, 's'}, {0x3C2, 0x3C3}};
  for (const auto& block : blocks) {
    for (char32_t cp = block[0]; cp <= block[1]; ++cp) {
      char32_t expected = char32_t(towlower_l(wint_t(cp), utf8));
      for (const auto& [from, to] : folded)
        if (cp == from) expected = to;
      EXPECT_EQ(uint32_t(FoldLetterCase(cp)), uint32_t(expected)) << std::hex << uint32_t(cp);
    }
  }
  freelocale(utf8);
}

}  // namespace
