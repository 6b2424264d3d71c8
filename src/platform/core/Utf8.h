#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 decoding shared by the INI files, the palette key and the language file, and the
// conversions from and to UTF-16. A sequence is well-formed when it is the shortest form of a
// code point up to U+10FFFF that is not a surrogate; anything else is ill-formed.

// Length in bytes (1 to 4) of the well-formed sequence starting at text[i], 0 when none starts
// there (also when it is cut off by the end of text). i must be less than text.size().
size_t Utf8SequenceLength(std::string_view text, size_t i);
bool IsValidUtf8(std::string_view text);
// The code point starting at text[i]; i moves past it. A byte that does not start a well-formed
// sequence gives U+FFFD and moves i by one byte.
char32_t NextCodePoint(std::string_view text, size_t& i);
// Appends cp, a code point up to U+10FFFF, as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// UTF-8 to UTF-16 code units. Characters above U+FFFF become surrogate pairs; a byte that does
// not start a well-formed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 code units to UTF-8; a surrogate that is not part of a pair becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);
