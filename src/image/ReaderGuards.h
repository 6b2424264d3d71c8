#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Checks of file structures that FreeImage's readers take on trust, made on bytes the caller has
// read, before any reader sees the file. None of them calls FreeImage; formats are named by
// PictureKindOf's codes.

// ----- headers -----

// The file as the header checks read it.
struct TFileBytes {
  uint64_t Size = 0;      // in bytes
  std::string_view Head;  // its first bytes (the loader reads up to 4096)
  // Up to count bytes from offset: fewer where the file ends, none when it cannot be read.
  std::function<std::string(uint64_t offset, size_t count)> At;
};

// Why a reader must not see a file.
struct THeaderFault {
  enum TKind {
    EndsInHeader,       // the file ends within the header (or what the header counts)
    TooShortForPixels,  // the file is too short for the pixels its header declares
    ReaderHazard,       // the reader would misread the header: Reason tells why
  };
  TKind Kind = ReaderHazard;
  std::string Reason;              // for ReaderHazard, a clause such as "its rows of 3 bytes ..."
  uint64_t Width = 0, Height = 0;  // the declared size where the check read it, 0 x 0 otherwise
};

// The checks made before a reader reads the header of a file of this kind: a header the file
// does not hold whole (a Targa's header, ID and colour map; an icon's directory entry and the
// bitmap header of its first image; a WebP file shorter than its RIFF header counts), what
// FreeImage's readers (3.18) run past their buffers for (icon bitmaps of odd bit counts or larger
// than their directory entry, TIFFs without a samples-per-pixel tag, PCX planes shorter than a
// row), and a PNM header parsed here (ReadPnmHeader, PnmMinimumFileBytes, PnmHeaderHazard).
std::optional<THeaderFault> HeaderFaultBeforeReading(int kind, const TFileBytes& file);

// The checks made once the reader has read the header's size (w x h pixels of bpp bits, bpp as
// FreeImage reads it): a file shorter than the fewest bytes such a picture takes (the bytes before
// the pixel data that the header declares, plus the pixels at their most compact; no bound for
// compressed data: JPEG, PNG, TIFF, PNG inside an icon, run-length BMP), and a run-length Targa
// whose data holds fewer bytes per row than one pixel takes (FreeImage's decoder reads through a
// buffer of that many bytes).
std::optional<THeaderFault> HeaderFaultOfDeclaredSize(int kind, const TFileBytes& file, uint32_t w,
                                                      uint32_t h, unsigned bpp);

// ----- JPEG -----

// Most scans a JPEG may have: each scan of a progressive file makes the decoder pass over the whole
// picture again, so thousands of them in a small file take minutes.
constexpr size_t kMaxJpegScans = 500;
// Most work a JPEG may ask of the decoder, as its declared pixels times its scans: a scan costs a
// pass over every block of the components it holds however few bytes it has (the costliest, a
// refinement of the luminance, takes about 4 ns per pixel here). 2^30 passes a 100-megapixel
// picture of the 10 scans libjpeg writes for a progressive colour picture, a 24-megapixel one of
// 44, and takes at most about 5 s.
constexpr uint64_t kMaxJpegScanPixels = uint64_t(1) << 30;

// A stretch of a file: its first byte and its length in bytes.
struct TByteRange {
  size_t At = 0, Bytes = 0;
  bool operator==(const TByteRange&) const = default;
};

struct TJpegFacts {
  // Start-of-scan markers from the start of the file to its end marker (or its end).
  size_t Scans = 0;
  // The size the first frame header declares; 0 x 0 without one.
  uint32_t Width = 0, Height = 0;
  // The APP1 segments (marker, length and data), between scans too, whose EXIF block is not sound
  // (ExifBlockIsSound): the decoder must not see them.
  std::vector<TByteRange> DamagedExif;
};

// True when the decoder's work on a JPEG of these facts is bounded: at most kMaxJpegScans scans,
// and its declared pixels times its scans at most kMaxJpegScanPixels.
bool JpegWorkIsBounded(const TJpegFacts& facts);

// Walks the markers of the JPEG file jpeg (starting with SOI). A file that ends early or holds
// bytes where a marker belongs is walked as far as it goes; what the decoder makes of it is its
// own affair.
TJpegFacts ReadJpegFacts(std::string_view jpeg);

// A JPEG of these facts that the decoder must not take: more than kMaxJpegScans scans, or work not
// bounded (JpegWorkIsBounded, with the declared size).
std::optional<THeaderFault> JpegFault(const TJpegFacts& facts);

// jpeg without the given segments (in file order, not overlapping).
std::string WithoutSegments(std::string_view jpeg, const std::vector<TByteRange>& segments);

// ----- EXIF -----

// Most directories an EXIF block may lead to (camera files have five or six).
constexpr size_t kMaxExifDirectories = 16;

// True when tiff, the TIFF structure of an EXIF block (what follows "Exif" and two zero bytes),
// can be read without leaving it: a byte order mark, 42 and the offset of IFD0; every directory
// reached from IFD0 (the chain of next directories, and the EXIF, GPS and interoperability
// directories named in any of them) lies whole inside the block with its count, its entries and
// its next-directory offset, starts after the header and is reached once only (no loops), at most
// kMaxExifDirectories of them; every entry has a known value type and a value that lies inside the
// block (values of up to four bytes sit in the entry itself); a thumbnail named by a directory
// (JPEG interchange format offset and length) lies inside the block and is itself a JPEG whose
// work is bounded (JpegWorkIsBounded) and whose EXIF blocks are sound; a thumbnail inside a
// thumbnail carries none.
bool ExifBlockIsSound(std::string_view tiff);

// ----- metadata -----

// Largest EXIF block a picture keeps ("Exif", two zero bytes and the TIFF structure): what a JPEG's
// APP1 segment holds (65535 bytes less its length field), so that every block kept can be saved.
constexpr size_t kMaxExifBytes = 65533;
// Largest colour profile a picture keeps. A JPEG holds up to 255 chunks of 65519 bytes, less than this.
constexpr size_t kMaxIccProfileBytes = size_t(16) << 20;

// ----- icons -----

// Why the bitmap header of an icon's image cannot be read against its directory entry: the
// bitmap's width (bytes 4-7, signed) must be 1 to the entry's width, its height (bytes 8-11,
// signed; both masks, so twice the picture's) 1 to twice the entry's height; an entry's 0 stands
// for 256. entryWidth and entryHeight are the entry's first two bytes. Nothing when it can.
std::optional<std::string> IconSizeHazard(uint8_t entryWidth, uint8_t entryHeight, int32_t bitmapWidth,
                                          int32_t bitmapHeight);

// ----- PBM, PGM, PPM -----

struct TPnmHeader {
  char Kind = 0;  // '1' to '6', the digit of the magic number
  uint64_t Width = 0, Height = 0;
  uint64_t MaxValue = 1;  // 1 for bitmaps, which state none
  uint64_t DataAt = 0;    // the first byte after the header's last number and its one white space
};

// The header of a PNM file (magic, width, height and, but for bitmaps, the largest value; white
// space and comments from '#' to the line end between them). Numbers above 2^40 are read as 2^40.
// Nothing when head holds no whole header of that kind.
std::optional<TPnmHeader> ReadPnmHeader(std::string_view head);

// The fewest bytes a PNM file with this header takes: the header, then one character per sample
// for ASCII data, packed bits or bytes (two for a largest value above 255) for raw data. Sizes
// are capped, so the sum never overflows.
uint64_t PnmMinimumFileBytes(const TPnmHeader& header);

// Why the decoder cannot take this header: a width or height of 0 or above 2^31 - 1 (it counts
// in int), or a largest value of 0 or above 65535. Nothing when it can.
std::optional<std::string> PnmHeaderHazard(const TPnmHeader& header);
