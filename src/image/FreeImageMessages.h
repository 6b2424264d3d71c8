#pragma once
#include <string>

// FreeImage reports its errors through one process-wide callback. This is its only home: the
// loader and the saver both go through it, so the text of a failed load or save reaches the
// message shown to the user. Only the window's thread decodes and encodes; the last text is kept
// per thread all the same.

// Initialises FreeImage and installs the callback once, then forgets the last message. Call it
// before each load or save whose failure is reported.
void PrepareFreeImage();

// FreeImage's last message since PrepareFreeImage; empty when it said nothing.
const std::string& LastFreeImageMessage();

// text, then ": " and FreeImage's last message when it gave one, then a full stop.
std::string WithFreeImageMessage(std::string text);

// FreeImage's own copyright sentence, as the library words it.
std::string FreeImageCopyrightMessage();
