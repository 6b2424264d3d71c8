#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The mode of an exchange component: a set over miSend (bit 0) and miReceive (bit 1) in one
// byte. A component always holds exactly one member; mode tests compare the whole value.
enum ModeInterfaceBA : uint8_t {
  miSend = 1u << 0,
  miReceive = 1u << 1,
};
static_assert(sizeof(ModeInterfaceBA) == 1);

// One image of an exchange. Texts are as the host supplied them (paths may use "\" or "/").
struct structImage {
  std::string FileName;
  std::string Date;
  std::string Time;
  int32_t Pp100MM = 0;                       // image scale, pixels per 100 mm
  int32_t ExclusionCircleRadiusInPixel = 0;  // image pixels
  int32_t ExclusionCircleX0InPixel = 0;      // image pixels
  int32_t ExclusionCircleY0InPixel = 0;      // image pixels
  std::string ResultFileDB;
};

// The person shown on the image of the same index.
struct structSubject {
  std::string Name;  // family name
  std::string FirstName;
  std::string BirthDate;
};

// Free name/value pairs: entry i of both lists is pair i.
struct structAdditional {
  std::vector<std::string> Name;
  std::vector<std::string> Value;
};
