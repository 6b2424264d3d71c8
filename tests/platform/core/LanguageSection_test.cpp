/*
 * Looks up the texts of one window in a language file. A TLanguageSection joins a loaded
 * TMemIniFile with a window name, which selects the section and also starts every key in it. For
 * captions and hints, empty and missing both give an empty text; for numbered lines the two
 * differ.
 */
#include "platform/core/LanguageSection.h"

#include <gtest/gtest.h>

#include "platform/core/IniFile.h"
#include "support/Sandbox.h"

namespace {

TEST(LanguageSection, CaptionsAndHintsReplaceOnlyWhenNotEmpty) {
  TSandbox box;
  const TMemIniFile ini(box.Write("KSLang.ini",
                                  "[formmain]\n"
                                  "FORMMAIN.CAPTION=Main\n"
                                  "formmain.actionopenimage.caption=\n"
                                  "FormMain.ActionOpenImage.Hint=Opens\n"
                                  "[FormAbout]\nFormMain.ButtonOk.Caption=wrong section\n"));
  const TLanguageSection section(ini, "FormMain");
  EXPECT_EQ(section.WindowCaption(), "Main");  // section and keys match without case
  EXPECT_EQ(section.Text("ActionOpenImage", "Caption"), "");
  EXPECT_EQ(section.Text("ActionOpenImage", "Hint"), "Opens");
  // The key exists only under [FormAbout]. Its FormMain prefix does not help, because the section
  // is chosen first.
  EXPECT_EQ(section.Text("ButtonOk", "Caption"), "");
  EXPECT_EQ(TLanguageSection(ini, "FormAbout").WindowCaption(), "");
}

TEST(LanguageSection, LineKeysBlankOrKeep) {
  TSandbox box;
  const TMemIniFile ini(box.Write("KSLang.ini",
                                  "[FormAbout]\n"
                                  "FormAbout.MemoCredits.lines[0]=\n"
                                  "FormAbout.MemoCredits.lines[1]=fsdef\n"
                                  "FormAbout.MemoCredits.lines[3]=Third\n"
                                  "FormAbout.MemoCredits.lines[4]=\"fsdef\"\n"
                                  "FormAbout.MemoCredits.lines[5]= fsdef x\n"));
  const TLanguageSection section(ini, "FormAbout");
  const struct {
    int line;
    // An optional is needed to tell a blank line from one to be kept. The marker counts only as
    // the whole value, so " fsdef x" loses its leading blank and is used as text.
    std::optional<std::string> expected;
  } cases[] = {
      {0, ""},                               // present and empty: the line is blanked
      {1, std::nullopt},                     // the keep marker
      {2, std::nullopt},                     // missing
      {3, "Third"},      {4, std::nullopt},  // quotes are taken off before the comparison
      {5, "fsdef x"},
  };
  for (const auto& c : cases) EXPECT_EQ(section.Line("MemoCredits", c.line), c.expected) << "line " << c.line;
}

}  // namespace
