// The help pages of each bundled language name the menus, commands and keys as that language's
// file and its key names show them.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "help/ChmFile.h"
#include "help/HelpFileChoice.h"
#include "platform/core/IniFile.h"
#include "support/Sandbox.h"

namespace {

// The main window's menus with the components whose captions their entries show.
const std::map<std::string, std::vector<std::string>> kMenus = {
    {"MenuFile", {"ActionOpenImage", "MenuOpenRecent", "ActionSaveImage", "ActionQuit"}},
    {"MenuEdit", {"MenuUndo", "MenuRedo"}},
    {"MenuView",
     {"ActionZoomIn", "ActionZoomOut", "ActionZoomFit", "ActionZoomOriginal", "MenuSplitView",
      "MenuDividerView"}},
    {"ools1",
     {"ActionShowFormOpacitySelect", "ActionSaveSpot", "ActionSaveOptions", "MenuShowUsedProducts",
      "MenuPenPressure"}},
    {"MenuHelp", {"ActionHelp", "ActionContextHelp", "MenuAbout"}},
};

std::string Caption(const TIniFile& lang, const std::string& component) {
  return lang.ReadString("FormMain", "FormMain." + component + ".Caption", "");
}

// The texts set in bold in an HTML page, as written.
std::vector<std::string> BoldTexts(const std::string& page) {
  std::vector<std::string> texts;
  for (size_t at = page.find("<b>"); at != std::string::npos; at = page.find("<b>", at + 1)) {
    const size_t end = page.find("</b>", at);
    if (end == std::string::npos) break;
    std::string text = page.substr(at + 3, end - at - 3);
    for (char& c : text)
      if (c == '\n') c = ' ';
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

TEST(HelpPages, MenusCommandsAndKeysAreNamedAsTheLanguageShowsThem) {
  struct TCase {
    const char* Lang;
    const char* Modifier;  // how the language writes the Ctrl key in shortcuts
    const char* OtherModifier;
  };
  for (const TCase& c :
       {TCase{"KSLang.ini", "Ctrl+", "Strg+"}, TCase{"lang/KSLang-de.ini", "Strg+", "Ctrl+"}}) {
    SCOPED_TRACE(c.Lang);
    const TIniFile lang(DataDir() + c.Lang);
    std::set<std::string> captions;
    for (const std::string& key : lang.ReadSection("FormMain"))
      if (key.size() > 8 && key.compare(key.size() - 8, 8, ".Caption") == 0)
        captions.insert(lang.ReadString("FormMain", key, ""));

    TChmFile chm;
    const std::string file =
        HelpFileCandidates(std::string(KOSMARA_BIN_DIR) + "/", DataDir() + c.Lang).front();
    ASSERT_TRUE(chm.Open(file)) << chm.Error();
    int menuPaths = 0, shortcuts = 0;
    for (const std::string& page : chm.ListFiles()) {
      if (page.size() < 5 || page.compare(page.size() - 5, 5, ".html") != 0) continue;
      const std::string html = chm.ReadFile(page).value_or("");
      EXPECT_EQ(html.find(c.OtherModifier), std::string::npos) << page;
      for (const std::string& text : BoldTexts(html)) {
        const size_t arrow = text.find(" &gt; ");
        if (arrow != std::string::npos) {
          // "Menu > Entry": an entry of that very menu.
          const std::string menu = text.substr(0, arrow), entry = text.substr(arrow + 6);
          bool found = false;
          for (const auto& [name, entries] : kMenus)
            if (Caption(lang, name) == menu)
              for (const std::string& e : entries) found = found || Caption(lang, e) == entry;
          EXPECT_TRUE(found) << page << ": " << text;
          ++menuPaths;
        } else if (text.rfind(c.Modifier, 0) == 0 || (text.size() == 2 && text[0] == 'F')) {
          ++shortcuts;
        } else if (!text.empty() && !std::islower(static_cast<unsigned char>(text[0]))) {
          // Anything else capitalised names a button, slider or command of the main window.
          EXPECT_TRUE(captions.count(text)) << page << ": " << text;
        }
      }
    }
    EXPECT_GE(menuPaths, 10);
    EXPECT_GE(shortcuts, 5);
  }
}
