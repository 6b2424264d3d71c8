/*
 * Checks how SplitCommandLine cuts a line into words, one table row per rule. Blanks, tabs and
 * line breaks separate words, quotes of both kinds group text, and shell characters stay plain
 * text. A line that ends inside quotes or after a single backslash gives no result at all.
 */
#include "exchange/CommandLineWords.h"

#include <gtest/gtest.h>

#include "support/TableCases.h"

namespace {

struct TSplitCase {
  const char* Name;
  std::string line;
  // An empty list and nullopt mean different things: a line of blanks has no words, while an
  // unfinished line can't be split.
  std::optional<std::vector<std::string>> words;
};
void PrintTo(const TSplitCase& c, std::ostream* os) { *os << c.Name; }

// In QuoteEscapedAtEnd the backslash before the last quote escapes it, so the quotes stay open. In
// WindowsPathKeepsBackslashes each backslash stands before an ordinary character and is kept.
const TSplitCase kSplitCases[] = {
    {"QuotedProgramCall", R"("/opt/a b/prog" "X.ini" "Y")", {{"/opt/a b/prog", "X.ini", "Y"}}},
    {"WindowsPathKeepsBackslashes", R"("C:\P\a.exe" "D:\x\out.txt")", {{R"(C:\P\a.exe)", R"(D:\x\out.txt)"}}},
    {"BlanksTabsAndLineBreaksSeparate", " a \t b\nc ", {{"a", "b", "c"}}},
    {"NothingIsExpanded", R"("$HOME" `id` * ~ $(ls))", {{"$HOME", "`id`", "*", "~", "$(ls)"}}},
    {"SemicolonAndPipeAreText", "a;b | c && d", {{"a;b", "|", "c", "&&", "d"}}},
    {"SingleQuotesKeepEverything", R"('a "b" \c')", {{R"(a "b" \c)"}}},
    {"SingleQuoteInsideDoubleQuotes", R"("it's")", {{"it's"}}},
    {"EscapesInsideDoubleQuotes", R"("a\"b\\c\$d\x")", {{R"(a"b\c$d\x)"}}},
    {"BackslashOutsideQuotes", R"(a\ b\"c)", {{R"(a b"c)"}}},
    {"AdjacentPartsJoin", R"(pre"mid"'end')", {{"premidend"}}},
    {"EmptyQuotedWordKept", R"("" x)", {{"", "x"}}},
    {"EmptyLine", "   ", {std::vector<std::string>{}}},
    {"UnclosedDoubleQuote", R"("abc)", std::nullopt},
    {"UnclosedSingleQuote", "'abc", std::nullopt},
    {"QuoteEscapedAtEnd", R"("C:\dir\")", std::nullopt},
    {"TrailingBackslash", "abc\\", std::nullopt},
};

class SplitCommandLineTest : public testing::TestWithParam<TSplitCase> {};

TEST_P(SplitCommandLineTest, Words) { EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().words); }

INSTANTIATE_TEST_SUITE_P(Lines, SplitCommandLineTest, testing::ValuesIn(kSplitCases), CaseName);

}  // namespace
