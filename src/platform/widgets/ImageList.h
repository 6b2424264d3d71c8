#pragma once
#include <QImage>
#include <vector>

class QPainter;

// A list of images of one size, addressed by index in the order they were added.
class TImageList {
 public:
  TImageList(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FImages.size()); }

  // Appends a copy of image (stored as ARGB32) and returns its index. Throws
  // std::invalid_argument when the image is not Width() x Height().
  int Add(const QImage& image);
  // A copy of image index. Throws std::out_of_range for an index outside 0..Count()-1.
  QImage GetBitmap(int index) const;
  // Paints image index with its top-left corner at (x, y) of the painter. Throws
  // std::out_of_range for an index outside 0..Count()-1.
  void Draw(QPainter& painter, int x, int y, int index) const;

 private:
  const QImage& At(int index) const;

  int FWidth;
  int FHeight;
  std::vector<QImage> FImages;
};
