/*
 * Finds the bundled language files and picks the one to use. Locale names from the environment and
 * from the files both pass through LocaleLanguage, so they can be compared as plain strings.
 * ChooseLanguage takes the list from FindLanguageFiles and the result of DesktopLanguage, and
 * InterfaceLocale then weighs the file's language against the same desktop value.
 */
#include "palette/LanguageChoice.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Files.h"
#include "platform/core/IniFile.h"

namespace {

std::string LanguagePart(const std::string& language) { return language.substr(0, language.find('_')); }

// The pointer refers into bundled, and the first match in list order wins.
const TLanguageFile* Find(const std::vector<TLanguageFile>& bundled, auto match) {
  const auto at = std::find_if(bundled.begin(), bundled.end(), match);
  return at == bundled.end() ? nullptr : &*at;
}

}  // namespace

// Accepts "-" as well as "_" and fixes the case: "DE-at.UTF-8" becomes "de_AT".
std::string LocaleLanguage(const std::string& locale) {
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  std::string out;
  bool region = false;
  for (const char c : name) {
    if (c == '_' || c == '-') {
      // A second separator ends the name, so "ca_ES_x" gives "ca_ES".
      if (region) break;
      region = true;
      out += '_';
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      out += char(region ? std::toupper(static_cast<unsigned char>(c))
                         : std::tolower(static_cast<unsigned char>(c)));
    } else {
      // One other character, such as a digit, voids the whole name: "es_419" gives an empty
      // string.
      return {};
    }
  }
  if (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() || out.front() == '_' ? std::string() : out;
}

std::string DesktopLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
  // The first non-empty value decides even when it reduces to nothing: LC_ALL "C" hides LANG
  // "de_DE".
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) return LocaleLanguage(v);
  return {};
}

std::string DeclaredLanguage(const std::string& languageFile) {
  const std::string declared = LocaleLanguage(TIniFile(languageFile).ReadString("Global", "Language", ""));
  return declared.empty() ? "en" : declared;
}

std::vector<TLanguageFile> FindLanguageFiles(const std::string& folder) {
  std::vector<TLanguageFile> files;
  for (const std::string& name : FindFiles(folder, "*.ini", false, TNameCase::Ignore)) {
    // No separator is added, so folder must end with one.
    const std::string path = folder + name;
    const std::string own = TIniFile(path).ReadString("Global", "Name", "");
    files.push_back({name, DeclaredLanguage(path), own.empty() ? name : own});
  }
  // FileName settles equal names, which keeps the order fixed; that order also decides which of
  // several files for one language is found first.
  std::sort(files.begin(), files.end(), [](const TLanguageFile& a, const TLanguageFile& b) {
    return a.Name != b.Name ? a.Name < b.Name : a.FileName < b.FileName;
  });
  return files;
}

TLanguageChoice ChooseLanguage(const std::string& ownFile, const std::string& langFolder,
                               const std::vector<TLanguageFile>& bundled, const std::string& chosen,
                               const std::string& desktop) {
  if (!ownFile.empty()) return {ownFile, TLanguageSource::OwnFile};
  const auto bundledChoice = [&](const TLanguageFile* f, TLanguageSource source) {
    return TLanguageChoice{langFolder + f->FileName, source};
  };
  if (!chosen.empty())
    if (const TLanguageFile* f = Find(bundled, [&](const TLanguageFile& l) { return l.FileName == chosen; }))
      return bundledChoice(f, TLanguageSource::Chosen);
  if (!desktop.empty()) {
    if (const TLanguageFile* f = Find(bundled, [&](const TLanguageFile& l) { return l.Language == desktop; }))
      return bundledChoice(f, TLanguageSource::Desktop);
    // Here "de_AT" accepts a file for "de" or "de_DE".
    const std::string language = LanguagePart(desktop);
    if (const TLanguageFile* f =
            Find(bundled, [&](const TLanguageFile& l) { return LanguagePart(l.Language) == language; }))
      return bundledChoice(f, TLanguageSource::Desktop);
  }
  if (const TLanguageFile* f =
          Find(bundled, [](const TLanguageFile& l) { return LanguagePart(l.Language) == "en"; }))
    return bundledChoice(f, TLanguageSource::English);
  return {};
}

std::string InterfaceLocale(const std::string& fileLanguage, const std::string& desktop) {
  return !desktop.empty() && LanguagePart(desktop) == LanguagePart(fileLanguage) ? desktop : fileLanguage;
}
