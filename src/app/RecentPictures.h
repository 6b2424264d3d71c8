#pragma once
#include <cstddef>
#include <string>
#include <vector>

// File > Open recent: the pictures opened last, most recent first, kept in the settings file as
// [RecentFiles] File1 .. File8, each path in quotation marks so that the INI rules (values
// trimmed, one pair of enclosing quotes dropped) give it back exactly.

constexpr size_t kRecentPictureCount = 8;

// The list in iniFile: File1 .. File8 in order; empty values and repeats left out.
std::vector<std::string> ReadRecentPictures(const std::string& iniFile);

// Writes list (at most eight) as File1 .. and deletes the keys after it; keys that already hold
// their value are left alone. Throws EFileError when the file cannot be written.
void WriteRecentPictures(const std::string& iniFile, const std::vector<std::string>& list);

// list with path first and any earlier mention of it dropped, cut to eight. A path the settings
// file cannot hold (not UTF-8, a line break, longer than a value may be) leaves list as it is.
std::vector<std::string> WithRecentPicture(std::vector<std::string> list, const std::string& path);

// list without path.
std::vector<std::string> WithoutRecentPicture(std::vector<std::string> list, const std::string& path);
