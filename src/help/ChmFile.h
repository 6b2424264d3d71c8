#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Read access to a compiled HTML help file (.chm). Paths inside the file are absolute and
// case-sensitive, with '/' as separator ("/topics/open.html").
class TChmFile {
 public:
  TChmFile();
  ~TChmFile();
  TChmFile(const TChmFile&) = delete;
  TChmFile& operator=(const TChmFile&) = delete;

  // Opens fileName and checks that everything stored in it reads in full. False, with Error()
  // naming the reason, for a missing file, a folder, a file that is no compiled help file, and a
  // damaged one; a file opened before is closed in any case.
  bool Open(const std::string& fileName);
  bool IsOpen() const { return FHandle != nullptr; }
  const std::string& Error() const { return FError; }
  // After a failed Open: the file starts as a compiled help file, but its directory or a file
  // stored in it cannot be read (cut short, overwritten, badly compressed).
  bool Damaged() const { return FDamaged; }

  // Every file stored in the help file (folders and the compiler's internal entries left out),
  // in the file's own order.
  std::vector<std::string> ListFiles() const;
  // Whole content of the file at path; nothing when it is missing, unreadable or larger than
  // kMaxFileSize.
  std::optional<std::string> ReadFile(const std::string& path) const;

  // From the system entry: the table of contents ("/Kosmara.hhc") and the topic shown first.
  // Empty when the help file names none; the contents fall back to its first *.hhc file.
  std::string ContentsFile() const;
  std::string DefaultTopic() const;
  // The help file's title as its project gives it ("Kosmara Help"); empty when it names none.
  std::string Title() const { return SystemText(3); }

  // Path of the topic that the context map gives for the context number; nothing when the
  // number is not mapped or its topic is not stored. A fragment ("page.html#part") is kept.
  std::optional<std::string> TopicOfContext(uint32_t context) const;

  static constexpr uint64_t kMaxFileSize = 64u << 20;

 private:
  struct TSystemEntry {
    uint16_t Code;
    std::string Data;
  };
  // The stored path that a context-map string names: the string itself with a leading '/', else
  // the longest of its tails that is stored (some compilers write the path of the source file).
  std::optional<std::string> StoredPath(const std::string& name) const;
  bool Exists(const std::string& path) const;
  // False when a stored file (internal entries included) reads short: a file cut short or a
  // broken compressed stream. Files above kMaxFileSize are not read.
  bool EveryFileReads() const;
  // False when the file's headers ask CHMLIB for more than the file holds (ChmHeaderFault).
  static bool HeadersFit(const std::string& fileName);
  // False when the open file's compression settings would make CHMLIB fail (ChmCompressionFault).
  bool CompressionFits() const;
  // False when the file ends before its stored data does.
  bool Complete() const;
  std::string SystemText(uint16_t code) const;
  void Close();

  struct chmFile* FHandle = nullptr;
  std::vector<TSystemEntry> FSystem;
  std::string FError;
  bool FDamaged = false;
};
