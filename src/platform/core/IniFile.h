#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Files.h"

// INI files with the Windows profile rules: section and key names match without case; values
// are trimmed, lose one pair of enclosing quotes and are cut to 2047 characters; a missing
// file, section or key gives the default. Text is UTF-8 (a BOM is skipped); a file that is not
// valid UTF-8 is read as Windows-1252, and one that starts with a UTF-16 byte-order mark (either
// order) as UTF-16, as Windows hosts write them. LF and CR LF line ends. All strings are UTF-8.

class TIniDocument;  // parsed file content, shared by both classes below

// Per-call service: every read parses the file as it is now; every write rewrites it, keeping
// the rest of the file as it was.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // Decimal, "$" hex, "0x"/"0X" hex; anything else gives def.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // Create file, section and key as needed; the rest of the file stays as it was, byte for byte.
  // The file is replaced through a new file in the same folder (a link is written at its target,
  // permission bits are kept), so a failed write leaves the old file whole. Throws EFileError
  // (Files.h; Error() 0 when the text itself could not be written) when the write fails or when a name or
  // value would not read back (text that is not UTF-8, a line break, an empty key, a key beginning with ";"
  // or "[" or holding "=", "]" in a section name). A Windows-1252 file stays so unless a new text needs UTF-8
  // or the next read would take the changed file for UTF-8; then it is rewritten in UTF-8 with every value as
  // it was. A UTF-16 file stays UTF-16 in its byte order, with its mark.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void DeleteKey(const std::string& section, const std::string& key);
  // Names in file order.
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;
  bool SectionExists(const std::string& section) const;

 private:
  std::string FFileName;
};

// The whole file read once when made; lookups as TIniFile.
class TMemIniFile {
 public:
  explicit TMemIniFile(const std::string& fileName);
  ~TMemIniFile();
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;

 private:
  std::unique_ptr<TIniDocument> FDoc;
};
