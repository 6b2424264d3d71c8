/*
 * Turns the name a language file gives into the ordered list of help files to try: the name is
 * read from the ini file, reduced to a bare file name and joined to the program folder.
 */
#include "help/HelpFileChoice.h"

#include "platform/core/IniFile.h"

std::string HelpFileNameOf(const std::string& named) {
  const size_t slash = named.find_last_of("/\\");
  // "docs\a.chm" gives "a.chm"; a name ending in a slash leaves nothing and falls to the default.
  const std::string name = slash == std::string::npos ? named : named.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return kDefaultHelpFile;
  return name;
}

std::vector<std::string> HelpFileCandidates(const std::string& programFolder,
                                            const std::string& langFileName) {
  const std::string named =
      HelpFileNameOf(TIniFile(langFileName).ReadString("Global", "HelpFile", kDefaultHelpFile));
  std::vector<std::string> files{programFolder + named};
  if (named != kDefaultHelpFile) files.push_back(programFolder + kDefaultHelpFile);
  return files;
}
