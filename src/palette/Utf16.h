#pragma once
#include <string>

// UTF-8 to UTF-16 code units. Characters above U+FFFF become surrogate pairs; a byte that does
// not start a valid, shortest-form sequence (or an encoded surrogate) becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
