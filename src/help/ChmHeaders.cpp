#include "help/ChmHeaders.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace {

uint64_t Le(std::string_view b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<unsigned char>(b[at + size_t(i)])) << (8 * i);
  return v;
}

constexpr size_t kItsfV3Bytes = 0x60, kItspBytes = 0x54;
constexpr size_t kPmglBytes = 20, kPmgiBytes = 8, kMaxPathBytes = 512;
constexpr uint64_t kMaxDirectoryBytes = 16u << 20;
constexpr int kMaxIndexDepth = 32;

// An encoded integer (7 bits a byte, high bit set on all but the last) at `at`, which moves past
// it; nothing when it runs to end or beyond 63 bits.
std::optional<uint64_t> EncodedInt(std::string_view b, size_t& at, size_t end) {
  uint64_t v = 0;
  for (int bytes = 0; at < end && bytes < 9; ++bytes) {
    const uint8_t c = static_cast<uint8_t>(b[at++]);
    v = v << 7 | (c & 0x7F);
    if (c < 0x80) return v;
  }
  return std::nullopt;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Whether CHMLIB takes the LZX control data as stored: at least 0x18 bytes, "LZXC", a window and
// a reset interval that are not 0 in its 32-bit arithmetic (version 2 counts both in units of
// 0x8000 bytes), a window above 1 byte and an interval that is a whole number of half windows.
// While opening CHMLIB divides by half the window whether it took the data or not.
bool ControlDataTaken(std::string_view data) {
  if (data.size() < 0x18 || data.substr(4, 4) != "LZXC") return false;
  const uint32_t version = uint32_t(Le(data, 8, 4)), unit = version == 2 ? 0x8000 : 1;
  const uint32_t resetInterval = uint32_t(Le(data, 12, 4)) * unit, window = uint32_t(Le(data, 16, 4)) * unit;
  return window > 1 && resetInterval != 0 && resetInterval % (window / 2) == 0;
}

constexpr std::string_view kControlData = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr uint64_t kControlDataMax = 256;  // what CHMLIB reads of it at most

// The directory's chunks as CHMLIB walks them: listing chunks ("PMGL") in the chain from the
// first one, index chunks ("PMGI") from the root down. Each must parse within its used bytes and
// name only chunks of the directory, and no walk may come back to a chunk it passed.
class TChmDirectory {
 public:
  TChmDirectory(std::string_view chunks, uint64_t chunkBytes)
      : FChunks(chunks), FChunkBytes(chunkBytes), FCount(chunks.size() / chunkBytes) {}

  // Where an object lies: its section (0 uncompressed), offset in it and length.
  struct TEntry {
    uint64_t Space, Start, Length;
  };

  // Every entry named name (letter case ignored, as CHMLIB compares) in any listing chunk of the
  // directory, up to where a chunk stops parsing.
  std::vector<TEntry> Entries(std::string_view name) const {
    std::vector<TEntry> found;
    for (uint64_t n = 0; n < FCount; ++n) {
      const std::string_view c = Chunk(n);
      if (c.substr(0, 4) != "PMGL") continue;
      const uint64_t free = Le(c, 4, 4);
      if (free > FChunkBytes - kPmglBytes) continue;
      const size_t end = size_t(FChunkBytes - free);
      for (size_t at = kPmglBytes; at < end;) {
        const auto length = EncodedInt(c, at, end);
        if (!length || *length > end - at) break;
        const std::string_view entry = c.substr(at, size_t(*length));
        at += size_t(*length);
        const auto space = EncodedInt(c, at, end), start = EncodedInt(c, at, end),
                   bytes = EncodedInt(c, at, end);
        if (!space || !start || !bytes) break;
        if (SameLetters(entry, name)) found.push_back({*space, *start, *bytes});
      }
    }
    return found;
  }

  std::optional<std::string> Fault(int32_t root, int32_t head) const {
    std::vector<bool> seen(FCount);
    for (int64_t at = head; at != -1;) {  // the listing chain, as enumerating the files walks it
      if (at < 0 || uint64_t(at) >= FCount) return "its file list names a chunk beyond the directory";
      if (seen[size_t(at)]) return "its file list runs in a circle";
      seen[size_t(at)] = true;
      const std::optional<int64_t> next = Listing(uint64_t(at));
      if (!next) return "its file list is damaged";
      at = *next;
    }
    // Listing chunks outside the chain are found through the index.
    for (uint64_t n = 0; n < FCount; ++n)
      if (Chunk(n).substr(0, 4) == "PMGL" && !Listing(n)) return "its file list is damaged";
    std::vector<bool> onPath(FCount), sound(FCount);
    if (root >= 0 && !IndexSound(uint64_t(root), onPath, sound, 0)) return "its file index is damaged";
    return std::nullopt;
  }

 private:
  std::string_view Chunk(uint64_t n) const {
    return FChunks.substr(size_t(n * FChunkBytes), size_t(FChunkBytes));
  }

  // The next listing chunk (-1 for none) when chunk n is a sound listing chunk.
  std::optional<int64_t> Listing(uint64_t n) const {
    const std::string_view c = Chunk(n);
    if (c.substr(0, 4) != "PMGL") return std::nullopt;
    const uint64_t free = Le(c, 4, 4);
    if (free > FChunkBytes - kPmglBytes) return std::nullopt;
    const size_t end = size_t(FChunkBytes - free);
    for (size_t at = kPmglBytes; at < end;) {
      const auto name = EncodedInt(c, at, end);
      if (!name || *name > kMaxPathBytes || *name > end - at) return std::nullopt;
      at += size_t(*name);
      for (int i = 0; i < 3; ++i) {  // content section, offset, length
        const auto value = EncodedInt(c, at, end);
        // A help file has two sections; CHMLIB takes any other as compressed and decompresses
        // with tables it has not read yet.
        if (!value || (i == 0 && *value > 1)) return std::nullopt;
      }
    }
    return int64_t(int32_t(Le(c, 16, 4)));
  }

  // Index chunk n and all index chunks below it parse and lead to no chunk on the path to them;
  // sound marks the chunks found so, and no path goes deeper than kMaxIndexDepth.
  bool IndexSound(uint64_t n, std::vector<bool>& onPath, std::vector<bool>& sound, int depth) const {
    if (n >= FCount || onPath[size_t(n)] || depth > kMaxIndexDepth) return false;
    if (sound[size_t(n)]) return true;
    const std::string_view c = Chunk(n);
    if (c.substr(0, 4) == "PMGL") return true;
    if (c.substr(0, 4) != "PMGI") return false;
    const uint64_t free = Le(c, 4, 4);
    if (free > FChunkBytes - kPmgiBytes) return false;
    onPath[size_t(n)] = true;
    const size_t end = size_t(FChunkBytes - free);
    for (size_t at = kPmgiBytes; at < end;) {
      const auto name = EncodedInt(c, at, end);
      if (!name || *name > kMaxPathBytes || *name > end - at) return false;
      at += size_t(*name);
      const auto child = EncodedInt(c, at, end);
      if (!child || !IndexSound(*child, onPath, sound, depth + 1)) return false;
    }
    onPath[size_t(n)] = false;
    sound[size_t(n)] = true;
    return true;
  }

  std::string_view FChunks;
  uint64_t FChunkBytes, FCount;
};

}  // namespace

std::optional<std::string> ChmHeaderFault(const TChmReader& read, uint64_t fileSize) {
  // CHMLIB reads the header at its version 3 length whatever the version.
  const std::string itsf = read(0, kItsfV3Bytes);
  if (itsf.size() < kItsfV3Bytes || itsf.compare(0, 4, "ITSF") != 0) return "it has no ITSF header";
  const uint64_t version = Le(itsf, 4, 4);
  if (version != 2 && version != 3) return "its ITSF header is of version " + std::to_string(version);
  const uint64_t directoryAt = Le(itsf, 0x48, 8), directoryBytes = Le(itsf, 0x50, 8);
  const uint64_t contentAt = version == 3 ? Le(itsf, 0x58, 8) : directoryAt + directoryBytes;
  if (directoryAt > fileSize || directoryBytes > fileSize - directoryAt || contentAt > fileSize)
    return "its directory or content lies beyond the end of the file";

  const std::string itsp = read(directoryAt, kItspBytes);
  if (itsp.size() < kItspBytes || itsp.compare(0, 4, "ITSP") != 0 || Le(itsp, 4, 4) != 1 ||
      Le(itsp, 8, 4) != kItspBytes || directoryBytes < kItspBytes)
    return "it has no directory header";
  const uint64_t chunkBytes = Le(itsp, 0x10, 4);
  if (chunkBytes < 64 || chunkBytes > 65536)
    return "its directory chunks are " + std::to_string(chunkBytes) + " bytes long";
  const int32_t root = int32_t(Le(itsp, 0x1C, 4)), head = int32_t(Le(itsp, 0x20, 4));
  const int32_t first = root <= -1 ? head : root;
  const uint64_t chunks = (directoryBytes - kItspBytes) / chunkBytes;
  if (first < 0 || uint64_t(first) >= chunks) return "its directory index names no chunk of the directory";
  if (directoryBytes > kMaxDirectoryBytes)
    return "its directory takes " + std::to_string(directoryBytes) + " bytes";
  const std::string directory = read(directoryAt + kItspBytes, size_t(chunks * chunkBytes));
  if (directory.size() != chunks * chunkBytes) return "its directory cannot be read";
  const TChmDirectory chunksRead(directory, chunkBytes);
  if (std::optional<std::string> fault = chunksRead.Fault(root, head)) return fault;
  // Control data stored uncompressed is read while opening, and half its window divided by.
  for (const TChmDirectory::TEntry& entry : chunksRead.Entries(kControlData)) {
    if (entry.Space != 0 || entry.Length > kControlDataMax) continue;
    const std::string data =
        entry.Start <= fileSize - contentAt ? read(contentAt + entry.Start, size_t(entry.Length)) : "";
    if (data.size() != entry.Length || !ControlDataTaken(data))
      return "its compression control data is damaged";
  }
  return std::nullopt;
}

std::optional<std::string> ChmCompressionFault(std::string_view controlData, std::string_view resetTable) {
  // Control data: its size in words, "LZXC", version, reset interval, window size, windows per
  // reset; version 2 counts the interval and the window in units of 0x8000 bytes.
  if (controlData.size() < 0x18 || controlData.substr(4, 4) != "LZXC" || resetTable.size() < 0x28)
    return std::nullopt;
  const uint64_t version = Le(controlData, 8, 4), unit = version == 2 ? 0x8000 : 1;
  const uint64_t resetInterval = Le(controlData, 12, 4) * unit, window = Le(controlData, 16, 4) * unit;
  const uint64_t windowsPerReset = Le(controlData, 20, 4);
  if (window < (1u << 15) || window > (1u << 21) || (window & (window - 1)) != 0)
    return "its compression window is " + std::to_string(window) + " bytes";
  if (resetInterval == 0 || resetInterval % (window / 2) != 0 || windowsPerReset == 0 ||
      resetInterval / (window / 2) * windowsPerReset > UINT32_MAX)
    return "its compression resets every " + std::to_string(resetInterval) + " bytes in " +
           std::to_string(windowsPerReset) + " windows";
  // Reset table: version, block count, unknown, table offset, uncompressed and compressed
  // length, block length (the last three of 8 bytes).
  const uint64_t blockBytes = Le(resetTable, 0x20, 8);
  if (blockBytes == 0 || blockBytes > window)
    return "its compressed blocks are " + std::to_string(blockBytes) + " bytes long";
  return std::nullopt;
}
