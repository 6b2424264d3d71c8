#include "exchange/ExchangePaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <vector>

#include "platform/core/Files.h"

bool IsExchangeSeparator(char c) { return c == '/' || c == '\\'; }

bool HasFolderPart(const std::string& path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || path.find_first_of("/\\") != std::string::npos;
}

char LastSeparatorOf(const std::string& path) {
  const size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? '/' : path[last];
}

std::string LocalPath(const std::string& path) {
  std::string result = path;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string ExchangeFileExt(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
  return path.substr(dot);
}

namespace {

// The name as an fnmatch pattern that matches only itself.
std::string LiteralPattern(const std::string& name) {
  std::string pattern;
  for (const char c : name) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The entries of folder ("" for the current one, else ending in '/') that name spells without
// regard to case: the exact name first when it exists, then the others in byte order.
std::vector<std::string> Spellings(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  if (name == "." || name == "..") return {name};
  if (FileExists(folder + name) || DirectoryExists(folder + name)) found.push_back(name);
  std::vector<std::string> others =
      FindFiles(folder.empty() ? "." : folder, LiteralPattern(name), true, TNameCase::Ignore);
  std::sort(others.begin(), others.end());
  for (std::string& other : others)
    if (other != name) found.push_back(std::move(other));
  return found;
}

// The names between the slashes with each ".." taking away the name before it, as a Windows host
// means it; empty names say nothing. A ".." with no name before it stays.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, slash - at);
    at = slash + 1;
    if (part.empty()) continue;
    const auto named =
        std::find_if(parts.rbegin(), parts.rend(), [](const std::string& p) { return p != "."; });
    if (part == ".." && named != parts.rend() && *named != "..")
      parts.erase(std::prev(named.base()));
    else
      parts.push_back(part);
  }
  return parts;
}

// One lookup's depth-first search over the spellings. A folder is searched once for each place
// in the path: folders reached again by other spellings (two folders of one name, links to a
// folder above) add nothing, so the work grows with the folders found, not with their spellings'
// combinations; and it is capped.
class TCaseBlindSearch {
 public:
  TCaseBlindSearch(const std::string& path, std::vector<std::string> parts)
      : FPath(path), FParts(std::move(parts)) {}

  // The regular file below folder that parts[k..] name, in the order of Spellings.
  std::optional<std::string> Below(const std::string& folder, size_t k) {
    struct stat st;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
    if (!FSearched.insert({st.st_dev, st.st_ino, k}).second) return std::nullopt;
    const bool last = k + 1 == FParts.size();
    for (const std::string& spelling : Spellings(folder, FParts[k])) {
      if (++FSteps > kMaxPathSearchSteps) throw EPathSearchLimit(FPath);
      const std::string path = folder + spelling;
      if (last) {
        if (FileExists(path)) return path;
      } else if (DirectoryExists(path)) {
        if (std::optional<std::string> found = Below(path + "/", k + 1)) return found;
      }
    }
    return std::nullopt;
  }

 private:
  const std::string& FPath;
  const std::vector<std::string> FParts;
  std::set<std::tuple<dev_t, ino_t, size_t>> FSearched;  // folder and place in the path
  size_t FSteps = 0;
};

}  // namespace

EPathSearchLimit::EPathSearchLimit(const std::string& path)
    : std::runtime_error("The search for " + path + " tried more than " +
                         std::to_string(kMaxPathSearchSteps) + " spellings."),
      FPath(path) {}

std::optional<std::string> FindFileNoCase(const std::string& path) {
  if (FileExists(path)) return path;
  if (path.empty() || path.back() == '/') return std::nullopt;
  std::vector<std::string> parts = PathParts(path);
  if (parts.empty()) return std::nullopt;
  return TCaseBlindSearch(path, std::move(parts)).Below(path.front() == '/' ? "/" : "", 0);
}

std::string ExchangeFileOnDisk(const std::string& path) {
  const std::string local = LocalPath(path);
  return FindFileNoCase(local).value_or(local);
}
