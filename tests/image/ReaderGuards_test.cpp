#include "image/ReaderGuards.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return s;
}

// Big-endian: IFD0 at 8 with one entry, the EXIF pointer to `exifAt`; the EXIF directory at 26
// holds a text of 6 bytes stored at 44.
std::string BigEndianExif(int exifAt) {
  return Bytes({'M', 'M', 0,    42,   0,   0,   0,   8,                             // header
                0,   1,   0x87, 0x69, 0,   4,   0,   0,   0,   1, 0, 0, 0, exifAt,  // IFD0: EXIF pointer
                0,   0,   0,    0,                                                  // no next directory
                0,   1,   0x90, 0x03, 0,   2,   0,   0,   0,   6, 0, 0, 0, 44,      // EXIF: date text at 44
                0,   0,   0,    0,    'A', 'B', 'C', 'D', 'E', 0});
}

}  // namespace

TEST(ExifBlockIsSound, ReadsBigEndianBlocks) {
  EXPECT_TRUE(ExifBlockIsSound(BigEndianExif(26)));
  EXPECT_FALSE(ExifBlockIsSound(BigEndianExif(8)));                      // loops back to IFD0
  EXPECT_FALSE(ExifBlockIsSound(BigEndianExif(26).substr(0, 48)));       // text cut off
  EXPECT_FALSE(ExifBlockIsSound(std::string("MM\0\x2B\0\0\0\x08", 8)));  // not 42
}

// A directory's next-directory offset lies inside the block too, even where the bytes after the
// block would read as "no next directory".
TEST(ExifBlockIsSound, DirectoryNeedsRoomForItsNextOffset) {
  const std::string tiff = Bytes({'I', 'I', 42,   0,    8, 0, 0, 0,                      // header
                                  1,   0,   0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0});  // orientation 1
  const std::string withNext = tiff + std::string(4, '\0');
  EXPECT_TRUE(ExifBlockIsSound(withNext));
  EXPECT_FALSE(ExifBlockIsSound(std::string_view(withNext).substr(0, tiff.size())));
}

// The work a JPEG asks for is its declared pixels times its scans, besides the count of scans.
TEST(JpegWorkIsBounded, PixelsTimesScans) {
  const struct {
    uint32_t Width, Height;
    size_t Scans;
    bool Bounded;
  } cases[] = {{10000, 10000, 10, true}, {10000, 10000, 11, false}, {6000, 4000, 44, true},
               {6000, 4000, 45, false},  {64, 48, 500, true},       {64, 48, 501, false}};
  for (const auto& c : cases) {
    TJpegFacts facts;
    facts.Width = c.Width, facts.Height = c.Height, facts.Scans = c.Scans;
    EXPECT_EQ(c.Bounded, JpegWorkIsBounded(facts)) << c.Width << " x " << c.Height << ", " << c.Scans;
  }
}

TEST(ReadJpegFacts, CountsScansPastRestartsStuffingAndFillBytes) {
  const std::string sos = Bytes({0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
  const std::string data = Bytes({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD7, 0x78});
  const std::string jpeg = Bytes({0xFF, 0xD8}) + sos + data + Bytes({0xFF, 0xFF}) + sos + data + sos +
                           Bytes({0xFF, 0xD9}) + sos;  // nothing counts after the end marker
  EXPECT_EQ(3u, ReadJpegFacts(jpeg).Scans);
  EXPECT_EQ(0u, ReadJpegFacts("not a jpeg").Scans);
}

TEST(ReadJpegFacts, DamagedExifSegmentsAreCutOut) {
  const std::string app1 = Bytes({0xFF, 0xE1, 0, 16}) + std::string("Exif\0\0II*\0\x08\0\0\0", 14);
  const std::string jpeg = Bytes({0xFF, 0xD8}) + app1 + Bytes({0xFF, 0xD9});
  const TJpegFacts facts = ReadJpegFacts(jpeg);
  ASSERT_EQ(1u, facts.DamagedExif.size());
  EXPECT_EQ((TByteRange{2, 18}), facts.DamagedExif[0]);
  EXPECT_EQ(Bytes({0xFF, 0xD8, 0xFF, 0xD9}), WithoutSegments(jpeg, facts.DamagedExif));
}

TEST(ReadPnmHeader, CommentsAndWhiteSpaceBetweenNumbers) {
  const auto header = ReadPnmHeader("P5 # made by hand\n 640\t480 #\r65535\nxx");
  ASSERT_TRUE(header);
  EXPECT_EQ('5', header->Kind);
  EXPECT_EQ(640u, header->Width);
  EXPECT_EQ(480u, header->Height);
  EXPECT_EQ(65535u, header->MaxValue);
  EXPECT_EQ(35u, header->DataAt);
  EXPECT_EQ(35u + 640 * 480 * 2, PnmMinimumFileBytes(*header));
  EXPECT_FALSE(ReadPnmHeader("P4 16"));       // no height
  EXPECT_FALSE(ReadPnmHeader("P6 1 1 255"));  // the header may go on
  EXPECT_EQ(std::nullopt, PnmHeaderHazard(*ReadPnmHeader("P4 2147483647 1\n")));
  EXPECT_NE(std::nullopt, PnmHeaderHazard(*ReadPnmHeader("P4 2147483648 1\n")));
}
