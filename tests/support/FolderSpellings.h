#pragma once
#include <cstddef>
#include <string>

// Makes count folders below parent (ending in '/') whose names spell the lower-case name in as
// many ways, letters upper-cased by the bits of 0, 1, 2 ...; false when one cannot be made.
// "abcdefghijklmn/foto.png" then asks a case-blind search to look into every one of them.
bool MakeFolderSpellings(const std::string& parent, const std::string& name, size_t count);
