/*
 * Keeps the recent list as plain vectors: the With and Without functions return changed copies,
 * and nothing reaches the settings file until WriteRecentPictures is called. Paths are compared
 * exactly, so two spellings of one file count as two entries.
 */
#include "app/RecentPictures.h"

#include <algorithm>

#include "platform/core/IniFile.h"
#include "platform/core/Utf8.h"

namespace {

constexpr const char* kSection = "RecentFiles";
// A value may hold 2047 characters; two of them are the quotation marks.
constexpr size_t kLongestPath = 2045;

// Keys count from 1: index 0 is File1, index 7 is File8.
std::string Key(size_t i) { return "File" + std::to_string(i + 1); }

// An entry has to fit on one line of the file, so a line break would cut the path.
bool Storable(const std::string& path) {
  return !path.empty() && path.size() <= kLongestPath && IsValidUtf8(path) &&
         path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::vector<std::string> ReadRecentPictures(const std::string& iniFile) {
  const TIniFile ini(iniFile);
  std::vector<std::string> list;
  for (size_t i = 0; i < kRecentPictureCount; ++i) {
    const std::string path = ini.ReadString(kSection, Key(i), "");
    // An empty slot is skipped rather than ending the list, so File3 is still read when File2 is
    // missing.
    if (!path.empty() && std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
  }
  return list;
}

void WriteRecentPictures(const std::string& iniFile, const std::vector<std::string>& list) {
  TIniFile ini(iniFile);
  for (size_t i = 0; i < kRecentPictureCount; ++i) {
    const std::string key = Key(i);
    if (i < list.size()) {
      // Reading drops the quotation marks, so the bare path is what is compared.
      if (ini.ReadString(kSection, key, "") != list[i]) ini.WriteString(kSection, key, '"' + list[i] + '"');
    } else if (!ini.ReadString(kSection, key, "").empty()) {
      ini.DeleteKey(kSection, key);
    }
  }
}

std::vector<std::string> WithRecentPicture(std::vector<std::string> list, const std::string& path) {
  if (!Storable(path)) return list;
  list = WithoutRecentPicture(std::move(list), path);
  list.insert(list.begin(), path);
  // With eight entries a new path makes nine, and the oldest falls off the end.
  if (list.size() > kRecentPictureCount) list.resize(kRecentPictureCount);
  return list;
}

std::vector<std::string> WithoutRecentPicture(std::vector<std::string> list, const std::string& path) {
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
  return list;
}
