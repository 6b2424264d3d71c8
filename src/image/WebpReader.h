#pragma once
#include <cstdint>
#include <string>

struct FIBITMAP;

// WebP pictures: FreeImage reads their header; their pixels and what FreeImage leaves out are read
// here, from the RIFF chunks and through libwebp.

// Most chunks looked at before the EXIF chunk (animations hold one per frame before it).
constexpr int kMaxWebpChunks = 4096;

// The EXIF chunk of the WebP file at fd (size bytes, read with pread) as an EXIF block: "Exif",
// two zero bytes, then the chunk's TIFF structure (a leading "Exif" and two zero bytes in the
// chunk, which some writers add, are not doubled). Empty when the file is no RIFF WebP file, holds
// no EXIF chunk among its first kMaxWebpChunks, a chunk runs past the file's end, the block would
// be longer than kMaxExifBytes, or the TIFF structure is not sound (ExifBlockIsSound).
std::string WebpExifBlock(int fd, uint64_t size);

// The first frame of the WebP file at fd (size bytes, of which the RIFF chunk's are read) as
// FreeImage's WebP loader gives it, the same pixels: 24 bits (B, G, R), or 32 (B, G, R, A) when it
// has alpha. Decoded in the calling thread (libwebp would start a thread for a lossy picture of 512
// pixels' width or more, which the decoder process may not). Null when it cannot be decoded or the
// memory cannot be had.
FIBITMAP* DecodeWebpPicture(int fd, uint64_t size);
