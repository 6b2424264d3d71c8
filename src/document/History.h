#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Bitmap32.h"

// The edit history on disk: state n of the picture (the picture after n strokes) is the file
// Folder() + "KOSMtmpBMP" + n + ".bmp", a 32-bit BMP with a 54-byte header, rows top to bottom,
// blue, green, red and alpha per pixel (54 + width * height * 4 bytes). Only the window's thread
// uses it. The bodies arrive with the undo/redo work; nothing calls these yet.
class THistory {
 public:
  // folder: the private temporary folder, with a trailing '/'.
  explicit THistory(std::string folder);

  const std::string& Folder() const { return FFolder; }
  // Folder() + "KOSMtmpBMP" + n in decimal without leading zeros + ".bmp".
  std::string FileName(uint16_t n) const;

  // Writes picture's size and pixels (not its blend settings) as state n, replacing an older
  // file of that number, without following a link there; returns the file's name. Throws
  // std::runtime_error with the reason when the file cannot be written completely.
  std::string WriteState(uint16_t n, const TBitmap32& picture) const;
  // Replaces picture's size and pixels with state n (alpha as written); its blend settings stay.
  // Throws std::runtime_error when the file is missing, damaged or shorter than its header says;
  // picture is then unchanged.
  void ReadState(uint16_t n, TBitmap32& picture) const;
  // Deletes every file in Folder() whose name begins with "KOSMtmpBMP", whatever follows (the
  // used-products page too); folders are kept and a failed delete is passed over.
  void Clear() const;

 private:
  std::string FFolder;
};
