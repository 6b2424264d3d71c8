/*
 * Formats through a nine-byte buffer: eight digits and the terminating zero.
 */
#include "support/Hex.h"

#include <cstdio>

std::string Hex(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", unsigned(v));
  return text;
}
