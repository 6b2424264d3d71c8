#pragma once
#include <cstdint>
#include <string>

// v as eight upper-case hexadecimal digits (a TColor32 reads AARRGGBB), for test messages and
// for comparing colours so that a failure shows them readably.
std::string Hex(uint32_t v);
