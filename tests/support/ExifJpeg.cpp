#include "support/ExifJpeg.h"

std::string WithOrientation(const std::string& jpeg, uint16_t orientation) {
  const unsigned char tiff[26] = {'I',  'I',  42, 0, 8, 0, 0, 0,  // little-endian header, IFD at 8
                                  1,    0,                        // one entry
                                  0x12, 0x01, 3,  0, 1, 0, 0, 0, static_cast<unsigned char>(orientation),
                                  0,    0,    0,  0, 0, 0, 0};  // no next IFD
  const std::string payload =
      std::string("Exif\0\0", 6) + std::string(reinterpret_cast<const char*>(tiff), 26);
  const size_t len = payload.size() + 2;
  const std::string app1 = std::string("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + payload;
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}
