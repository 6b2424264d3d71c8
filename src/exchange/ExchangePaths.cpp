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

}  // namespace

std::optional<std::string> FindFileNoCase(const std::string& path) {
  if (FileExists(path)) return path;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  std::vector<std::string> names =
      FindFiles(folder.empty() ? "." : folder, LiteralPattern(name), false, TNameCase::Ignore);
  std::sort(names.begin(), names.end());
  for (const std::string& candidate : names)
    if (FileExists(folder + candidate)) return folder + candidate;
  return std::nullopt;
}
