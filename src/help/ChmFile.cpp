/*
 * Opens a compiled help file through CHMLIB and looks up its files, start topic, contents file and
 * context topics. Open() is the gate: it checks the raw headers, then the compression data, the
 * end of the stream and the reading of the stored files, and keeps FHandle only when these pass.
 * It also parses /#SYSTEM once into FSystem, which DefaultTopic() and ContentsFile() draw on. With
 * no file open, the lookups give empty results.
 */
#include "help/ChmFile.h"

#include <chm_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "help/ChmHeaders.h"

namespace {

// Puts the lowest byte first whatever the host's byte order: 10 02 00 00 (hex) gives 0x210, or
// 528. The uint8_t casts stop bytes from 0x80 up from being sign-extended. The caller must make
// sure that four bytes exist at this position.
uint32_t ReadLE32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

uint16_t ReadLE16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// CHMLIB callback; context is the caller's vector of paths. Leaves out folders, names such as
// "/#SYSTEM" or "/$..." and the "::" storage entries.
int CollectFile(chmFile*, chmUnitInfo* ui, void* context) {
  const std::string path = ui->path;
  const bool folder = !path.empty() && path.back() == '/';
  const bool internal = path.size() > 1 && (path[1] == '#' || path[1] == '$');
  if (!folder && !internal && path.rfind("::", 0) != 0)
    static_cast<std::vector<std::string>*>(context)->push_back(path);
  return CHM_ENUMERATOR_CONTINUE;
}

// Unlike CollectFile it keeps internal files, so that they are test-read too. Copies the whole
// record because the pointer is good only during the callback.
int CollectUnit(chmFile*, chmUnitInfo* ui, void* context) {
  const size_t length = std::strlen(ui->path);
  if (length > 0 && ui->path[length - 1] != '/')
    static_cast<std::vector<chmUnitInfo>*>(context)->push_back(*ui);
  return CHM_ENUMERATOR_CONTINUE;
}

// A compiled help file begins with "ITSF".
bool HasSignature(const std::string& fileName) {
  char head[4] = {};
  std::ifstream in(fileName, std::ios::binary);
  // A file shorter than four bytes fails the read and so has no signature.
  return in.read(head, sizeof head) && std::memcmp(head, "ITSF", 4) == 0;
}

}  // namespace

TChmFile::TChmFile() = default;

TChmFile::~TChmFile() { Close(); }

// Can be called repeatedly. FError and FDamaged are left alone, so Open() can close first and
// report afterwards.
void TChmFile::Close() {
  if (FHandle) chm_close(FHandle);
  FHandle = nullptr;
  FSystem.clear();
}

// On false, FError holds the text, and FDamaged tells a damaged help file from a missing or
// foreign one.
bool TChmFile::Open(const std::string& fileName) {
  Close();
  FError.clear();
  FDamaged = false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) {
    FError = "The help file " + fileName + " does not exist.";
    return false;
  }
  if (!HasSignature(fileName)) {
    FError = "The help file " + fileName + " is no compiled help file.";
    return false;
  }
  if (!HeadersFit(fileName)) {
    FDamaged = true;
    FError = "The help file " + fileName + " is damaged.";
    return false;
  }
  FHandle = chm_open(fileName.c_str());
  std::optional<std::string> system;
  // The order counts: EveryFileReads() decompresses, so the compression data must have passed
  // first. A failed chm_open leaves system empty and ends in the same damage report.
  if (FHandle && CompressionFits() && Complete() && EveryFileReads()) system = ReadFile("/#SYSTEM");
  if (!system || system->size() < 4) {
    Close();
    FDamaged = true;
    FError = "The help file " + fileName + " is damaged.";
    return false;
  }
  // A version word, then entries of code, length and data.
  for (size_t at = 4; at + 4 <= system->size();) {
    const uint16_t code = ReadLE16(*system, at);
    const uint16_t length = ReadLE16(*system, at + 2);
    at += 4;
    // An entry that runs past the end stops the parsing but keeps the earlier ones, and the file
    // still opens. Example: a header at 4 with length 10 has its data at 8 to 17, and the next
    // header is at 18.
    if (at + length > system->size()) break;
    FSystem.push_back({code, system->substr(at, length)});
    at += length;
  }
  return true;
}

bool TChmFile::EveryFileReads() const {
  // The topics share one compressed stream: damage in it shows as a file that reads short,
  // usually one stored after the damaged part, so every file is read once.
  std::vector<chmUnitInfo> units;
  chm_enumerate(FHandle, CHM_ENUMERATE_ALL, CollectUnit, &units);
  std::vector<unsigned char> buffer;
  for (chmUnitInfo& ui : units) {
    // ReadFile() refuses files above kMaxFileSize as well, so skipping them here hides nothing it
    // would deliver.
    if (ui.length == 0 || ui.length > kMaxFileSize) continue;
    buffer.resize(size_t(ui.length));
    if (chm_retrieve_object(FHandle, &ui, buffer.data(), 0, LONGINT64(ui.length)) != LONGINT64(ui.length))
      return false;
  }
  return true;
}

bool TChmFile::HeadersFit(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (!in || ec) return false;
  const auto read = [&](uint64_t at, size_t count) {
    std::string bytes(count, '\0');
    // A read that met the end of the file leaves the stream in a failed state, and later seeks
    // would fail without this. For a file of 100 bytes, read(96, 8) gives 4 bytes; a start beyond
    // the end gives none.
    in.clear();
    if (at > size || !in.seekg(std::streamoff(at))) return std::string();
    in.read(bytes.data(), std::streamsize(count));
    bytes.resize(size_t(in.gcount()));
    return bytes;
  };
  return !ChmHeaderFault(read, size);
}

bool TChmFile::CompressionFits() const {
  // Both are stored uncompressed (CHMLIB reads them so); without them nothing is decompressed.
  // The first bytes (up to 256) of each.
  const auto stored = [&](const char* path) {
    chmUnitInfo ui;
    // A missing or compressed entry is passed on as an empty string, for ChmCompressionFault to
    // judge.
    if (chm_resolve_object(FHandle, path, &ui) != CHM_RESOLVE_SUCCESS || ui.space != CHM_UNCOMPRESSED)
      return std::string();
    std::string data(size_t(std::min<LONGUINT64>(ui.length, 256)), '\0');
    const LONGINT64 got = chm_retrieve_object(FHandle, &ui, reinterpret_cast<unsigned char*>(data.data()), 0,
                                              LONGINT64(data.size()));
    data.resize(got > 0 ? size_t(got) : 0);
    return data;
  };
  return !ChmCompressionFault(
      stored("::DataSpace/Storage/MSCompressed/ControlData"),
      stored("::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
             "ResetTable"));
}

bool TChmFile::Complete() const {
  // The compressed topics are one stream stored uncompressed; a file cut short loses its end.
  chmUnitInfo ui;
  if (chm_resolve_object(FHandle, "::DataSpace/Storage/MSCompressed/Content", &ui) != CHM_RESOLVE_SUCCESS)
    return true;  // everything stored uncompressed
  unsigned char last = 0;
  // Reading just the last byte shows whether the end is there. The test for 0 comes first because
  // length - 1 would wrap around.
  return ui.length == 0 || chm_retrieve_object(FHandle, &ui, &last, LONGUINT64(ui.length - 1), 1) == 1;
}

std::vector<std::string> TChmFile::ListFiles() const {
  std::vector<std::string> files;
  if (FHandle) chm_enumerate(FHandle, CHM_ENUMERATE_ALL, CollectFile, &files);
  return files;
}

bool TChmFile::Exists(const std::string& path) const {
  chmUnitInfo ui;
  return FHandle && chm_resolve_object(FHandle, path.c_str(), &ui) == CHM_RESOLVE_SUCCESS;
}

// An empty stored file gives an empty string; nullopt means not open, not found, too large or read
// short.
std::optional<std::string> TChmFile::ReadFile(const std::string& path) const {
  chmUnitInfo ui;
  if (!FHandle || chm_resolve_object(FHandle, path.c_str(), &ui) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  if (ui.length > kMaxFileSize) return std::nullopt;
  std::string data(size_t(ui.length), '\0');
  if (ui.length == 0) return data;
  const LONGINT64 got = chm_retrieve_object(FHandle, &ui, reinterpret_cast<unsigned char*>(data.data()), 0,
                                            LONGINT64(ui.length));
  if (got != LONGINT64(ui.length)) return std::nullopt;
  return data;
}

std::string TChmFile::SystemText(uint16_t code) const {
  // With duplicate codes the first entry wins.
  for (const TSystemEntry& e : FSystem)
    if (e.Code == code) return std::string(e.Data.c_str());  // up to its terminating zero
  return {};
}

// Prefers the name in system entry 0, with a leading slash added to match stored paths; otherwise
// takes the first listed file ending in ".hhc", lower case only.
std::string TChmFile::ContentsFile() const {
  std::string name = SystemText(0);
  if (!name.empty()) return name.front() == '/' ? name : "/" + name;
  for (const std::string& path : ListFiles())
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".hhc") == 0) return path;
  return {};
}

std::string TChmFile::DefaultTopic() const {
  const std::string name = SystemText(2);
  if (name.empty()) return {};
  return name.front() == '/' ? name : "/" + name;
}

// Drops leading folders until a stored file matches. For "../help/a.htm#part" it tries
// "/../help/a.htm", "/help/a.htm" and "/a.htm", and puts "#part" back on the match.
std::optional<std::string> TChmFile::StoredPath(const std::string& name) const {
  const size_t hash = name.find('#');
  const std::string file = name.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? std::string() : name.substr(hash);
  std::string path = file.empty() || file.front() != '/' ? "/" + file : file;
  while (!path.empty()) {
    if (Exists(path)) return path + fragment;
    const size_t next = path.find('/', 1);
    if (next == std::string::npos) break;
    path.erase(0, next);
  }
  return std::nullopt;
}

std::optional<std::string> TChmFile::TopicOfContext(uint32_t context) const {
  // #IVB: the byte count of the pairs, then pairs of context number and offset into #STRINGS.
  const std::optional<std::string> map = ReadFile("/#IVB");
  const std::optional<std::string> strings = ReadFile("/#STRINGS");
  if (!map || !strings || map->size() < 4) return std::nullopt;
  // The stated byte count is capped by the real size. A count of 16 gives end 20, so pairs are
  // read at 4 and 12; an incomplete last pair is ignored.
  const size_t end = std::min<size_t>(map->size(), size_t(4) + ReadLE32(*map, 0));
  for (size_t at = 4; at + 8 <= end; at += 8) {
    if (ReadLE32(*map, at) != context) continue;
    const uint32_t offset = ReadLE32(*map, at + 4);
    // Keeps the pointer inside the text; the string's own closing zero ends a last name that lacks
    // one.
    if (offset >= strings->size()) return std::nullopt;
    return StoredPath(std::string(strings->c_str() + offset));
  }
  return std::nullopt;
}
