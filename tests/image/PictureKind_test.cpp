#include "image/PictureKind.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/PictureParameter.h"
#include "image/HeifReader.h"
#include "image/ImageLoader.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"

namespace {

std::string Tail(const std::string& bytes) {
  return bytes.substr(bytes.size() - std::min(bytes.size(), kPictureTailBytes));
}

// What libheif's and FreeImage's own content checks say of bytes (every reader's, LibRaw's too).
int LibraryKind(std::string bytes) {
  if (IsHeifContent(bytes)) return kHeifImageFormat;
  FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
  const int kind = FreeImage_GetFileTypeFromMemory(memory, 0);
  FreeImage_CloseMemory(memory);
  return kind;
}

// Every picture of the image corpus, and a small picture saved in every format FreeImage writes.
std::vector<std::pair<std::string, std::string>> SamplePictures() {
  std::vector<std::pair<std::string, std::string>> samples;
  for (const auto& entry : std::filesystem::directory_iterator(DataDir() + "../tests/fuzz/corpus/image/"))
    if (entry.is_regular_file())
      samples.emplace_back(entry.path().filename().string(), FileBytes(entry.path().string()).substr(1));
  FIBITMAP* picture = FreeImage_Allocate(8, 8, 24);
  for (int fif = 0; fif < FreeImage_GetFIFCount(); ++fif) {
    // FreeImage's PSD writer leaks a buffer; PSD's mark is checked by the refusal table's PsdNamedTif.
    if (fif == FIF_PSD || !FreeImage_FIFSupportsWriting(FREE_IMAGE_FORMAT(fif)) ||
        !FreeImage_FIFSupportsExportBPP(FREE_IMAGE_FORMAT(fif), 24))
      continue;
    FIMEMORY* memory = FreeImage_OpenMemory();
    if (FreeImage_SaveToMemory(FREE_IMAGE_FORMAT(fif), picture, memory, 0)) {
      BYTE* data = nullptr;
      DWORD size = 0;
      FreeImage_AcquireMemory(memory, &data, &size);
      samples.emplace_back(FreeImage_GetFormatFromFIF(FREE_IMAGE_FORMAT(fif)),
                           std::string(reinterpret_cast<char*>(data), size));
    }
    FreeImage_CloseMemory(memory);
  }
  FreeImage_Unload(picture);
  return samples;
}

// The signature table gives the kind FreeImage's readers would claim, for the pictures as they are
// and with each of their first 24 bytes changed, so that the table is neither looser nor stricter.
TEST(PictureKind, TellsEveryPictureAsFreeImageWould) {
  for (const auto& [name, bytes] : SamplePictures()) {
    SCOPED_TRACE(name);
    for (size_t at = 0; at <= std::min<size_t>(24, bytes.size()); ++at) {
      std::string changed = bytes.substr(0, 4096);
      if (at < changed.size()) changed[at] = char(changed[at] ^ 0x5A);
      const int expected = LibraryKind(changed);
      if (expected == FIF_RAW) continue;  // a raw parser's guess: no signature tells it
      EXPECT_EQ(expected, PictureKindOf(changed.substr(0, 4096), Tail(changed)))
          << "byte " << at << " changed";
    }
  }
}

// LibRaw takes a QuickTime file-type box for a camera's movie and follows its boxes by recursion
// without end: 1.6 MB of nested boxes overflowed the stack of whichever program asked FreeImage
// what the file is. Nothing reads it now but the signature table.
TEST(PictureKind, NestedBoxesNamedJpegReachNoRawParser) {
  TSandbox box;
  constexpr uint32_t kDepth = 200000;
  std::string bytes(
      "\0\0\0\x10"
      "ftypqt   \0\0\0",
      16);
  for (uint32_t i = 0; i < kDepth; ++i) {
    const uint32_t size = 8 * (kDepth - i);
    bytes += {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    bytes += "moov";
  }
  const std::string path = box.Write("portrait.jpg", bytes);
  EXPECT_EQ(FIF_UNKNOWN, DetectImageFormat(path));
  EXPECT_EQ(std::nullopt, PictureParameter({path}));
  try {
    LoadImageFile(path);
    ADD_FAILURE() << "opened";
  } catch (const EImageLoad& e) {
    EXPECT_EQ(TImageLoadError::UnknownFormat, e.Kind());
  }
}

TEST(PictureKind, HeifBrandsOnly) {
  const auto kind = [](const std::string& head) { return PictureKindOf(head, head); };
  EXPECT_EQ(kHeifImageFormat, kind(std::string("\0\0\0\x18"
                                               "ftypheic\0\0\0\0mif1heic",
                                               24)));
  EXPECT_EQ(kHeifImageFormat, kind(std::string("\0\0\0\x18"
                                               "ftypavif\0\0\0\0mif1avif",
                                               24)));
  EXPECT_EQ(FIF_UNKNOWN, kind(std::string("\0\0\0\x18"
                                          "ftypmp42\0\0\0\0isommp42",
                                          24)));
  EXPECT_EQ(FIF_UNKNOWN, kind(std::string("\0\0\0\x10"
                                          "ftypqt   \0\0\0",
                                          16)));
}

}  // namespace
