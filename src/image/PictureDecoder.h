#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/ImageLoader.h"
#include "image/PictureRows.h"

// How a picture from outside (an opened photograph, a product picture) becomes pixels: a function
// of the file's path, whether it is reduced to the working size (LoadImageFile) or kept at its
// stored size (LoadImageFileAsStored with the largest side it may declare). By default these two run in this
// process; the program replaces it by the decoder process (TFormMain::UseDecoderProcess). Throws as they do.
using TPictureDecoder = std::function<TLoadedImage(const std::string& path, bool reduce, uint32_t maxSide)>;

// The one in use; assign to replace it, an empty function restores the default.
TPictureDecoder& PictureDecoder();

// Decodes through PictureDecoder(), or in this process when it is empty.
TLoadedImage DecodePicture(const std::string& path, bool reduce, uint32_t maxSide = UINT32_MAX);

// How the photograph is read again at its stored size for saving at full detail: a function of
// the file's path and of a descriptor of it already open for reading (or -1: path is opened),
// giving the picture row by row (TPictureRows), which throws as LoadImageFileAsStored does. The
// descriptor is read with pread and stays the caller's; path then names the file in messages and
// tells the format by its extension where the content does not. By default in this process
// (TInProcessRows); the program replaces it by the decoder process (TDecoderRows) together with
// PictureDecoder.
using TPictureRowsDecoder = std::function<std::unique_ptr<TPictureRows>(const std::string& path, int fd)>;

// The one in use; assign to replace it, an empty function restores the default.
TPictureRowsDecoder& PictureRowsDecoder();

// The rows of path (or of fd, see TPictureRowsDecoder) through PictureRowsDecoder(), or in this
// process when it is empty.
std::unique_ptr<TPictureRows> DecodePictureRows(const std::string& path, int fd = -1);
