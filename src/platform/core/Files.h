#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Folder of the running executable, with a trailing '/'.
std::string ProgramFolder();
// The user's private temporary folder: $TMPDIR (or /tmp) + "kosmara-<uid>/", created with mode
// 0700; refused (std::system_error) when it is a link, not a folder, owned by someone else or
// writable by group or others.
// Always ends with '/'.
std::string GetTempDirectory();
// Bytes available to the user on the file system of folder (statvfs f_bavail * f_frsize);
// nothing when the query fails.
std::optional<uint64_t> FreeBytesAvailable(const std::string& folder);
bool FileExists(const std::string& path);  // follows links; regular files only
bool DirectoryExists(const std::string& path);
// Creates the folder and missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// Names (not paths) of the entries of folder matching a '*'/'?' pattern, in no fixed order.
// Folders are included only when includeFolders is true.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   bool includeFolders = false);
bool DeleteFile(const std::string& path);
bool RemoveDir(const std::string& path);
// Size in bytes and modification time (seconds since the epoch); nothing when missing.
std::optional<uint64_t> FileSize(const std::string& path);
std::optional<int64_t> FileModificationTime(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);  // with the dot, "" when none
