// Which help file a language file leads to, and that the bundled languages name help files that
// the build makes.
#include "help/HelpFileChoice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/Sandbox.h"

// The key is taken from the Global section alone, with section and key matched regardless of case
// and blanks around the value dropped. The same key under FormMain is ignored.
TEST(HelpFileChoice, TheNamedFileInTheProgramFolderThenTheEnglishOne) {
  const std::string kNone = "\x01";  // no language file at all
  // Each list gives the order of trying: the named file, then the English one, which appears once
  // when it is the named file itself. Folders are cut at either kind of slash, and a value leaving
  // no file name ("..", "de/") falls back to the English file.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"[Global]\nHelpFile=Kosmara-de.chm\n", {"Kosmara-de.chm", "Kosmara.chm"}},
      {"[global]\nhelpfile=  Kosmara-de.chm  \n", {"Kosmara-de.chm", "Kosmara.chm"}},
      {"[Global]\nHelpFile=Kosmara.chm\n", {"Kosmara.chm"}},
      {"[Global]\nLanguage=de\n[FormMain]\nHelpFile=Kosmara-de.chm\n", {"Kosmara.chm"}},
      {kNone, {"Kosmara.chm"}},
      // Only the file name counts: nothing outside the program folder is read.
      {"[Global]\nHelpFile=../../etc/Kosmara-de.chm\n", {"Kosmara-de.chm", "Kosmara.chm"}},
      {"[Global]\nHelpFile=/usr/share/doc/Hilfe.chm\n", {"Hilfe.chm", "Kosmara.chm"}},
      {"[Global]\nHelpFile=..\\..\\Hilfe.chm\n", {"Hilfe.chm", "Kosmara.chm"}},
      {"[Global]\nHelpFile=C:\\Kosmara\\Hilfe.chm\n", {"Hilfe.chm", "Kosmara.chm"}},
      {"[Global]\nHelpFile=..\n", {"Kosmara.chm"}},
      {"[Global]\nHelpFile=help/..\n", {"Kosmara.chm"}},
      {"[Global]\nHelpFile=.\n", {"Kosmara.chm"}},
      {"[Global]\nHelpFile=de/\n", {"Kosmara.chm"}},
      {"[Global]\nHelpFile=\n", {"Kosmara.chm"}},
  };
  for (const auto& [content, names] : cases) {
    TSandbox box;
    // The marker content writes nothing, so the path leads to no file.
    const std::string lang = content == kNone ? box.File("KSLang.ini") : box.Write("KSLang.ini", content);
    std::vector<std::string> expected;
    for (const std::string& n : names) expected.push_back("/opt/kosmara/" + n);
    EXPECT_EQ(HelpFileCandidates("/opt/kosmara/", lang), expected) << content;
  }
}

// The named file must come first and exist as a regular file in the build folder, so a language
// file and the build cannot drift apart unnoticed.
TEST(HelpFileChoice, BundledLanguagesNameTheHelpFilesTheBuildMakes) {
  const std::pair<const char*, const char*> cases[] = {{"KSLang.ini", "Kosmara.chm"},
                                                       {"lang/KSLang-de.ini", "Kosmara-de.chm"}};
  for (const auto& [lang, chm] : cases) {
    const std::vector<std::string> files =
        HelpFileCandidates(std::string(KOSMARA_BIN_DIR) + "/", DataDir() + lang);
    // Calling front() on an empty list is undefined, so the test ends here if there is none.
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), std::string(KOSMARA_BIN_DIR) + "/" + chm) << lang;
    EXPECT_TRUE(std::filesystem::is_regular_file(files.front())) << files.front();
  }
}
