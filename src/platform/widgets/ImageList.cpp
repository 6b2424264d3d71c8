/*
 * Keeps images of one size and pixel format and checks indices in At, which both GetBitmap and
 * Draw go through.
 */
#include "platform/widgets/ImageList.h"

#include <QPainter>
#include <stdexcept>
#include <string>

TImageList::TImageList(int width, int height) : FWidth(width), FHeight(height) {}

int TImageList::Add(const QImage& image) {
  if (image.width() != FWidth || image.height() != FHeight)
    throw std::invalid_argument("image list: image is " + std::to_string(image.width()) + " x " +
                                std::to_string(image.height()) + ", the list holds " +
                                std::to_string(FWidth) + " x " + std::to_string(FHeight));
  FImages.push_back(image.convertToFormat(QImage::Format_ARGB32));
  return Count() - 1;
}

// The reference points into FImages, so a later Add may invalidate it.
const QImage& TImageList::At(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("image list: no image " + std::to_string(index) + " (count " +
                            std::to_string(Count()) + ")");
  return FImages[index];
}

// copy() gives the caller pixels of its own, not shared with the list.
QImage TImageList::GetBitmap(int index) const { return At(index).copy(); }

void TImageList::Draw(QPainter& painter, int x, int y, int index) const {
  painter.drawImage(x, y, At(index));
}
