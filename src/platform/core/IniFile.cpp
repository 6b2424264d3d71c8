/*
 * Serves settings from INI files by loading a TIniDocument and asking it. TIniFile keeps just the
 * file name: a read loads the file afresh, and a write loads it, edits the document in memory and
 * replaces the file with its bytes. TMemIniFile loads once in its constructor and answers from
 * that copy. Reads treat a file that cannot be read as empty, while writes load strictly and
 * throw, since an empty document written back would wipe the settings.
 */
#include "platform/core/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/core/Files.h"
#include "platform/core/IniDocument.h"

namespace {

// The file's bytes; nothing when it does not exist. Other failures to read throw when strict
// (a write must not replace a file it could not read) and count as missing otherwise.
std::optional<std::string> ReadFileBytes(const std::string& fileName, bool strict) {
  try {
    return ReadWholeFile(fileName);
  } catch (const EFileError& e) {
    // A missing file is no error even for a write, which then creates it.
    if (e.Error() == ENOENT || !strict) return std::nullopt;
    throw EFileError("read", fileName, e.Error(),
                     "cannot read settings file " + fileName + ": " + std::strerror(e.Error()));
  }
}

TIniDocument LoadDocument(const std::string& fileName, bool strict) {
  const std::optional<std::string> bytes = ReadFileBytes(fileName, strict);
  return bytes ? TIniDocument(*bytes) : TIniDocument();
}

void WriteDocument(const std::string& fileName, const TIniDocument& doc) {
  try {
    WriteFileAtomically(fileName, {doc.Bytes()});
  } catch (const EFileError& e) {
    throw EFileError(e.Action(), fileName, e.Error(),
                     "cannot " + e.Action() + " settings file " + fileName + ": " + std::strerror(e.Error()));
  }
}

// Decimal with optional sign, "$" hex or "0x"/"0X" hex (up to 32 bits, taken as a signed
// pattern); anything else, including overflow and trailing characters, gives def.
int ParseInteger(const std::string& s, int def) {
  size_t i = 0;
  int base = 10;
  bool negative = false;
  // A prefix needs a digit after it: "$" or "0x" alone falls through to the decimal loop, which
  // rejects the "$" or "x". A sign goes with decimal only, so "-$10" gives def.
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
  // One more is allowed below zero, so "-2147483648" is read but "2147483648" gives def.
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
    // Tested after each digit, so v stays within 32 bits and the next multiplication cannot
    // overflow 64.
    if (v > limit) return def;
  }
  // The 32 bits become the signed pattern, so "$FFFFFFFF" gives -1.
  if (base == 16) return int(uint32_t(v));
  // Negated in 64 bits because 2147483648 does not fit an int.
  return negative ? int(-int64_t(v)) : int(v);
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  // def stands in when the key is not found; a key with nothing after "=" gives an empty string.
  return LoadDocument(FFileName, false).Value(section, key).value_or(def);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::optional<std::string> v = LoadDocument(FFileName, false).Value(section, key);
  return v ? ParseInteger(*v, def) : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  TIniDocument doc = LoadDocument(FFileName, true);
  // A rejected name or value throws before WriteDocument, so the file is not touched.
  try {
    doc.SetValue(section, key, value);
  } catch (const std::invalid_argument& e) {
    throw EFileError("write", FFileName, 0, FFileName + ": " + e.what());
  }
  WriteDocument(FFileName, doc);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TIniDocument doc = LoadDocument(FFileName, true);
  // Nothing removed means no write, so a missing file is not created.
  if (doc.DeleteKey(section, key)) WriteDocument(FFileName, doc);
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

// Defined here because destroying the unique_ptr needs the full TIniDocument, which the header
// only declares.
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
