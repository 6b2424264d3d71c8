#pragma once
#include <string>
#include <vector>

// Which interface language file a start uses. The bundled languages lie in lang/ beside the
// program, one file each, and say in their section [Global] which language they are
// ("Language=de", "en" when the key is missing) and what the language calls itself ("Name=Deutsch").

struct TLanguageFile {
  std::string FileName;  // name inside lang/, e.g. "KSLang-de.ini"
  std::string Language;  // "de", "pt_BR": lower-case language, "_", upper-case region
  std::string Name;      // the language's own name; the file name when the file gives none
};

// The language files in folder (every *.ini), ordered by Name.
std::vector<TLanguageFile> FindLanguageFiles(const std::string& folder);

// The language a language file declares: [Global] Language, normalised; "en" when missing.
std::string DeclaredLanguage(const std::string& languageFile);

// A locale name as the environment writes it ("de_DE.UTF-8", "de_AT@euro", "en") reduced to
// language and region ("de_DE", "de_AT", "en"); empty for "C", "POSIX" and empty text.
std::string LocaleLanguage(const std::string& locale);

// The desktop's language: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// decides (null stands for an unset variable), reduced by LocaleLanguage.
std::string DesktopLanguage(const char* lcAll, const char* lcMessages, const char* lang);

enum class TLanguageSource {
  OwnFile,  // KSLang.ini the user put beside the program or in the configuration folder
  Chosen,   // the file chosen in the Language menu (kept in Kosmara.ini)
  Desktop,  // the bundled file of the desktop's language
  English,  // the bundled English file
  BuiltIn,  // no file: the texts written in the program
};

struct TLanguageChoice {
  std::string Path;  // the language file to read; empty for BuiltIn
  TLanguageSource Source = TLanguageSource::BuiltIn;
};

// The rule, in this order: an own file (ownFile, a full path, empty when there is none) wins;
// then the bundled file named chosen, when it is among bundled; then the bundled file of the
// desktop's language (language and region alike first, then the language alone); then the
// bundled English one; else the built-in texts. Paths of bundled files are langFolder + FileName.
TLanguageChoice ChooseLanguage(const std::string& ownFile, const std::string& langFolder,
                               const std::vector<TLanguageFile>& bundled, const std::string& chosen,
                               const std::string& desktop);

// The locale the interface writes dates and numbers in, and whose Qt texts it shows: the
// desktop's own when it is of the file's language (an English file on a British desktop writes
// British dates), else the file's language.
std::string InterfaceLocale(const std::string& fileLanguage, const std::string& desktop);
