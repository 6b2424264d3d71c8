/*
 * Checks how the program settles on its language file. Locale strings are reduced to a language
 * with an optional region, the environment's values yield the desktop language, and ChooseLanguage
 * weighs that against the user's own file, the menu's choice and the files found in a folder. The
 * files are matched by the language they declare, so the last tests check how that declaration is
 * read.
 */
#include "palette/LanguageChoice.h"

#include <gtest/gtest.h>

#include "support/Sandbox.h"

namespace {

// Encoding and modifier are cut off, a hyphen counts as an underscore, and case is evened out, so
// "DE-de" becomes "de_DE". Names without a usable language, such as "_DE" or "../etc", give an
// empty string; a third part is dropped.
TEST(LanguageChoice, LocaleNamesReduceToLanguageAndRegion) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "de_DE"},
      {"de_AT@euro", "de_AT"},
      {"de", "de"},
      {"DE-de", "de_DE"},
      {"pt_BR.utf8", "pt_BR"},
      {"en_GB", "en_GB"},
      {"C", ""},
      {"POSIX", ""},
      {"C.UTF-8", ""},
      {"", ""},
      {"_DE", ""},
      {"de_", "de"},
      {"../etc", ""},
      {"sr_RS@latin", "sr_RS"},
      {"de_DE_x", "de_DE"},
  };
  for (const auto& [locale, expected] : cases) EXPECT_EQ(LocaleLanguage(locale), expected) << locale;
}

// Arguments are passed in order of precedence. Null and empty values are passed over, but a set
// value ends the search even when it names no language.
TEST(LanguageChoice, TheFirstSetVariableOfLcAllLcMessagesLangDecides) {
  EXPECT_EQ(DesktopLanguage("fr_FR.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"), "fr_FR");
  EXPECT_EQ(DesktopLanguage(nullptr, "de_DE.UTF-8", "en_US.UTF-8"), "de_DE");
  EXPECT_EQ(DesktopLanguage("", "", "de_DE.UTF-8"), "de_DE");  // empty counts as unset
  EXPECT_EQ(DesktopLanguage(nullptr, nullptr, "C.UTF-8"), "");
  EXPECT_EQ(DesktopLanguage("C", nullptr, "de_DE.UTF-8"), "");  // LC_ALL=C means no language
  EXPECT_EQ(DesktopLanguage(nullptr, nullptr, nullptr), "");
}

TEST(LanguageChoice, Rule) {
  // The Portuguese file is named pt but declares pt_BR; it is the declaration that counts.
  const std::vector<TLanguageFile> bundled = {{"KSLang-de.ini", "de", "Deutsch"},
                                              {"KSLang-en.ini", "en", "English"},
                                              {"KSLang-pt.ini", "pt_BR", "Português"}};
  const std::vector<TLanguageFile> noEnglish = {{"KSLang-de.ini", "de", "Deutsch"}};
  // Three files of one language, in the order of their names: the region's own comes last.
  const std::vector<TLanguageFile> portuguese = {{"KSLang-pt.ini", "pt", "Português"},
                                                 {"KSLang-pt-PT.ini", "pt_PT", "Português (Portugal)"},
                                                 {"KSLang-br.ini", "pt_BR", "Português (Brasil)"}};
  struct TCase {
    const char* what;
    std::string own;
    // A reference, so rows share the lists above. The temporary that {} makes in the last row
    // lives as long as the array, because aggregate initialization extends its lifetime.
    const std::vector<TLanguageFile>& files;
    std::string chosen, desktop;
    std::string path;
    TLanguageSource source;
  };
  // Rows follow the order of precedence. An exact match is sought through the whole list before
  // the language alone: pt_BR finds the third Portuguese file, whereas pt_AO matches none exactly
  // and takes the first one for pt. Without a match English follows, and without an English file
  // the path is empty and the built-in texts serve.
  const TCase cases[] = {
      {"own file wins over all", "/u/KSLang.ini", bundled, "KSLang-en.ini", "de_DE", "/u/KSLang.ini",
       TLanguageSource::OwnFile},
      {"the menu's choice over the desktop", "", bundled, "KSLang-en.ini", "de_DE", "/p/lang/KSLang-en.ini",
       TLanguageSource::Chosen},
      {"a chosen file that is gone", "", bundled, "KSLang-fr.ini", "de_DE", "/p/lang/KSLang-de.ini",
       TLanguageSource::Desktop},
      {"desktop language without region", "", bundled, "", "de", "/p/lang/KSLang-de.ini",
       TLanguageSource::Desktop},
      {"desktop region of a bundled language", "", bundled, "", "de_CH", "/p/lang/KSLang-de.ini",
       TLanguageSource::Desktop},
      {"language and region alike first", "", portuguese, "", "pt_BR", "/p/lang/KSLang-br.ini",
       TLanguageSource::Desktop},
      {"language alone, the first of its files", "", portuguese, "", "pt_AO", "/p/lang/KSLang-pt.ini",
       TLanguageSource::Desktop},
      {"English desktop", "", bundled, "", "en_GB", "/p/lang/KSLang-en.ini", TLanguageSource::Desktop},
      {"no file for the desktop", "", bundled, "", "fr_FR", "/p/lang/KSLang-en.ini",
       TLanguageSource::English},
      {"no desktop language", "", bundled, "", "", "/p/lang/KSLang-en.ini", TLanguageSource::English},
      {"no English file", "", noEnglish, "", "fr_FR", "", TLanguageSource::BuiltIn},
      {"no files at all", "", {}, "KSLang-de.ini", "de_DE", "", TLanguageSource::BuiltIn},
  };
  for (const TCase& c : cases) {
    const TLanguageChoice choice = ChooseLanguage(c.own, "/p/lang/", c.files, c.chosen, c.desktop);
    EXPECT_EQ(choice.Path, c.path) << c.what;
    EXPECT_EQ(choice.Source, c.source) << c.what;
  }
}

TEST(LanguageChoice, FilesSayTheirLanguageAndName) {
  TSandbox box;
  box.Write("KSLang-de.ini", "[Global]\nLanguage=de\nName=Deutsch\n[Messages]\nConfirmClose=Speichern?\n");
  box.Write("KSLang-en.ini", "[FormMain]\nFormMain.Caption=Kosmara\n");  // no [Global]: English
  // Extension, section and keys are written in unusual case and must still be recognised; the
  // language is normalised like a locale name, PT-br to pt_BR.
  box.Write("Brasil.INI", "[global]\nlanguage=PT-br\nname=Português\n");
  // Declares a language, but is left out for its extension.
  box.Write("notes.txt", "[Global]\nLanguage=fr\n");
  const std::vector<TLanguageFile> files = FindLanguageFiles(box.Path());
  // Has to stop the test on failure, since the lines below index three entries.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].FileName, "KSLang-de.ini");
  EXPECT_EQ(files[0].Language, "de");
  EXPECT_EQ(files[0].Name, "Deutsch");
  EXPECT_EQ(files[1].FileName, "KSLang-en.ini");
  EXPECT_EQ(files[1].Language, "en");
  // Without a declared name the file name stands in.
  EXPECT_EQ(files[1].Name, "KSLang-en.ini");
  // Brasil.INI comes last although its file name would sort first, so the list is not in file name
  // order.
  EXPECT_EQ(files[2].Language, "pt_BR");
  EXPECT_EQ(files[2].Name, "Português");
  // A folder that does not exist yields an empty list, not an error.
  EXPECT_TRUE(FindLanguageFiles(box.File("missing/")).empty());
}

// Reads the real data files: a wrong declaration there would keep a desktop language from finding
// its file.
TEST(LanguageChoice, BundledFilesDeclareTheirLanguage) {
  EXPECT_EQ(DeclaredLanguage(DataDir() + "KSLang.ini"), "en");
  EXPECT_EQ(DeclaredLanguage(DataDir() + "lang/KSLang-de.ini"), "de");
}

}  // namespace
