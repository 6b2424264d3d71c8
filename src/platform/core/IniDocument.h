#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The lines of an INI file with the Windows profile rules (see IniFile.h). Keeps every line's
// bytes and line end, so that a change rewrites only the lines it touches. Lines without "="
// in a section, comments (';'), text before the first section and "[" lines without "]" are
// kept but carry nothing. A section that occurs more than once is one section: its keys are
// looked up over all occurrences in file order, the first match winning. Sections and keys are
// indexed when the content is parsed, so a lookup does not depend on the file's length.
class TIniDocument {
 public:
  TIniDocument() = default;
  // File content: UTF-16 when it starts with a UTF-16 byte-order mark (either order), else
  // UTF-8 with or without BOM; content that is not valid UTF-8 is Windows-1252. The encoding is
  // decided here, once.
  explicit TIniDocument(const std::string& bytes);

  // The value as read: trimmed of blanks and tabs, one pair of enclosing double or single quotes
  // removed, cut to 2047 characters (code points); nothing when section or key is missing.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;
  // Section names and the key names of one section, in file order, each name once.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;
  bool HasSection(const std::string& section) const;

  // Replaces the value of the key's first occurrence, or adds the key at the end of the
  // section's first occurrence (after its last key), or adds section and key at the end.
  // Throws std::invalid_argument for a name or value that would not read back: text that is
  // not UTF-8, a line break, an empty key, a key beginning with ";" or "[" or holding "=", "]"
  // in a section name.
  void SetValue(const std::string& section, const std::string& key, const std::string& value);
  // Removes every line of the key in the section; false when there was none.
  bool DeleteKey(const std::string& section, const std::string& key);

  // The file content: the original bytes except for the changed lines, in the encoding decided
  // when it was read. A Windows-1252 file becomes UTF-8 only where it must, so that every value
  // reads back as it was: when a new text has a character Windows-1252 lacks, or when the bytes
  // after a change would pass for UTF-8 and so be read differently. A UTF-16 file stays UTF-16
  // in its byte order with its mark, as the Windows profile functions keep it; a code unit that
  // is no character there (a lone surrogate, an odd last byte) was read as U+FFFD and is
  // written so.
  std::string Bytes() const;

 private:
  enum class TKind { Other, Section, Key };
  struct TLine {
    std::string Raw;  // bytes in the file's encoding, without the line end
    std::string Eol;  // "\n", "\r\n" or "" for a last line without line end
    TKind Kind = TKind::Other;
    std::string Name;   // UTF-8 section or key name, trimmed
    std::string Value;  // UTF-8 text after the first "=" of a key line, as it stands
  };
  // One section over all its occurrences.
  struct TSection {
    std::string Name;                                       // as first written
    std::vector<size_t> KeyLines;                           // the first line of each key name, in file order
    std::unordered_map<std::string, size_t> KeyLineByName;  // lower-case name -> first line
  };

  void Parse(TLine& line) const;
  void Reindex();
  const TSection* FindSection(const std::string& name) const;
  // To the file's encoding; nothing when a character cannot be written in it.
  std::optional<std::string> Encode(const std::string& utf8) const;
  void MakeUtf8();
  // After a change to a Windows-1252 file: switches to UTF-8 when the content would otherwise
  // be taken for UTF-8 by the next read.
  void KeepReadable();
  std::string NewLineEnd() const;
  void InsertLine(size_t at, const std::string& utf8);

  enum class TUtf16 { No, LittleEndian, BigEndian };

  std::vector<TLine> FLines;  // in UTF-8 for a UTF-16 file
  TUtf16 FUtf16 = TUtf16::No;
  bool FBom = false;                                       // a UTF-8 BOM
  bool FAnsi = false;                                      // Windows-1252
  std::vector<TSection> FSections;                         // in file order of first occurrence
  std::unordered_map<std::string, size_t> FSectionByName;  // lower-case name -> FSections index
};
