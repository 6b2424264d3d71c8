// Reading the table of contents of a help file.
#include "help/HelpContents.h"

#include <gtest/gtest.h>

// An entry's level is the number of lists around it less one: "Deep" sits inside three UL elements
// and gets level 2. The object inside the HTML comment and the one of type text/html give no
// entry, which leaves five.
TEST(HelpContents, NestedListsGiveLevelsAndHeadingsKeepNoTopic) {
  const std::string sitemap =
      R"(<HTML><BODY><!-- <OBJECT type="text/sitemap"><param name="Name" value="hidden"></OBJECT> -->
<UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Welcome"><param name="Local" value="welcome.html"></OBJECT>
  <LI><object TYPE="Text/Sitemap"><PARAM NAME="name" VALUE="Working"></object>
  <UL>
    <LI><OBJECT type="text/sitemap"><param name="Local" value='open.html'><param name="Name" value="Open &amp; save &#228; &lt;1&gt;"></OBJECT>
    <UL><LI><OBJECT type="text/sitemap"><param name="Name" value=Deep><param name="Local" value=deep.html></OBJECT></UL>
  </UL>
  <LI><OBJECT type="text/html"><param name="Name" value="not an entry"></OBJECT>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Last"><param name="Local" value="last.html#part"></OBJECT>
</UL></BODY></HTML>)";
  // Tag, attribute and type names come in mixed case, values are quoted, single-quoted or bare,
  // and the params in either order.
  const std::vector<THelpContentsEntry> e = ParseHelpContents(sitemap);
  // Stops here on a wrong count, since the loop below runs to e.size() and would index past the
  // five expected rows.
  ASSERT_EQ(e.size(), 5u);
  const struct {
    int level;
    const char* name;
    const char* local;
  } expected[] = {{0, "Welcome", "welcome.html"},
                  {0, "Working", ""},
                  {1, "Open & save \xC3\xA4 <1>", "open.html"},
                  {2, "Deep", "deep.html"},
                  {0, "Last", "last.html#part"}};
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].Level, expected[i].level) << i;
    EXPECT_EQ(e[i].Name, expected[i].name) << i;
    EXPECT_EQ(e[i].Local, expected[i].local) << i;
  }
}

TEST(HelpContents, BrokenTextEndsWithoutHarm) {
  // The third text has a complete name but no closing OBJECT tag, so it yields nothing: an entry
  // counts once its object is closed.
  for (const char* text : {"", "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Cut",
                           "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Open\">",
                           "</UL></UL><!-- never closed", "<<<>>>&&&;"})
    EXPECT_TRUE(ParseHelpContents(text).empty()) << text;
  // An unbalanced closing list does not make levels negative.
  const auto e = ParseHelpContents(
      "</UL></UL><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\"></OBJECT></UL>");
  // e[0] may be read only after this check.
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Level, 0);
}
