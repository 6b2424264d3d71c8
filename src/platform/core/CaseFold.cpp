#include "platform/core/CaseFold.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/core/Utf8.h"

namespace {

// Capitals of Latin Extended-B and Greek whose small letter lies elsewhere, by capital.
constexpr std::pair<char32_t, char32_t> kIrregular[] = {
    {0x0181, 0x0253}, {0x0182, 0x0183}, {0x0184, 0x0185}, {0x0186, 0x0254}, {0x0187, 0x0188},
    {0x0189, 0x0256}, {0x018A, 0x0257}, {0x018B, 0x018C}, {0x018E, 0x01DD}, {0x018F, 0x0259},
    {0x0190, 0x025B}, {0x0191, 0x0192}, {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269},
    {0x0197, 0x0268}, {0x0198, 0x0199}, {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275},
    {0x01A0, 0x01A1}, {0x01A2, 0x01A3}, {0x01A4, 0x01A5}, {0x01A6, 0x0280}, {0x01A7, 0x01A8},
    {0x01A9, 0x0283}, {0x01AC, 0x01AD}, {0x01AE, 0x0288}, {0x01AF, 0x01B0}, {0x01B1, 0x028A},
    {0x01B2, 0x028B}, {0x01B3, 0x01B4}, {0x01B5, 0x01B6}, {0x01B7, 0x0292}, {0x01B8, 0x01B9},
    {0x01BC, 0x01BD}, {0x01C4, 0x01C6}, {0x01C5, 0x01C6}, {0x01C7, 0x01C9}, {0x01C8, 0x01C9},
    {0x01CA, 0x01CC}, {0x01CB, 0x01CC}, {0x01F1, 0x01F3}, {0x01F2, 0x01F3}, {0x01F4, 0x01F5},
    {0x01F6, 0x0195}, {0x01F7, 0x01BF}, {0x0220, 0x019E}, {0x023A, 0x2C65}, {0x023B, 0x023C},
    {0x023D, 0x019A}, {0x023E, 0x2C66}, {0x0241, 0x0242}, {0x0243, 0x0180}, {0x0244, 0x0289},
    {0x0245, 0x028C}, {0x0370, 0x0371}, {0x0372, 0x0373}, {0x0376, 0x0377}, {0x037F, 0x03F3},
    {0x03CF, 0x03D7}, {0x03F4, 0x03B8}, {0x03F7, 0x03F8}, {0x03F9, 0x03F2}, {0x03FA, 0x03FB},
    {0x03FD, 0x037B}, {0x03FE, 0x037C}, {0x03FF, 0x037D}};

bool In(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

// In runs where capital and small letter alternate: the capital at an even code point...
char32_t EvenCapital(char32_t cp) { return cp % 2 == 0 ? cp + 1 : cp; }
// ...or at an odd one.
char32_t OddCapital(char32_t cp) { return cp % 2 == 1 ? cp + 1 : cp; }

}  // namespace

char32_t FoldLetterCase(char32_t cp) {
  if (cp < 0x80) return In(cp, 'A', 'Z') ? cp + 0x20 : cp;
  if (cp < 0x100) {
    if (cp == 0xB5) return 0x3BC;  // micro sign: Greek mu
    return In(cp, 0xC0, 0xDE) && cp != 0xD7 ? cp + 0x20 : cp;
  }
  // Latin Extended-A. U+0130 and U+0131 (Turkish dotted and dotless i) fold to no other letter.
  if (cp < 0x180) {
    if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149) return cp;
    if (cp == 0x178) return 0xFF;
    if (cp == 0x17F) return 's';
    if (In(cp, 0x139, 0x148) || In(cp, 0x179, 0x17E)) return OddCapital(cp);
    return EvenCapital(cp);
  }
  const auto* irregular = std::lower_bound(std::begin(kIrregular), std::end(kIrregular), cp,
                                           [](const auto& pair, char32_t key) { return pair.first < key; });
  if (irregular != std::end(kIrregular) && irregular->first == cp) return irregular->second;
  // Latin Extended-B: the regular runs (Pinyin, Romanian, Livonian letters).
  if (In(cp, 0x1CD, 0x1DC)) return OddCapital(cp);
  if (In(cp, 0x1DE, 0x1EF) || In(cp, 0x1F8, 0x21F) || In(cp, 0x222, 0x233) || In(cp, 0x246, 0x24F))
    return EvenCapital(cp);
  // Greek.
  if (cp == 0x386) return 0x3AC;
  if (In(cp, 0x388, 0x38A)) return cp + 0x25;
  if (cp == 0x38C) return 0x3CC;
  if (In(cp, 0x38E, 0x38F)) return cp + 0x3F;
  if (In(cp, 0x391, 0x3AB) && cp != 0x3A2) return cp + 0x20;
  if (cp == 0x3C2) return 0x3C3;  // final sigma
  if (In(cp, 0x3D8, 0x3EF)) return EvenCapital(cp);
  // Cyrillic.
  if (In(cp, 0x400, 0x40F)) return cp + 0x50;
  if (In(cp, 0x410, 0x42F)) return cp + 0x20;
  if (In(cp, 0x460, 0x481) || In(cp, 0x48A, 0x4BF) || In(cp, 0x4D0, 0x52F)) return EvenCapital(cp);
  if (cp == 0x4C0) return 0x4CF;
  if (In(cp, 0x4C1, 0x4CE)) return OddCapital(cp);
  // Armenian.
  if (In(cp, 0x531, 0x556)) return cp + 0x30;
  // Latin Extended Additional (Vietnamese and others); capital sharp s folds to "ß".
  if (In(cp, 0x1E00, 0x1E95) || In(cp, 0x1EA0, 0x1EFF)) return EvenCapital(cp);
  if (cp == 0x1E9E) return 0xDF;
  // Full-width Latin capitals.
  if (In(cp, 0xFF21, 0xFF3A)) return cp + 0x20;
  return cp;
}

std::string FoldCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (Utf8SequenceLength(text, i) == 0) {
      folded += text[i++];
      continue;
    }
    AppendUtf8(folded, FoldLetterCase(NextCodePoint(text, i)));
  }
  return folded;
}
