/*
 * Wraps POSIX calls on paths and descriptors, and builds whole-file reading and replacement by
 * rename on top of them. Simple queries answer false or nothing on failure, while ReadWholeFile
 * and WriteFileAtomically turn errno into an EFileError. Descriptors travel in a TFd, so an
 * exception closes them too. Process-wide state is the write fault and the counter for temporary
 * names, of which just the counter is atomic.
 */
#include "platform/core/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/CaseFold.h"

// When the link cannot be read the answer is the current folder, still with its trailing slash.
std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// An empty TMPDIR counts as unset, which also keeps base.back() valid. Failure is thrown, so a
// caller that gets a path has one that passed all the checks below.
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
  // A folder left from an earlier run is accepted here, because the checks that follow judge a new
  // and an existing folder alike.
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
  // Both factors are widened before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000,
  // more than 32 bits hold.
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

// A stat that fails for whatever reason, a folder that may not be searched included, reads as
// "does not exist".
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error code is ignored on purpose of the final check: a folder that was already there, or
// that another process made meanwhile, counts as success.
bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return DirectoryExists(path);
}

// A folder that cannot be opened gives an empty list, the same as one without matches. With
// Ignore, pattern and names are both folded for the comparison, but the names returned keep their
// own spelling.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern, bool includeFolders,
                                   TNameCase nameCase) {
  const bool fold = nameCase == TNameCase::Ignore;
  const std::string wanted = fold ? FoldCase(pattern) : pattern;
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // With flags 0 a leading dot is nothing special, so "*" also matches hidden names, the
    // temporary files of WriteFileAtomically among them.
    if (::fnmatch(wanted.c_str(), (fold ? FoldCase(name) : name).c_str(), 0) != 0) continue;
    // Tested after the pattern, so that only matching names cost a stat. It follows links, so a
    // link to a folder is left out as well.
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

// Searching the bare name keeps a dot in a parent folder out: "a.b/c" gives "", "x.tar.gz" gives
// ".gz", and ".profile" is all extension.
std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string QuotedPath(const std::string& path) { return "\"" + path + "\""; }

EFileError::EFileError(const std::string& action, const std::string& path, int error)
    : EFileError(action, path, error, "cannot " + action + " " + path + ": " + std::strerror(error)) {}

EFileError::EFileError(const std::string& action, const std::string& path, int error,
                       const std::string& message)
    : std::runtime_error(message), FAction(action), FPath(path), FError(error) {}

TFd::~TFd() { Close(); }

TFd::TFd(TFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}

// The descriptor held so far is closed first and its result dropped; call Close beforehand where
// that result matters.
TFd& TFd::operator=(TFd&& other) noexcept {
  if (this != &other) {
    Close();
    FFd = std::exchange(other.FFd, -1);
  }
  return *this;
}

// The member becomes -1 before the system call, so a later Close or the destructor finds nothing
// to do and the number, perhaps reused by then, is not closed twice.
int TFd::Close() {
  if (FFd < 0) return 0;
  // Linux releases the descriptor even when close fails, so it is never retried.
  const int result = ::close(std::exchange(FFd, -1));
  return result == 0 ? 0 : errno;
}

TFd OpenForReading(const std::string& path, TOpenRules rules) {
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  if (!rules.FollowLinks) flags |= O_NOFOLLOW;
  if (!rules.WaitForWriter) flags |= O_NONBLOCK;
  if (rules.FolderOnly) flags |= O_DIRECTORY;
  return TFd(::open(path.c_str(), flags));
}

// A short write moves p on and shrinks size: of 10 bytes with 6 taken, the next call offers the
// last 4.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes need not set errno, and a caller that stores errno as its error would
    // take a leftover 0 for success.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// Uses pread, so the descriptor's own file position neither matters nor moves.
bool ReadAllAt(int fd, void* data, size_t size, off_t offset) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = 0;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
    offset += n;
  }
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  // The open of a pipe would otherwise wait for a writer before it can be refused.
  TFd fd = OpenForReading(path, {.WaitForWriter = false});
  if (!fd.Valid()) throw EFileError("read", path, errno);
  struct stat st;
  // Examines the open descriptor rather than the path, so the check holds for the very file that
  // is read even if the path is replaced meanwhile.
  if (::fstat(fd.Get(), &st) != 0) throw EFileError("read", path, errno);
  if (!S_ISREG(st.st_mode)) throw EFileError("read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  std::string data;
  // The size is just a hint for the allocation. The loop reads until read returns 0, so a file
  // that grows, or reports size 0 as those in /proc do, still comes back up to its end.
  data.reserve(size_t(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n > 0)
      data.append(buf, size_t(n));
    else if (n == 0)
      return data;
    else if (errno != EINTR)
      throw EFileError("read", path, errno);
  }
}

namespace {

// A static inside the function is built on first use, so the fault can be set even while other
// globals are being initialised.
TWriteFault& WriteFault() {
  static TWriteFault fault;
  return fault;
}

int InjectedError(TWriteStep step, const std::string& path) {
  const TWriteFault& fault = WriteFault();
  return fault ? fault(step, path) : 0;
}

// A hidden name for a new file beside name in folder, unique within this process and across
// processes: "." + as much of name as fits + ".tmp<pid>-<n>". It stays within the folder's limit
// for a name (a legal name of 255 bytes leaves no room for more), and name is cut only between
// UTF-8 characters.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string tail = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  const size_t longest = limit > 0 ? size_t(limit) : 255;
  // One byte goes to the leading dot. With a limit of 255 and the tail ".tmp1234-0" (10 bytes), at
  // most 244 bytes of name are kept, and 1 + 244 + 10 = 255.
  size_t kept = std::min(name.size(), longest > tail.size() + 1 ? longest - tail.size() - 1 : 0);
  while (kept > 0 && kept < name.size() && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  std::string temporary(".");
  temporary.append(name, 0, kept).append(tail);
  return temporary;
}

}  // namespace

TWriteFault SetWriteFault(TWriteFault fault) { return std::exchange(WriteFault(), std::move(fault)); }

// From the creation of the new file on, the first failure is kept in err and the later steps are
// skipped, except for closing and removing the file. Errors name path as the caller gave it, even
// when a link led elsewhere.
void WriteFileAtomically(const std::string& path, std::initializer_list<std::string_view> pieces,
                         TLinkRule links, TSyncRule sync) {
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (links == TLinkRule::Refuse) throw EFileError("write", path, ELOOP);
    // A rename replaces a link itself, so the link is resolved first. For a dangling one realpath
    // fails and target stays the link's own path.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  // Refills st from the target; its mode is used again below for the permission bits.
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // The rename would put the file in the place of a device or pipe, and fail only late for a folder.
  if (exists && !S_ISREG(st.st_mode)) throw EFileError("write", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // The new file lies in the target's folder because rename cannot cross file systems.
  const std::string temp = folder + TemporaryName(folder, target.substr(folder.size()));

  if (const int injected = InjectedError(TWriteStep::Create, path))
    throw EFileError("create", path, injected);
  // O_EXCL fails if the name is already taken, so no existing file is opened or overwritten here.
  TFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.Valid()) throw EFileError("create", path, errno);
  // Set by fchmod because the mode given to open is reduced by the umask.
  int err = exists && ::fchmod(fd.Get(), st.st_mode & 07777) != 0 ? errno : 0;
  for (auto piece = pieces.begin(); err == 0 && piece != pieces.end(); ++piece) {
    if (const int injected = InjectedError(TWriteStep::Write, path)) {
      // A piece of 7 bytes leaves 3 behind; the result is ignored, since the injected error is the
      // one to report.
      WriteAll(fd.Get(), piece->data(), piece->size() / 2);
      err = injected;
    } else if (!WriteAll(fd.Get(), piece->data(), piece->size())) {
      err = errno;
    }
  }
  if (err == 0 && sync == TSyncRule::Sync) {
    err = InjectedError(TWriteStep::Sync, path);
    if (err == 0 && ::fsync(fd.Get()) != 0) err = errno;
  }
  // Closed even after an error, and before the rename, since a failed close can mean lost data. An
  // earlier error takes precedence over the one from closing.
  const int closeErr = fd.Close();
  if (err == 0) err = closeErr ? closeErr : InjectedError(TWriteStep::Close, path);
  if (err == 0) err = InjectedError(TWriteStep::Rename, path);
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    // The cause was saved in err, so the unlink above may change errno without hiding it.
    throw EFileError("write", path, err);
  }
}
