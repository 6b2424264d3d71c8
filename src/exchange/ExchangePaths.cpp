#include "exchange/ExchangePaths.h"

#include <algorithm>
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

// The regular file below folder that parts[k..] name, depth first in the order of Spellings.
std::optional<std::string> FindBelow(const std::string& folder, const std::vector<std::string>& parts,
                                     size_t k) {
  const bool last = k + 1 == parts.size();
  for (const std::string& spelling : Spellings(folder, parts[k])) {
    const std::string path = folder + spelling;
    if (last) {
      if (FileExists(path)) return path;
    } else if (DirectoryExists(path)) {
      if (std::optional<std::string> found = FindBelow(path + "/", parts, k + 1)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindFileNoCase(const std::string& path) {
  if (FileExists(path)) return path;
  if (path.empty() || path.back() == '/') return std::nullopt;
  std::vector<std::string> parts;  // the names between the slashes; empty ones say nothing
  for (size_t at = 0; at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return FindBelow(path.front() == '/' ? "/" : "", parts, 0);
}

std::string ExchangeFileOnDisk(const std::string& path) {
  const std::string local = LocalPath(path);
  return FindFileNoCase(local).value_or(local);
}
