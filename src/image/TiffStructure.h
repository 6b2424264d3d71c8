#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pieces of a TIFF structure (the EXIF block's body, a TIFF file) that the metadata code reads
// and writes: numbers in the structure's byte order, directories and their entries.

// Bytes of one value of a TIFF field type; 0 for a type not in the TIFF and EXIF standards.
size_t TypeSize(uint32_t type);

// Reads and writes the numbers of a TIFF structure in its own byte order; offsets count from the
// TIFF header.
class TTiffBytes {
 public:
  TTiffBytes(std::string& bytes, size_t base, bool bigEndian) : FBytes(bytes), FBase(base), FBig(bigEndian) {}
  bool Has(uint64_t offset, uint64_t size) const {
    const uint64_t length = FBytes.size() - FBase;
    return offset <= length && size <= length - offset;
  }
  uint32_t Get(size_t offset, int size) const {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const uint32_t b = uint8_t(FBytes[FBase + offset + size_t(i)]);
      v |= FBig ? b << (8 * (size - 1 - i)) : b << (8 * i);
    }
    return v;
  }
  void Put(size_t offset, uint32_t v, int size) {
    for (int i = 0; i < size; ++i)
      FBytes[FBase + offset + size_t(i)] = char(FBig ? v >> (8 * (size - 1 - i)) : v >> (8 * i));
  }
  // size bytes at offset as they stand (in the structure's byte order).
  std::string_view Raw(size_t offset, size_t size) const {
    return std::string_view(FBytes).substr(FBase + offset, size);
  }
  // Where the next byte appended to the bytes lies, as an offset.
  uint32_t End() const { return uint32_t(FBytes.size() - FBase); }
  void Append(std::string_view bytes) { FBytes.append(bytes); }
  bool BigEndian() const { return FBig; }

 private:
  std::string& FBytes;
  size_t FBase;
  bool FBig;
};

// One directory entry: where it lies and its tag, type and count.
struct TEntry {
  size_t At;
  uint32_t Tag, Type, Count;
};

// Bytes [From, To) of the TIFF structure.
struct TRange {
  uint64_t From, To;
};

// The entries of the directory at offset, with the directory's own bytes and those of its values
// longer than four bytes added to ranges; none when the directory does not lie whole in the block.
std::vector<TEntry> ReadDirectory(const TTiffBytes& tiff, uint64_t offset, std::vector<TRange>& ranges);
