/*
 * Reads phone pictures from the corpus and edits HEIF files in memory. WithColourProfile finds the
 * boxes it needs, inserts a colr property and its association with the primary item, then corrects
 * the sizes of the enclosing boxes and has ShiftItemLocations move the item offsets. The order
 * matters: positions are taken before the inserts, and those used afterwards allow for the bytes
 * added. SampleQuarters paints the picture to compare the decoded samples with.
 */
#include "support/PhoneSamples.h"

#include <stdexcept>

#include "support/PictureFiles.h"
#include "support/Sandbox.h"

std::string PhoneSampleBytes(const std::string& name) {
  const std::string bytes = FileBytes(DataDir() + "../tests/fuzz/corpus/image/" + name);
  // FileBytes returns an empty string for a file it cannot open, so this also catches a missing
  // sample.
  if (bytes.empty()) throw std::runtime_error("no corpus sample " + name);
  return bytes.substr(1);
}

std::string WritePhoneSample(const TSandbox& box, const std::string& name, const std::string& file) {
  return box.Write(file, PhoneSampleBytes(name));
}

namespace {

uint64_t BigEndian(const std::string& b, size_t at, int bytes) {
  uint64_t v = 0;
  // at() throws std::out_of_range when the field runs past the end. The bytes 00 00 01 02 give
  // 258.
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b.at(at + size_t(i)));
  return v;
}

void PutBigEndian(std::string& b, size_t at, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b.at(at + size_t(i)) = char(v & 0xFF);
}

struct TBox {
  size_t At, Size;
};

// The first box of kind among the boxes from start to end.
TBox FindBox(const std::string& b, size_t start, size_t end, const char* kind) {
  for (size_t at = start; at + 8 <= end;) {
    // A box starts with a four-byte size, which includes these eight header bytes, and a
    // four-letter kind.
    const size_t size = size_t(BigEndian(b, at, 4));
    if (b.compare(at + 4, 4, kind) == 0) return {at, size};
    // A smaller size cannot lead to the next box; a size of 0 would keep the loop in place
    // forever.
    if (size < 8) break;
    at += size;
  }
  throw std::runtime_error(std::string("no ") + kind + " box");
}

// Moves the file offsets of iloc (construction method 0) by grown bytes.
void ShiftItemLocations(std::string& b, const TBox& meta, uint64_t grown) {
  // meta is a full box: 8 header bytes and 4 of version and flags come before its children.
  const TBox iloc = FindBox(b, meta.At + 12, meta.At + meta.Size, "iloc");
  const int version = static_cast<unsigned char>(b[iloc.At + 8]);
  size_t at = iloc.At + 12;
  // Two field widths share a byte: 0x44 means offsets of four bytes and lengths of four bytes.
  const int offsetSize = static_cast<unsigned char>(b[at]) >> 4, lengthSize = b[at] & 15;
  const int baseSize = static_cast<unsigned char>(b[at + 1]) >> 4;
  // Versions 1 and 2 use the low four bits for the width of an extent index; otherwise the extents
  // have none.
  const int indexSize = version == 1 || version == 2 ? b[at + 1] & 15 : 0;
  at += 2;
  const int countBytes = version < 2 ? 2 : 4;
  const uint64_t items = BigEndian(b, at, countBytes);
  at += size_t(countBytes);
  for (uint64_t i = 0; i < items; ++i) {
    at += size_t(countBytes);  // item id
    uint64_t method = 0;
    if (version == 1 || version == 2) {
      method = BigEndian(b, at, 2) & 15;
      at += 2;
    }
    at += 2;  // data reference index
    const size_t baseAt = at;
    at += size_t(baseSize);
    const uint64_t extents = BigEndian(b, at, 2);
    at += 2;
    for (uint64_t e = 0; e < extents; ++e) {
      at += size_t(indexSize);
      // Extent offsets are relative to the base offset. With a base field just the base moves,
      // below; moving both would shift the data twice.
      if (method == 0 && baseSize == 0 && offsetSize != 0)
        PutBigEndian(b, at, BigEndian(b, at, offsetSize) + grown, offsetSize);
      at += size_t(offsetSize + lengthSize);
    }
    if (method == 0 && baseSize != 0)
      PutBigEndian(b, baseAt, BigEndian(b, baseAt, baseSize) + grown, baseSize);
  }
}

}  // namespace

std::string WithColourProfile(std::string b, const std::string& profile) {
  std::string colr(8, '\0');
  // 12 is the size field, the kind and the "prof" type, four bytes each.
  PutBigEndian(colr, 0, 12 + profile.size(), 4);
  colr.replace(4, 4, "colr");
  colr += "prof" + profile;

  const TBox meta = FindBox(b, 0, b.size(), "meta");
  const size_t body = meta.At + 12;  // a full box
  const TBox pitm = FindBox(b, body, meta.At + meta.Size, "pitm");
  const uint64_t primary = BigEndian(b, pitm.At + 12, 2);
  const TBox iprp = FindBox(b, body, meta.At + meta.Size, "iprp");
  const TBox ipco = FindBox(b, iprp.At + 8, iprp.At + iprp.Size, "ipco");
  // Associations number the properties from 1 in the order of ipco, so the appended colr gets the
  // count plus one.
  uint64_t properties = 0;
  for (size_t at = ipco.At + 8; at + 8 <= ipco.At + ipco.Size; at += size_t(BigEndian(b, at, 4)))
    ++properties;
  const TBox ipma = FindBox(b, iprp.At + 8, iprp.At + iprp.Size, "ipma");
  const int version = static_cast<unsigned char>(b[ipma.At + 8]);
  // Bit 0 of the flags makes each association two bytes wide instead of one.
  const int width = (BigEndian(b, ipma.At + 9, 3) & 1) != 0 ? 2 : 1;
  const int idBytes = version < 1 ? 2 : 4;
  const uint64_t entries = BigEndian(b, ipma.At + 12, 4);
  size_t at = ipma.At + 16, insertAt = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t item = BigEndian(b, at, idBytes);
    at += size_t(idBytes);
    const unsigned count = static_cast<unsigned char>(b[at]);
    if (item == primary) {
      b[at] = char(count + 1);
      // The new association goes behind the item's existing ones: with count 2 and width 1, three
      // bytes after the count byte.
      insertAt = at + 1 + count * size_t(width);
    }
    at += 1 + count * size_t(width);
  }
  // 0 can stand for "not found", as a real position lies behind the ipma header.
  if (insertAt == 0) throw std::runtime_error("no properties of the primary picture");
  // Not essential; ipma lies after ipco, so it is grown first.
  std::string association(size_t(width), '\0');
  PutBigEndian(association, 0, properties + 1, width);
  b.insert(insertAt, association);
  b.insert(ipco.At + ipco.Size, colr);
  const uint64_t grown = association.size() + colr.size();
  // ipma itself has moved by the colr box inserted before it. The starts of ipco, iprp and meta
  // lie before both inserts, so their positions still hold.
  PutBigEndian(b, ipma.At + colr.size(), ipma.Size + association.size(), 4);
  PutBigEndian(b, ipco.At, ipco.Size + colr.size(), 4);
  PutBigEndian(b, iprp.At, iprp.Size + grown, 4);
  PutBigEndian(b, meta.At, meta.Size + grown, 4);
  // The search for iloc needs the grown size of meta, or it would stop short of the new end.
  ShiftItemLocations(b, TBox{meta.At, size_t(meta.Size + grown)}, grown);
  return b;
}

TBitmap32 SampleQuarters(const TSampleColours& colours) {
  TBitmap32 bitmap;
  bitmap.SetSize(24, 16);
  // The black column is tested first and covers both left quarters, whose own colours fill x = 1
  // to 11.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      bitmap.ScanLine(y)[x] = x == 0  ? 0xFF000000u
                              : y < 8 ? (x < 12 ? colours.TopLeft : colours.TopRight)
                                      : (x < 12 ? colours.BottomLeft : colours.BottomRight);
  return bitmap;
}
