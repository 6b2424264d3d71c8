#include "document/HistoryFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/core/Files.h"

namespace {

constexpr const char* kPattern = "history-*";

TFd OpenFolder(const std::string& path) {
  return OpenForReading(path, {.FollowLinks = false, .FolderOnly = true});
}

// Deletes the files of the folder open as fd, by name relative to fd, so that a link put in the
// folder's place cannot redirect the deletes. Sub-folders stay.
void DeleteFilesIn(int fd) {
  const int listFd = ::dup(fd);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    if (name != "." && name != ".." && ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(st.st_mode))
      names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) ::unlinkat(fd, name.c_str(), 0);
}

}  // namespace

int THistoryFolder::RemoveAbandoned(const std::string& parent) {
  int removed = 0;
  for (const std::string& name : FindFiles(parent, kPattern, true)) {
    const std::string path = parent + name;
    const TFd fd = OpenFolder(path);
    if (!fd.Valid()) continue;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      DeleteFilesIn(fd.Get());
      if (::rmdir(path.c_str()) == 0) ++removed;
    }
  }
  return removed;
}

THistoryFolder::THistoryFolder(const std::string& parent) {
  RemoveAbandoned(parent);
  // Another instance starting at the same moment may take a folder for abandoned between its
  // creation and its lock; then it is gone (no links left) and a new one is made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = parent + "history-XXXXXX";
    if (!::mkdtemp(path.data()))
      throw EFileError("create", parent, errno, "cannot create a history folder in " + parent);
    TFd fd = OpenFolder(path);
    struct stat st;
    if (fd.Valid() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.Get(), &st) == 0 &&
        st.st_nlink > 0) {
      FLock = std::move(fd);
      FPath = path + "/";
      return;
    }
  }
  throw EFileError("lock", parent, EAGAIN, "cannot lock a history folder in " + parent);
}

THistoryFolder::~THistoryFolder() {
  DeleteFilesIn(FLock.Get());
  ::rmdir(FPath.c_str());
}
