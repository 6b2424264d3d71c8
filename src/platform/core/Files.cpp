#include "platform/core/Files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string GetTempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string base = env && *env ? env : "/tmp";
  if (base.back() != '/') base += '/';
  const uid_t uid = ::getuid();
  const std::string path = base + "kosmara-" + std::to_string(uid);  // no '/': lstat must not follow
  const std::string dir = path + "/";
  const auto refuse = [&](int err, const char* why) {
    throw std::system_error(err, std::generic_category(), "temporary folder " + dir + " " + why);
  };
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) refuse(errno, "cannot be created");
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) refuse(errno, "cannot be examined");
  if (S_ISLNK(st.st_mode)) refuse(ELOOP, "is a link");
  if (!S_ISDIR(st.st_mode)) refuse(ENOTDIR, "is not a folder");
  if (st.st_uid != uid) refuse(EPERM, "belongs to another user");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) refuse(EPERM, "is writable by other users");
  return dir;
}

std::optional<uint64_t> FreeBytesAvailable(const std::string& folder) {
  struct statvfs st;
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return DirectoryExists(path);
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   bool includeFolders) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || ::fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
    if (!includeFolders && DirectoryExists(prefix + name)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RemoveDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::optional<uint64_t> FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return uint64_t(st.st_size);
}

std::optional<int64_t> FileModificationTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return int64_t(st.st_mtime);
}

std::string ExtractFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}
