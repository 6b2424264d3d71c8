#include "platform/core/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/IniDocument.h"

namespace {

// The file's bytes; nothing when it does not exist. Other failures to read throw when strict
// (a write must not replace a file it could not read) and count as missing otherwise.
std::optional<std::string> ReadFileBytes(const std::string& fileName, bool strict) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  int err = errno;
  std::optional<std::string> bytes;
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      std::string data;
      char buf[65536];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) data.append(buf, size_t(n));
      if (n == 0) bytes = std::move(data);
      err = errno;
    } else {
      err = EISDIR;
    }
    ::close(fd);
    if (bytes) return bytes;
  }
  if (err == ENOENT || !strict) return std::nullopt;
  throw EIniFileError("cannot read settings file " + fileName + ": " + std::strerror(err));
}

TIniDocument LoadDocument(const std::string& fileName, bool strict) {
  const std::optional<std::string> bytes = ReadFileBytes(fileName, strict);
  return bytes ? TIniDocument(*bytes) : TIniDocument();
}

// Writes bytes to a new file in the same folder and renames it over fileName, so that a
// failed write leaves the old file as it was. A link is replaced at its target; an existing
// file's permission bits are kept.
void WriteFileAtomically(const std::string& fileName, const std::string& bytes) {
  std::string target = fileName;
  struct stat st;
  if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(fileName.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const bool exists = ::stat(target.c_str(), &st) == 0;
  const size_t slash = target.rfind('/');
  static std::atomic<unsigned> counter{0};
  const std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                           target.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp" +
                           std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const auto fail = [&](const char* what, int err) {
    throw EIniFileError(std::string("cannot ") + what + " settings file " + fileName + ": " +
                        std::strerror(err));
  };

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail("create", errno);
  int err = 0;
  if (exists && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
  for (size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += size_t(n);
    else if (n < 0 && errno != EINTR)
      err = errno;
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    fail("write", err);
  }
}

// Decimal with optional sign, "$" hex or "0x"/"0X" hex (up to 32 bits, taken as a signed
// pattern); anything else, including overflow and trailing characters, gives def.
int ParseInteger(const std::string& s, int def) {
  size_t i = 0;
  int base = 10;
  bool negative = false;
  if (s.size() > 1 && s[0] == '$') {
    base = 16;
    i = 1;
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return def;
  const uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? uint64_t(INT_MAX) + 1 : uint64_t(INT_MAX);
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return def;
    v = v * unsigned(base) + unsigned(digit);
    if (v > limit) return def;
  }
  if (base == 16) return int(uint32_t(v));
  return negative ? int(-int64_t(v)) : int(v);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  return LoadDocument(FFileName, false).Value(section, key).value_or(def);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::optional<std::string> v = LoadDocument(FFileName, false).Value(section, key);
  return v ? ParseInteger(*v, def) : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  TIniDocument doc = LoadDocument(FFileName, true);
  try {
    doc.SetValue(section, key, value);
  } catch (const std::invalid_argument& e) {
    throw EIniFileError(FFileName + ": " + e.what());
  }
  WriteFileAtomically(FFileName, doc.Bytes());
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TIniDocument doc = LoadDocument(FFileName, true);
  if (doc.DeleteKey(section, key)) WriteFileAtomically(FFileName, doc.Bytes());
}

std::vector<std::string> TIniFile::ReadSections() const { return LoadDocument(FFileName, false).Sections(); }

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  return LoadDocument(FFileName, false).Keys(section);
}

bool TIniFile::SectionExists(const std::string& section) const {
  return LoadDocument(FFileName, false).HasSection(section);
}

TMemIniFile::TMemIniFile(const std::string& fileName)
    : FDoc(std::make_unique<TIniDocument>(LoadDocument(fileName, false))) {}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
  return FDoc->Value(section, key).value_or(def);
}

int TMemIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::optional<std::string> v = FDoc->Value(section, key);
  return v ? ParseInteger(*v, def) : def;
}

std::vector<std::string> TMemIniFile::ReadSections() const { return FDoc->Sections(); }

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
  return FDoc->Keys(section);
}
