#include "document/UsedProductsReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TableCases.h"

namespace {

const std::vector<std::string> kCategories = {"Lips", "Eyes", "Cheeks"};

THistoryRecord Product(uint16_t category, const std::string& caption, const std::string& name,
                       const std::string& color) {
  return THistoryRecord{category, name, caption, color, "https://example.com/" + caption};
}

const THistoryRecord kRouge = Product(0, "L1", "Rouge Ruby", "$003C14DC");
const THistoryRecord kCoral = Product(0, "L2", "Coral Kiss", "$00507FFF");
const THistoryRecord kShadow = Product(1, "E1", "Night Shadow", "$00402010");
const THistoryRecord kNone;  // a restore stroke: no product

std::string Page(const std::vector<std::string>& rows) {
  std::string page = "<HTML>\r\n<BODY>\r\n<H1>Kosmara</H1>\r\n<TABLE BORDER=1 WIDTH=50%>\r\n";
  for (const std::string& row : rows) page += row + "\r\n";
  return page + "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";
}

std::vector<std::string> Category(const std::string& caption) {
  return {"<TR><TD><B>" + caption + "</B></TD><TD></TD></TR>"};
}

std::vector<std::string> Row(const std::string& name, const std::string& colour) {
  return {"<TR>", "<TD>" + name + "</TD>", "<TD BGCOLOR=\"#" + colour + "\" WIDTH=75></TD>",
          "<TD><A HREF=\"https://duckduckgo.com/\">Produkt im WWW</A></TD>", "</TR>"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct TReportCase {
  const char* Name;
  std::vector<THistoryRecord> History;
  uint16_t EditMaxCount;
  std::vector<std::string> Rows;  // between the table's first and last lines
};

void PrintTo(const TReportCase& c, std::ostream* os) { *os << c.Name; }

class UsedProductsPageTest : public ::testing::TestWithParam<TReportCase> {};

TEST_P(UsedProductsPageTest, LinesInOrder) {
  const TReportCase& c = GetParam();
  EXPECT_EQ(Page(c.Rows), UsedProductsPage(c.History, c.EditMaxCount, kCategories));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsedProductsPageTest,
    ::testing::Values(
        TReportCase{"NothingPainted", {}, 0, {}},
        TReportCase{"OneLipstickThreeTimes",
                    {kRouge, kRouge, kRouge},
                    3,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C")})},
        TReportCase{"TwoProductsInOrderOfFirstUse",
                    {kCoral, kRouge, kCoral},
                    3,
                    Join({Category("Lips"), Row("Coral Kiss", "FF7F50"), Row("Rouge Ruby", "DC143C")})},
        // Three strokes, one undone: entry 2 can still be redone.
        TReportCase{"UndoneButRedoableListed",
                    {kRouge, kRouge, kCoral},
                    3,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C"), Row("Coral Kiss", "FF7F50")})},
        // Three strokes, two undone, a new stroke: the history has three entries, the newest
        // state is 2, and entry 2 belongs to the abandoned branch.
        TReportCase{"AbandonedBranchNotListed",
                    {kRouge, kRouge, kCoral},
                    2,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C")})},
        TReportCase{"CategoriesInIndexOrderNotInOrderOfUse",
                    {kShadow, kRouge},
                    2,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C"), Category("Eyes"),
                          Row("Night Shadow", "102040")})},
        TReportCase{"RestoreStrokesListNothing",
                    {kNone, kRouge, kNone},
                    3,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C")})},
        TReportCase{"OnlyRestoreStrokes", {kNone, kNone}, 2, {}},
        TReportCase{"HistoryShorterThanTheCounter",
                    {kRouge},
                    4,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C")})},
        // The same section met under another category (the palette changed in between) is listed
        // once, at its first use; the later category still gets its caption row.
        TReportCase{"SameCaptionInAnotherCategory",
                    {Product(1, "L1", "Rouge Ruby", "$003C14DC"), kRouge},
                    2,
                    Join({Category("Lips"), Category("Eyes"), Row("Rouge Ruby", "DC143C")})},
        TReportCase{"CaptionsCompareWithCase",
                    {kRouge, Product(0, "l1", "Rouge Ruby Light", "$003C14DC")},
                    2,
                    Join({Category("Lips"), Row("Rouge Ruby", "DC143C"), Row("Rouge Ruby Light", "DC143C")})},
        TReportCase{"CategoryBeyondThePaletteNotListed", {Product(3, "X", "Lost", "$00000000")}, 1, {}},
        TReportCase{"NameEscaped",
                    {Product(2, "C1", "Blush <Rose> & \"Peach\"", "$00B4C8FF")},
                    1,
                    Join({Category("Cheeks"), Row("Blush &lt;Rose&gt; &amp; &quot;Peach&quot;", "FFC8B4")})},
        // A colour text that is no colour cannot end the attribute early.
        TReportCase{"ColourCharactersEscaped",
                    {Product(2, "C2", "Odd", "$0\"x\"<1")},
                    1,
                    Join({Category("Cheeks"), Row("Odd", "&lt;1x&quot;")})}),
    CaseName);

TEST(UsedProductsPage, CategoryCaptionEscaped) {
  EXPECT_EQ(Page(Join({Category("Lips &amp; Gloss"), Row("Rouge Ruby", "DC143C")})),
            UsedProductsPage({kRouge}, 1, {"Lips & Gloss"}));
}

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

TEST(UsedProductsFileName, BeginsWithTheHistoryPrefix) {
  EXPECT_EQ("/tmp/k/KOSMtmpBMPhtml.html", UsedProductsFileName("/tmp/k/"));
}

}  // namespace
