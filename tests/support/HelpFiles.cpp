/*
 * Locates the compressed stream of a CHM file through chmlib, then overwrites its middle half in a
 * copy held in memory; the file on disk stays as it is.
 */
#include "support/HelpFiles.h"

#include <chm_lib.h>

#include <cstdint>
#include <stdexcept>

#include "support/PictureFiles.h"

std::string HelpFileWithDamagedBody(const std::string& helpFile) {
  std::string bytes = FileBytes(helpFile);
  chmFile* chm = chm_open(helpFile.c_str());
  chmUnitInfo ui{};
  const bool found =
      chm && chm_resolve_object(chm, "::DataSpace/Storage/MSCompressed/Content", &ui) == CHM_RESOLVE_SUCCESS;
  if (chm) chm_close(chm);
  // Version 3 headers give the offset of the uncompressed section at 0x58.
  if (!found || bytes.size() < 0x60 || bytes[4] != 3) throw std::runtime_error("no compressed topics");
  uint64_t section = 0;
  // The offset is stored little-endian, so the highest byte is read first.
  for (int i = 7; i >= 0; --i) section = section << 8 | uint8_t(bytes[0x58 + i]);
  // The entry's start counts from the section. A stream of 400 bytes is overwritten from its byte
  // 100 up to, but not including, 300.
  const uint64_t begin = section + ui.start + ui.length / 4;
  const uint64_t end = section + ui.start + ui.length * 3 / 4;
  if (end > bytes.size()) throw std::runtime_error("compressed topics beyond the end of the file");
  bytes.replace(begin, end - begin, end - begin, 'Z');
  return bytes;
}
