/*
 * Keeps FreeImage's latest error text in a string per thread: the callback overwrites it,
 * PrepareFreeImage empties it and WithFreeImageMessage appends it to a message.
 */
#include "image/FreeImageMessages.h"

#include <FreeImage.h>

#include <mutex>

namespace {

thread_local std::string LastMessage;

void CaptureMessage(FREE_IMAGE_FORMAT, const char* message) { LastMessage = message ? message : ""; }

}  // namespace

void PrepareFreeImage() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A no-op when the shared library has already initialised itself.
    FreeImage_Initialise();
    FreeImage_SetOutputMessage(CaptureMessage);
  });
  // Outside call_once, so every call drops the text of an earlier failure.
  LastMessage.clear();
}

const std::string& LastFreeImageMessage() { return LastMessage; }

std::string WithFreeImageMessage(std::string text) {
  if (!LastMessage.empty()) text += ": " + LastMessage;
  return text + ".";
}

std::string FreeImageCopyrightMessage() { return FreeImage_GetCopyrightMessage(); }
