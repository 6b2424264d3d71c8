#include "image/PictureKind.h"

#include <FreeImage.h>

#include <cstdint>
#include <cstring>

#include "image/HeifReader.h"

namespace {

bool StartsWith(std::string_view head, std::string_view signature, size_t at = 0) {
  return head.size() >= at + signature.size() && head.substr(at, signature.size()) == signature;
}

uint32_t Byte(std::string_view head, size_t at) { return static_cast<unsigned char>(head[at]); }
uint32_t Le16(std::string_view head, size_t at) { return Byte(head, at) | Byte(head, at + 1) << 8; }
uint32_t Le32(std::string_view head, size_t at) { return Le16(head, at) | Le16(head, at + 2) << 16; }

// "PCX": the ZSoft mark, versions 0 to 5, no or run-length encoding, 1 or 8 bits a plane.
bool IsPcx(std::string_view head, std::string_view) {
  return head.size() >= 4 && Byte(head, 0) == 0x0A && Byte(head, 1) <= 5 && Byte(head, 2) <= 1 &&
         (Byte(head, 3) == 1 || Byte(head, 3) == 8);
}

// A Targa of version 2 ends with its footer's mark; an older one has no mark, and its 18-byte
// header must describe a picture that can be read.
bool IsTarga(std::string_view head, std::string_view tail) {
  if (tail.size() >= 26 && tail.substr(tail.size() - 18) == std::string_view("TRUEVISION-XFILE.\0", 18))
    return true;
  if (head.size() < 18) return false;
  const uint32_t mapType = Byte(head, 1), imageType = Byte(head, 2);
  if (mapType > 1) return false;
  if (mapType == 1) {
    const uint32_t firstEntry = Le16(head, 3), mapLength = Le16(head, 5), entryBits = Byte(head, 7);
    if (firstEntry >= mapLength || entryBits == 0 || entryBits > 32) return false;
  }
  if (Le16(head, 12) == 0 || Le16(head, 14) == 0) return false;
  const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                         imageType == 10 || imageType == 11;
  const uint32_t depth = Byte(head, 16);
  return knownType && (depth == 8 || depth == 16 || depth == 24 || depth == 32);
}

// "DDS " followed by a surface description of 124 bytes whose pixel format takes 32.
bool IsDds(std::string_view head, std::string_view) {
  return StartsWith(head, "DDS ") && head.size() >= 80 && Le32(head, 4) == 124 && Le32(head, 76) == 32;
}

// The XPM comment in the first 256 bytes, ending before the last of them.
bool IsXpm(std::string_view head, std::string_view) {
  const std::string_view first = head.substr(0, 256);
  return first.size() > 9 && first.substr(0, first.size() - 1).find("/* XPM */") != std::string_view::npos;
}

// A Macintosh PICT of version 2: 512 bytes of application header, size and frame, then the
// version opcode 0x0011 0x02FF and the header opcode 0x0C00.
bool IsPict(std::string_view head, std::string_view) {
  return StartsWith(head, std::string_view("\x00\x11\x02\xFF\x0C\x00", 6), 522);
}

// An ISO file-type box whose major brand is one of the HEIF still pictures libheif decodes.
bool IsHeif(std::string_view head) {
  if (head.size() < 12 || !StartsWith(head, "ftyp", 4)) return false;
  const std::string_view brand = head.substr(8, 4);
  return brand == "heic" || brand == "heix" || brand == "avif";
}

struct TSignature {
  int Kind;
  bool (*Matches)(std::string_view head, std::string_view tail);
};

// In FreeImage's order of formats, so that a file that two signatures fit gets the same kind.
constexpr TSignature kSignatures[] = {
    {FIF_BMP,
     [](std::string_view h, std::string_view) { return StartsWith(h, "BM") || StartsWith(h, "BA"); }},
    // Reserved 0, type 1 (an icon), at least one picture.
    {FIF_ICO,
     [](std::string_view h, std::string_view) {
       return StartsWith(h, std::string_view("\0\0\1\0", 4)) && h.size() >= 5 &&
              (Byte(h, 4) != 0 || (h.size() >= 6 && Byte(h, 5) != 0));
     }},
    {FIF_JPEG, [](std::string_view h, std::string_view) { return StartsWith(h, "\xFF\xD8"); }},
    {FIF_JNG, [](std::string_view h, std::string_view) { return StartsWith(h, "\x8BJNG\r\n\x1A\n"); }},
    {FIF_KOALA,
     [](std::string_view h, std::string_view) { return StartsWith(h, std::string_view("\0\x60", 2)); }},
    {FIF_IFF,
     [](std::string_view h, std::string_view) {
       return StartsWith(h, "FORM") && (StartsWith(h, "ILBM", 8) || StartsWith(h, "PBM ", 8));
     }},
    {FIF_MNG, [](std::string_view h, std::string_view) { return StartsWith(h, "\x8AMNG\r\n\x1A\n"); }},
    // Every portable map is FIF_PBM: its decoder reads the kind from the "P1" .. "P6" itself.
    {FIF_PBM, [](std::string_view h,
                 std::string_view) { return h.size() >= 2 && h[0] == 'P' && h[1] >= '1' && h[1] <= '6'; }},
    {FIF_PCX, IsPcx},
    {FIF_PNG, [](std::string_view h, std::string_view) { return StartsWith(h, "\x89PNG\r\n\x1A\n"); }},
    {FIF_RAS, [](std::string_view h, std::string_view) { return StartsWith(h, "\x59\xA6\x6A\x95"); }},
    {FIF_TARGA, IsTarga},
    {FIF_TIFF,
     [](std::string_view h, std::string_view) {
       return StartsWith(h, std::string_view("II*\0", 4)) || StartsWith(h, std::string_view("MM\0*", 4)) ||
              StartsWith(h, std::string_view("II+\0", 4)) || StartsWith(h, std::string_view("MM\0+", 4));
     }},
    {FIF_PSD, [](std::string_view h, std::string_view) { return StartsWith(h, "8BPS"); }},
    {FIF_XBM, [](std::string_view h, std::string_view) { return StartsWith(h, "#define"); }},
    {FIF_XPM, IsXpm},
    {FIF_DDS, IsDds},
    {FIF_GIF,
     [](std::string_view h, std::string_view) { return StartsWith(h, "GIF87a") || StartsWith(h, "GIF89a"); }},
    {FIF_HDR, [](std::string_view h, std::string_view) { return StartsWith(h, "#?"); }},
    {FIF_SGI, [](std::string_view h, std::string_view) { return StartsWith(h, "\x01\xDA"); }},
    {FIF_EXR, [](std::string_view h, std::string_view) { return StartsWith(h, "\x76\x2F\x31\x01"); }},
    {FIF_J2K, [](std::string_view h, std::string_view) { return StartsWith(h, "\xFF\x4F"); }},
    {FIF_JP2,
     [](std::string_view h, std::string_view) {
       return StartsWith(h, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12));
     }},
    {FIF_PFM,
     [](std::string_view h, std::string_view) { return StartsWith(h, "PF") || StartsWith(h, "Pf"); }},
    {FIF_PICT, IsPict},
    {FIF_WEBP,
     [](std::string_view h, std::string_view) { return StartsWith(h, "RIFF") && StartsWith(h, "WEBP", 8); }},
    {FIF_JXR, [](std::string_view h, std::string_view) { return StartsWith(h, "II\xBC"); }},
};

}  // namespace

int PictureKindOf(std::string_view head, std::string_view tail) {
  if (IsHeif(head)) return kHeifImageFormat;
  for (const TSignature& signature : kSignatures)
    if (signature.Matches(head, tail)) return signature.Kind;
  return FIF_UNKNOWN;
}
