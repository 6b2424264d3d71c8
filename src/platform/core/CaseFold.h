#pragma once
#include <string>
#include <string_view>

// Letter case as Windows file systems ignore it: each letter maps to one letter (simple case
// folding, no "ß" to "ss"), the same for every locale. Covered are the Latin, Greek, Cyrillic
// and Armenian alphabets and the full-width Latin letters; other code points stay as they are.

// The small form of an upper-case letter; any other code point unchanged.
char32_t FoldLetterCase(char32_t cp);
// UTF-8 text with every letter folded. Bytes that start no well-formed sequence are kept as
// they are, so two different broken names never fold to the same text.
std::string FoldCase(std::string_view text);
