/*
 * Checks the HTML page that lists the products used in a painting history, and the helpers that
 * choose its link address, colour digits and file name. Small builders put together the expected
 * page line by line, and the table test compares it with the whole text from UsedProductsPage. The
 * history and a count of valid entries go in; rows grouped by category come out, each product
 * once. Text that reaches the page is expected in escaped form, so the builders take it already
 * escaped.
 */
#include "document/UsedProductsReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TableCases.h"

namespace {

const std::vector<std::string> kCategories = {"Lips", "Eyes", "Cheeks"};
const std::string kLinkText = "Produkt im WWW";

THistoryRecord Product(uint16_t category, const std::string& caption, const std::string& name,
                       const std::string& color) {
  return THistoryRecord{category, name, caption, color, "https://example.com/" + caption};
}

// The colour text holds the red pair last: "$003C14DC" is expected in the page as DC143C. kRouge
// and kCoral share category 0, so they test the order within one category; kShadow is in category
// 1.
const THistoryRecord kRouge = Product(0, "L1", "Rouge Ruby", "$003C14DC");
const THistoryRecord kCoral = Product(0, "L2", "Coral Kiss", "$00507FFF");
const THistoryRecord kShadow = Product(1, "E1", "Night Shadow", "$00402010");
const THistoryRecord kNone;  // a restore stroke: no product

// Each row gets its own CR LF, and an empty list leaves the table's first and last lines standing
// directly after each other. The tests compare this text as a whole, so a change of white space in
// the page fails them.
std::string Page(const std::vector<std::string>& rows) {
  std::string page = "<HTML>\r\n<BODY>\r\n<H1>Kosmara</H1>\r\n<TABLE BORDER=1 WIDTH=50%>\r\n";
  for (const std::string& row : rows) page += row + "\r\n";
  return page + "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";
}

// Returns a list of one line so that Join can mix caption rows with the five-line product rows.
std::vector<std::string> Category(const std::string& caption) {
  return {"<TR><TD><B>" + caption + "</B></TD><TD></TD></TR>"};
}

// A product row; the products of the cases link to their own addresses, https://example.com/ and
// the caption.
std::vector<std::string> Row(const std::string& name, const std::string& colour, const std::string& caption) {
  // The arguments are inserted as they are, so a case must pass name and colour already escaped.
  // The caption appears in the link address and not as visible text.
  return {"<TR>", "<TD>" + name + "</TD>", "<TD BGCOLOR=\"#" + colour + "\" WIDTH=75></TD>",
          "<TD><A HREF=\"https://example.com/" + caption + "\">Produkt im WWW</A></TD>", "</TR>"};
}

// Flattens the parts in the order given; that order is the row order a case expects.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct TReportCase {
  const char* Name;
  std::vector<THistoryRecord> History;
  // The number of entries from the start of the history that count. With 2, the third entry is
  // left out; a value above the history's size, such as 4 for one entry, lists what is there.
  uint16_t EditMaxCount;
  std::vector<std::string> Rows;  // between the table's first and last lines
};

void PrintTo(const TReportCase& c, std::ostream* os) { *os << c.Name; }

class UsedProductsPageTest : public ::testing::TestWithParam<TReportCase> {};

// Compares the complete page, so missing, extra or misplaced rows fail as well as wrong cell text.
TEST_P(UsedProductsPageTest, LinesInOrder) {
  const TReportCase& c = GetParam();
  EXPECT_EQ(Page(c.Rows), UsedProductsPage(c.History, c.EditMaxCount, kCategories, kLinkText));
}

// In ColourCharactersEscaped the colour text has seven characters. Positions 8 and 9 are missing,
// 6 and 7 are <1, and 4 and 5 are x and a quote, so the digits become <1x" and the page must show
// them escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsedProductsPageTest,
    ::testing::Values(
        TReportCase{"NothingPainted", {}, 0, {}},
        TReportCase{"OneLipstickThreeTimes",
                    {kRouge, kRouge, kRouge},
                    3,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C", "L1")})},
        TReportCase{
            "TwoProductsInOrderOfFirstUse",
            {kCoral, kRouge, kCoral},
            3,
            Join({Category("Lips"), Row("Coral Kiss", "FF7F50", "L2"), Row("Rouge Ruby", "DC143C", "L1")})},
        // Three strokes, one undone: entry 2 can still be redone.
        TReportCase{
            "UndoneButRedoableListed",
            {kRouge, kRouge, kCoral},
            3,
            Join({Category("Lips"), Row("Rouge Ruby", "DC143C", "L1"), Row("Coral Kiss", "FF7F50", "L2")})},
        // Three strokes, two undone, a new stroke: the history has three entries, the newest
        // state is 2, and entry 2 belongs to the abandoned branch.
        TReportCase{"AbandonedBranchNotListed",
                    {kRouge, kRouge, kCoral},
                    2,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C", "L1")})},
        TReportCase{"CategoriesInIndexOrderNotInOrderOfUse",
                    {kShadow, kRouge},
                    2,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C", "L1"), Category("Eyes"),
                          Row("Night Shadow", "102040", "E1")})},
        TReportCase{"RestoreStrokesListNothing",
                    {kNone, kRouge, kNone},
                    3,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C", "L1")})},
        TReportCase{"OnlyRestoreStrokes", {kNone, kNone}, 2, {}},
        TReportCase{"HistoryShorterThanTheCounter",
                    {kRouge},
                    4,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C", "L1")})},
        // The same section met under another category (the palette changed in between) is listed
        // once, at its first use; the later category still gets its caption row.
        TReportCase{"SameCaptionInAnotherCategory",
                    {Product(1, "L1", "Rouge Ruby", "$003C14DC"), kRouge},
                    2,
                    Join({Category("Lips"), Category("Eyes"), Row("Rouge Ruby", "DC143C", "L1")})},
        TReportCase{"CaptionsCompareWithCase",
                    {kRouge, Product(0, "l1", "Rouge Ruby Light", "$003C14DC")},
                    2,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C", "L1"),
                          Row("Rouge Ruby Light", "DC143C", "l1")})},
        TReportCase{"CategoryBeyondThePaletteNotListed", {Product(3, "X", "Lost", "$00000000")}, 1, {}},
        TReportCase{
            "NameEscaped",
            {Product(2, "C1", "Blush <Rose> & \"Peach\"", "$00B4C8FF")},
            1,
            Join({Category("Cheeks"), Row("Blush &lt;Rose&gt; &amp; &quot;Peach&quot;", "FFC8B4", "C1")})},
        // A colour text that is no colour cannot end the attribute early.
        TReportCase{"ColourCharactersEscaped",
                    {Product(2, "C2", "Odd", "$0\"x\"<1")},
                    1,
                    Join({Category("Cheeks"), Row("Odd", "&lt;1x&quot;", "C2")})}),
    CaseName);

// The palette's caption is passed raw and expected escaped, which shows that category rows go
// through the same escaping as product names.
TEST(UsedProductsPage, CategoryCaptionEscaped) {
  EXPECT_EQ(Page(Join({Category("Lips &amp; Gloss"), Row("Rouge Ruby", "DC143C", "L1")})),
            UsedProductsPage({kRouge}, 1, {"Lips & Gloss"}, kLinkText));
}

// The link cell: the product's own web address, escaped, else the search engine's; the words are
// the language's, escaped.
TEST(UsedProductsPage, LinkCell) {
  const struct {
    const char* Link;
    const char* Href;
  } cases[] = {
      {"https://example.com/rouge?a=1&b=2", "https://example.com/rouge?a=1&amp;b=2"},
      {"HTTP://Example.com/\"onmouseover=\"x", "HTTP://Example.com/&quot;onmouseover=&quot;x"},
      {"javascript:alert(1)", "https://duckduckgo.com/"},
      {"", "https://duckduckgo.com/"},
  };
  for (const auto& c : cases) {
    // Works on a copy, so the shared constant keeps its link and nothing but the link varies
    // between the cases.
    THistoryRecord r = kRouge;
    r.Link = c.Link;
    // Searches for the one cell instead of comparing the page, because Row has its link words
    // built in and this test uses others. The words contain angle brackets to show that they are
    // escaped too.
    EXPECT_NE(
        UsedProductsPage({r}, 1, kCategories, "Product <on> the web")
            .find(std::string("<TD><A HREF=\"") + c.Href + "\">Product &lt;on&gt; the web</A></TD>\r\n"),
        std::string::npos)
        << c.Link;
  }
}

TEST(ProductLinkAddress, OnlyWebAddressesWithAHost) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://example.com/x", "https://example.com/x"},
      {"Http://example.com", "Http://example.com"},
      {"http://", kProductSearchAddress},
      {"https:///etc/passwd", kProductSearchAddress},
      {"http:\\\\example.com", kProductSearchAddress},
      {"file:///etc/passwd", kProductSearchAddress},
      {"javascript:alert(1)", kProductSearchAddress},
      {"/home/me/lipstick.html", kProductSearchAddress},
      {"www.example.com", kProductSearchAddress},
      {"http://exa mple.com", kProductSearchAddress},
      {"http://example.com/\n<script>", kProductSearchAddress},
      {"", kProductSearchAddress},
  };
  for (const auto& [link, address] : cases) EXPECT_EQ(address, ProductLinkAddress(link)) << link;
}

// Counting from 1, the digits are the character pairs starting at 8, 6 and 4. "$003C14DC" gives
// DC, 14 and 3C; "$003C14D" has one character left at position 8 and gives D, 14 and 3C.
TEST(HtmlColourDigits, CharactersEightSixFour) {
  const std::pair<std::string, std::string> cases[] = {
      {"$003C14DC", "DC143C"},
      {"$00abCDef", "efCDab"},  // digits keep their case
      {"$003C14D", "D143C"},
      {"$00ab", "ab"},  // missing characters give nothing
      {"", ""},
      {"$\"><x", "<x"},  // escaped when the page is built
  };
  for (const auto& [color, digits] : cases) EXPECT_EQ(digits, HtmlColourDigits(color)) << color;
}

// The folder is passed with its trailing slash, and the expected path contains that slash once.
TEST(UsedProductsFileName, BeginsWithTheHistoryPrefix) {
  EXPECT_EQ("/tmp/k/KOSMtmpBMPhtml.html", UsedProductsFileName("/tmp/k/"));
}

}  // namespace
