#pragma once
#include <string>
#include <vector>

// The English help file beside the program; every language falls back to it.
inline constexpr char kDefaultHelpFile[] = "Kosmara.chm";

// The help file a language file names, as a bare file name: only the part after the last '/' or
// '\' counts, so the name never leads out of the program folder. An empty name, "." and ".." give
// kDefaultHelpFile.
std::string HelpFileNameOf(const std::string& named);

// The help files to try, in this order: the one the language file langFileName names in section
// [Global], key HelpFile, then the English one (listed once when both are the same). Both lie in
// programFolder, which ends with '/'. A missing language file or key leaves the English one only.
std::vector<std::string> HelpFileCandidates(const std::string& programFolder,
                                            const std::string& langFileName);
