#pragma once
#include <cstdint>
#include <string>

// One used-products entry: the product painted by one stroke.
struct THistoryRecord {
  uint16_t Category = 0;  // 0-based category index
  std::string Name;       // palette "Name"
  std::string Caption;    // the product's section name
  std::string Color;      // palette "Color" as written, normally "$00BBGGRR"
  std::string Link;       // palette "Link"
};
