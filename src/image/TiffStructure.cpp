/*
 * Gives the size of TIFF field types and lists the entries of one directory, using those sizes to
 * note which stretches of the structure the directory occupies.
 */
#include "image/TiffStructure.h"

size_t TypeSize(uint32_t type) {
  switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
      return 8;
    default:
      return 0;
  }
}

std::vector<TEntry> ReadDirectory(const TTiffBytes& tiff, uint64_t offset, std::vector<TRange>& ranges) {
  std::vector<TEntry> entries;
  if (offset < 8 || !tiff.Has(offset, 2)) return entries;
  // count has 16 bits, so bytes is at most 2 + 12 * 65535 + 4 = 786426.
  const size_t count = tiff.Get(offset, 2), bytes = 2 + 12 * count + 4;
  if (!tiff.Has(offset, bytes)) return entries;
  ranges.push_back({offset, offset + bytes});
  for (size_t i = 0; i < count; ++i) {
    const size_t at = offset + 2 + 12 * i;
    const TEntry e{at, tiff.Get(at, 2), tiff.Get(at + 2, 2), tiff.Get(at + 4, 4)};
    const uint64_t valueBytes = uint64_t(TypeSize(e.Type)) * e.Count;
    const uint64_t valueAt = tiff.Get(at + 8, 4);
    // An entry whose value leaves the structure is still returned, only without a range, so
    // callers must check the value themselves.
    if (valueBytes > 4 && tiff.Has(valueAt, valueBytes)) ranges.push_back({valueAt, valueAt + valueBytes});
    entries.push_back(e);
  }
  return entries;
}
