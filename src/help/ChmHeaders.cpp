#include "help/ChmHeaders.h"

namespace {

uint64_t Le(std::string_view b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<unsigned char>(b[at + size_t(i)])) << (8 * i);
  return v;
}

constexpr size_t kItsfV3Bytes = 0x60, kItspBytes = 0x54;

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
