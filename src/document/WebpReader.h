#pragma once
#include <cstdint>
#include <string>

// WebP pictures decode through FreeImage; what it leaves out is read here from the RIFF chunks.

// Most chunks looked at before the EXIF chunk (animations hold one per frame before it).
constexpr int kMaxWebpChunks = 4096;

// The EXIF chunk of the WebP file at fd (size bytes, read with pread) as an EXIF block: "Exif",
// two zero bytes, then the chunk's TIFF structure (a leading "Exif" and two zero bytes in the
// chunk, which some writers add, are not doubled). Empty when the file is no RIFF WebP file, holds
// no EXIF chunk among its first kMaxWebpChunks, a chunk runs past the file's end, or the TIFF
// structure is not sound (ExifBlockIsSound).
std::string WebpExifBlock(int fd, uint64_t size);
