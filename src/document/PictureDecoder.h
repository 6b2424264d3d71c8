#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "document/ImageLoader.h"

// How a picture from outside (an opened photograph, a product picture) becomes pixels: a function
// of the file's path, whether it is reduced to the working size (LoadImageFile) or kept at its
// stored size (LoadImageFileAsStored with the largest side it may declare). By default these two run in this
// process; the program replaces it by the decoder process (TFormMain::UseDecoderProcess). Throws as they do.
using TPictureDecoder = std::function<TLoadedImage(const std::string& path, bool reduce, uint32_t maxSide)>;

// The one in use; assign to replace it, an empty function restores the default.
TPictureDecoder& PictureDecoder();

// Decodes through PictureDecoder(), or in this process when it is empty.
TLoadedImage DecodePicture(const std::string& path, bool reduce, uint32_t maxSide = UINT32_MAX);
