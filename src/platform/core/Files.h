#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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
// How FindFiles compares letters.
enum class TNameCase {
  Exact,   // as this system names files
  Ignore,  // without regard to case, as Windows does (UTF-8 names folded by FoldCase, in any locale)
};
// Names (not paths) of the entries of folder matching a '*'/'?' pattern, in no fixed order; a
// '\' in the pattern takes the next character literally, '[...]' is a character class.
// Folders are included only when includeFolders is true.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   bool includeFolders = false, TNameCase nameCase = TNameCase::Exact);
bool DeleteFile(const std::string& path);
bool RemoveDir(const std::string& path);
// Size in bytes and modification time (seconds since the epoch); nothing when missing.
std::optional<uint64_t> FileSize(const std::string& path);
std::optional<int64_t> FileModificationTime(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);  // with the dot, "" when none
// A path as messages name it: in double quotes.
std::string QuotedPath(const std::string& path);

// A file operation that failed: the one error type for files (pictures saved, settings, history
// files, pages written). Action() is what was being done ("open", "read", "create", "write",
// "save", ...), Path() the file, Error() the system's errno value, 0 when the reason is not the
// system's (a file not as it was written, a picture an encoder refused). what() is English for
// logs and tests, never shown under the language's words (MessageFor gives the message).
class EFileError : public std::runtime_error {
 public:
  // what() reads "cannot <action> <path>: <system reason>".
  EFileError(const std::string& action, const std::string& path, int error);
  // what() is message, which tells the reason when error is 0.
  EFileError(const std::string& action, const std::string& path, int error, const std::string& message);
  const std::string& Action() const { return FAction; }
  const std::string& Path() const { return FPath; }
  int Error() const { return FError; }

 private:
  std::string FAction, FPath;
  int FError;
};

// Owns a file descriptor (negative: none) and closes it when it goes away.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd();
  TFd(TFd&& other) noexcept;
  TFd& operator=(TFd&& other) noexcept;
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Closes now and reports the result, which a write may only show at this point: 0, or the
  // errno value of a failed close.
  int Close();

 private:
  int FFd;
};

// What OpenForReading accepts at a path.
struct TOpenRules {
  // false: a symbolic link at the path itself is refused (ELOOP; ENOTDIR with FolderOnly)
  bool FollowLinks = true;
  // false: a pipe or device opens at once instead of waiting for a writer (O_NONBLOCK, which
  // stays set: a read from an empty pipe then fails with EAGAIN rather than waiting)
  bool WaitForWriter = true;
  bool FolderOnly = false;  // true: anything but a folder is refused (ENOTDIR)
};

// Opens path read-only, closed on exec and never as the controlling terminal, by the rules (files are opened
// here and by WriteFileAtomically only). An invalid TFd with errno set when it cannot.
TFd OpenForReading(const std::string& path, TOpenRules rules = {});

// Loop over short transfers and EINTR; false on an error (errno set), or for a read when the
// file ends first (errno 0).
bool WriteAll(int fd, const void* data, size_t size);
bool ReadAllAt(int fd, void* data, size_t size, off_t offset);

// The whole content of a regular file. Throws EFileError with the system's reason: ENOENT when
// it is missing, EISDIR for a folder, EINVAL for anything else that is not a regular file (a pipe
// too, without waiting for a writer).
std::string ReadWholeFile(const std::string& path);

// What WriteFileAtomically does with a symbolic link at the path.
enum class TLinkRule {
  Follow,  // write the file the link points to (a dangling link is replaced by the file)
  Refuse,  // throw EFileError with ELOOP
};

// Whether WriteFileAtomically waits for the new content to reach the disk before the rename.
enum class TSyncRule {
  Sync,    // a crash leaves the old or the new content
  NoSync,  // scratch files that are worthless after a crash (the edit history): no waiting
};

// Writes the pieces, one after the other, to a new file in the same folder, syncs it to disk (see
// TSyncRule) and renames it over path, so that readers see the old or the new content and a
// failure leaves the old file whole. An existing file keeps its permission bits; a new one gets
// 0666 less the umask. Anything at path (or where its link points) that is not a regular file,
// such as a folder, a device or a pipe, is refused before anything is written (EISDIR for a
// folder, EINVAL otherwise) and stays. Throws EFileError (action "create" when the new file cannot
// be made, "write" otherwise); the new file is removed then.
void WriteFileAtomically(const std::string& path, std::initializer_list<std::string_view> pieces,
                         TLinkRule links = TLinkRule::Follow, TSyncRule sync = TSyncRule::Sync);

// The steps of WriteFileAtomically, in order. Sync is taken only with TSyncRule::Sync; Write once
// per piece.
enum class TWriteStep { Create, Write, Sync, Close, Rename };
// Tells WriteFileAtomically, for the path it was given, whether a step fails: the errno value to
// fail with, or 0 to go on. A failed Write step writes half of its piece first, as a disk that
// fills up does. Lets tests stand in a full disk or a read-only folder where the system would not
// (root ignores permissions); none is set otherwise.
using TWriteFault = std::function<int(TWriteStep step, const std::string& path)>;
// Sets the fault (empty: none) for the whole process and returns the one set before. Not for
// use while another thread writes files.
TWriteFault SetWriteFault(TWriteFault fault);
