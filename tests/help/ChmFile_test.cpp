// The help file as the build compiles it, and files that are no help file.
#include "help/ChmFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "help/HelpContents.h"
#include "support/HelpFiles.h"
#include "support/Sandbox.h"

namespace {

const std::string kBuiltHelp = std::string(KOSMARA_BIN_DIR) + "/Kosmara.chm";

// Every help file the build makes, with the title of its first contents entry and its own title.
struct TBuiltHelp {
  std::string File, Welcome, Title;
};
const TBuiltHelp kBuiltHelpFiles[] = {
    {kBuiltHelp, "Welcome to Kosmara", "Kosmara Help"},
    {std::string(KOSMARA_BIN_DIR) + "/Kosmara-de.chm", "Willkommen bei Kosmara", "Kosmara-Hilfe"},
};

std::string ReadAll(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// The languages' help files carry the same context numbers for the same topics.
TEST(ChmFile, EveryContextNumberOpensItsStoredTopic) {
  for (const TBuiltHelp& help : kBuiltHelpFiles) {
    SCOPED_TRACE(help.File);
    TChmFile chm;
    ASSERT_TRUE(chm.Open(help.File)) << chm.Error();
    const std::pair<uint32_t, const char*> table[] = {
        {102, "/product-picture.html"}, {104, "/zoom-size.html"},       {105, "/intensity.html"},
        {106, "/status-bar.html"},      {200, "/compare-opacity.html"}, {201, "/compare-original.html"},
        {202, "/compare-current.html"}, {203, "/compare-animate.html"}, {300, "/image-view.html"},
        {400, "/products.html"},        {500, "/toolbar.html"},         {1000, "/welcome.html"},
        {1010, "/open.html"},           {1030, "/undo.html"},           {1040, "/quit.html"},
        {1070, "/palette.html"},        {1080, "/compare.html"},        {1090, "/spot-settings.html"},
        {1100, "/help.html"},           {1110, "/context-help.html"},   {1120, "/used-products.html"}};
    for (const auto& [context, topic] : table) {
      EXPECT_EQ(chm.TopicOfContext(context), topic) << context;
      const std::optional<std::string> page = chm.ReadFile(topic);
      ASSERT_TRUE(page) << topic;
      EXPECT_NE(page->find("</html>"), std::string::npos) << topic;
    }
    EXPECT_EQ(chm.TopicOfContext(0), std::nullopt);
    EXPECT_EQ(chm.TopicOfContext(4711), std::nullopt);
  }
}

TEST(ChmFile, ContentsAndDefaultTopicNameStoredFiles) {
  for (const TBuiltHelp& help : kBuiltHelpFiles) {
    SCOPED_TRACE(help.File);
    TChmFile chm;
    ASSERT_TRUE(chm.Open(help.File)) << chm.Error();
    EXPECT_EQ(chm.DefaultTopic(), "/welcome.html");
    EXPECT_EQ(chm.ContentsFile(), "/Kosmara.hhc");
    EXPECT_EQ(chm.Title(), help.Title);
    const std::optional<std::string> sitemap = chm.ReadFile(chm.ContentsFile());
    ASSERT_TRUE(sitemap);
    const std::vector<THelpContentsEntry> entries = ParseHelpContents(*sitemap);
    ASSERT_GE(entries.size(), 20u);
    EXPECT_EQ(entries[0].Name, help.Welcome);
    for (const THelpContentsEntry& e : entries) {
      if (!e.Local.empty()) {
        EXPECT_TRUE(chm.ReadFile("/" + e.Local)) << e.Local;
      }
    }
    // The pictures are shared by the languages.
    const std::vector<std::string> files = chm.ListFiles();
    EXPECT_NE(std::find(files.begin(), files.end(), "/images/spot.png"), files.end());
  }

  TChmFile chm;
  ASSERT_TRUE(chm.Open(kBuiltHelp)) << chm.Error();
  const std::vector<std::string> files = chm.ListFiles();
  EXPECT_TRUE(std::none_of(files.begin(), files.end(), [](const std::string& f) {
    return f.rfind("/#", 0) == 0 || f.rfind("::", 0) == 0 || f.back() == '/';
  }));
  const std::optional<std::string> picture = chm.ReadFile("/images/spot.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->substr(1, 3), "PNG");
  EXPECT_EQ(chm.ReadFile("/missing.html"), std::nullopt);
}

TEST(ChmFile, EveryLinkAndPictureOfTheTopicsIsStored) {
  for (const TBuiltHelp& help : kBuiltHelpFiles) {
    SCOPED_TRACE(help.File);
    TChmFile chm;
    ASSERT_TRUE(chm.Open(help.File)) << chm.Error();
    int links = 0;
    for (const std::string& page : chm.ListFiles()) {
      if (page.size() < 5 || page.compare(page.size() - 5, 5, ".html") != 0) continue;
      const std::string text = chm.ReadFile(page).value_or("");
      const std::string folder = page.substr(0, page.rfind('/') + 1);
      for (const char* attribute : {"href=\"", "src=\""}) {
        for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
          const size_t start = at + std::strlen(attribute);
          std::string target = text.substr(start, text.find('"', start) - start);
          if (target.find(':') != std::string::npos) continue;  // web addresses
          target = target.substr(0, target.find('#'));
          EXPECT_TRUE(chm.ReadFile(folder + target)) << page << " -> " << target;
          ++links;
        }
      }
    }
    EXPECT_GT(links, 50);
  }
}

TEST(ChmFile, FilesThatAreNoHelpFileOrDamagedAreRefusedWithTheirName) {
  TSandbox box;
  const std::string built = ReadAll(kBuiltHelp);
  ASSERT_GT(built.size(), 1000u);
  struct TCase {
    const char* Name;
    std::string Content;
    bool Damaged;
  };
  const TCase cases[] = {
      {"empty.chm", "", false},
      {"text.chm", "<html><body>not compiled</body></html>\n", false},
      {"header-only.chm", built.substr(0, 96), true},
      {"half.chm", built.substr(0, built.size() / 2), true},
      {"scrambled.chm", built.substr(0, 120) + std::string(built.size() - 120, '\x5a'), true},
      // Header, directory and system entry sound: only the compressed topics are overwritten.
      {"body.chm", HelpFileWithDamagedBody(kBuiltHelp), true},
  };
  for (const TCase& c : cases) {
    const std::string path = box.Write(c.Name, c.Content);
    TChmFile chm;
    EXPECT_FALSE(chm.Open(path)) << c.Name;
    EXPECT_FALSE(chm.IsOpen()) << c.Name;
    EXPECT_EQ(chm.Damaged(), c.Damaged) << c.Name;
    EXPECT_NE(chm.Error().find(path), std::string::npos) << chm.Error();
    EXPECT_EQ(chm.TopicOfContext(1000), std::nullopt) << c.Name;
    EXPECT_TRUE(chm.ListFiles().empty()) << c.Name;
  }

  TChmFile chm;
  EXPECT_FALSE(chm.Open(box.File("absent.chm")));
  EXPECT_NE(chm.Error().find("does not exist"), std::string::npos);
  EXPECT_FALSE(chm.Damaged());
  EXPECT_FALSE(chm.Open(box.Path()));  // a folder
  // A good file opened after a bad one reads normally; a bad one after it closes it.
  ASSERT_TRUE(chm.Open(kBuiltHelp));
  EXPECT_FALSE(chm.Damaged());
  EXPECT_FALSE(chm.Open(box.File("empty.chm")));
  EXPECT_EQ(chm.ReadFile("/welcome.html"), std::nullopt);
}
