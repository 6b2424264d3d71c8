#pragma once
#include <FreeImage.h>

#include <memory>

struct TFreeImageUnload {
  void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};

// Owns a FreeImage bitmap and unloads it when it goes away; null when FreeImage delivered nothing.
using TFreeImageBitmap = std::unique_ptr<FIBITMAP, TFreeImageUnload>;
