#pragma once
#include <cstddef>
#include <string_view>

// The end of a file that PictureKindOf reads: a Targa's footer.
constexpr size_t kPictureTailBytes = 26;

// The kind of a picture file told from its leading bytes alone, by Kosmara's own table of
// signatures: no image library sees the bytes, so that a hostile file cannot reach a parser in
// the program itself. head is the file's start (the loader reads up to its first 4096 bytes);
// a signature that needs more bytes than head holds does not match.
//
// Returns a FreeImage format code (FIF_BMP, FIF_JPEG, ...) for the formats FreeImage tells by
// content, the same code FreeImage would give for every file in the formats Kosmara opens;
// kHeifImageFormat for a HEIF or AVIF still picture (file-type box of brand heic, heix or avif);
// FIF_UNKNOWN (-1) otherwise. Camera raw files other than TIFF-based ones, which only a raw
// parser tells apart, are FIF_UNKNOWN.
int PictureKindOf(std::string_view head, std::string_view tail);
