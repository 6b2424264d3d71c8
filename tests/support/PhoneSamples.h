#pragma once
#include <string>

#include "platform/core/Bitmap32.h"

class TSandbox;

// The pictures from phones kept in the image fuzz corpus (tests/fuzz/corpus/image/), made with
// tests/fuzz/make-phone-samples.sh (heif-enc, cwebp) from a 24 x 16 picture of four coloured quarters
// with a black first column, and from a 1200 x 900 one.

// The file's bytes of the corpus sample name (without the corpus's leading selector byte).
std::string PhoneSampleBytes(const std::string& name);
// Writes the sample name into box as file and returns its path.
std::string WritePhoneSample(const TSandbox& box, const std::string& name, const std::string& file);

// The HEIF file heif with a colour profile property (a colr box of type prof holding profile)
// added to its primary picture, the item data after it moved along (as heif-boxes.py adds irot).
std::string WithColourProfile(std::string heif, const std::string& profile);

// The four quarters' colours as the lossless samples store them, top left, top right, bottom left,
// bottom right (0xAARRGGBB). WebP keeps the source's colours; libheif's encoder moved one channel
// of each by one when it made the 4:4:4 picture it then coded without loss.
struct TSampleColours {
  TColor32 TopLeft, TopRight, BottomLeft, BottomRight;
};
constexpr TSampleColours kWebpSampleColours{0xFFE6281E, 0xFF1EC83C, 0xFF283CDC, 0xFFF0E628};
constexpr TSampleColours kHeifSampleColours{0xFFE7281E, 0xFF1DC83C, 0xFF283CDB, 0xFFEFE627};

// The 24 x 16 sample as stored: the quarters of colours, column 0 black.
TBitmap32 SampleQuarters(const TSampleColours& colours);
