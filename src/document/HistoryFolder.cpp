#include "document/HistoryFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/core/Files.h"

namespace {

constexpr const char* kPattern = "history-*";

int OpenFolder(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    const int fd = OpenFolder(path);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      DeleteFilesIn(fd);
      if (::rmdir(path.c_str()) == 0) ++removed;
    }
    ::close(fd);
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
      throw std::system_error(errno, std::generic_category(), "cannot create a history folder in " + parent);
    const int fd = OpenFolder(path);
    struct stat st;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      FLock = fd;
      FPath = path + "/";
      return;
    }
    if (fd >= 0) ::close(fd);
  }
  throw std::system_error(EAGAIN, std::generic_category(), "cannot lock a history folder in " + parent);
}

THistoryFolder::~THistoryFolder() {
  DeleteFilesIn(FLock);
  ::rmdir(FPath.c_str());
  ::close(FLock);
}
