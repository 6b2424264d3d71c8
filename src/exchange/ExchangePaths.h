#pragma once
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

// Paths in exchange files come from Windows hosts as well as from ours: "\" and "/" are both
// folder separators in them, and a drive ("C:") is a folder part too.

bool IsExchangeSeparator(char c);
// True when the path holds a "/" or "\" or starts with a drive letter and colon.
bool HasFolderPart(const std::string& path);
// The separator that the path uses last; '/' when it uses none.
char LastSeparatorOf(const std::string& path);
// The path with every "\" turned into "/", as this system opens it.
std::string LocalPath(const std::string& path);
// The extension of the path's file name with its dot ("" when none); both separators count.
std::string ExchangeFileExt(const std::string& path);
// The most spellings of names that one FindFileNoCase tries before it gives up.
constexpr size_t kMaxPathSearchSteps = 10000;

// Thrown by FindFileNoCase when a lookup would try more than kMaxPathSearchSteps spellings.
class EPathSearchLimit : public std::runtime_error {
 public:
  explicit EPathSearchLimit(const std::string& path);
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// The existing regular file that a local path ('/' between folders) names, each of its folder
// and file names matched without regard to case as Windows hosts expect (FoldCase: "MÜLLER"
// finds "Müller"). The exact path wins; otherwise ".." takes away the name before it (as on
// Windows, whatever links lie on the way) and, folder by folder, the exact name is tried before
// the other spellings in byte order; each folder is searched once for each place in the path.
// Nothing when no file matches; EPathSearchLimit when the search would try more spellings than
// kMaxPathSearchSteps.
std::optional<std::string> FindFileNoCase(const std::string& path);
// The local file that a path from an exchange file names: what FindFileNoCase finds for its
// LocalPath, else that LocalPath itself (so that opening it reports the missing file).
std::string ExchangeFileOnDisk(const std::string& path);
