#include "image/TiffTextTags.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint16_t kTextTags[] = {0x010F, 0x0110, 0x0132, 0x013B, 0x8298};
constexpr uint16_t kAscii = 2;
constexpr size_t kEntryBytes = 12;

// Reads and writes numbers of a TIFF structure in its byte order, within its bounds.
class TTiffBytes {
 public:
  explicit TTiffBytes(std::string_view bytes) : FBytes(bytes) {}
  bool ByteOrderKnown() {
    if (FBytes.size() < 8) return false;
    if (FBytes.substr(0, 2) == "II")
      FBigEndian = false;
    else if (FBytes.substr(0, 2) == "MM")
      FBigEndian = true;
    else
      return false;
    return U16(2) == 42;
  }
  bool Holds(uint64_t at, uint64_t count) const { return at <= FBytes.size() && count <= FBytes.size() - at; }
  uint32_t U16(size_t at) const { return Number(at, 2); }
  uint32_t U32(size_t at) const { return Number(at, 4); }
  bool BigEndian() const { return FBigEndian; }

 private:
  uint32_t Number(size_t at, int bytes) const {
    if (!Holds(at, uint64_t(bytes))) return 0;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint32_t b = uint8_t(FBytes[at + size_t(i)]);
      v |= FBigEndian ? b << (8 * (bytes - 1 - i)) : b << (8 * i);
    }
    return v;
  }
  std::string_view FBytes;
  bool FBigEndian = false;
};

void Put(std::string& out, size_t at, uint32_t v, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i)
    out[at + size_t(i)] = char(uint8_t(bigEndian ? v >> (8 * (bytes - 1 - i)) : v >> (8 * i)));
}

void Append(std::string& out, uint32_t v, int bytes, bool bigEndian) {
  out.append(size_t(bytes), '\0');
  Put(out, out.size() - size_t(bytes), v, bytes, bigEndian);
}

// The first directory's place and entry count; none when it lies outside the structure.
std::optional<std::pair<size_t, uint32_t>> FirstDirectory(const TTiffBytes& tiff) {
  const size_t at = tiff.U32(4);
  if (!tiff.Holds(at, 2)) return std::nullopt;
  const uint32_t count = tiff.U16(at);
  if (!tiff.Holds(at + 2, uint64_t(count) * kEntryBytes + 4)) return std::nullopt;
  return std::pair{at, count};
}

}  // namespace

std::vector<TTiffText> ExifTextTags(std::string_view exif) {
  constexpr std::string_view kPrefix("Exif\0\0", 6);
  if (exif.size() < kPrefix.size() || exif.substr(0, kPrefix.size()) != kPrefix) return {};
  const std::string_view structure = exif.substr(kPrefix.size());
  TTiffBytes tiff(structure);
  if (!tiff.ByteOrderKnown()) return {};
  const auto directory = FirstDirectory(tiff);
  if (!directory) return {};
  std::vector<TTiffText> texts;
  for (uint32_t i = 0; i < directory->second; ++i) {
    const size_t entry = directory->first + 2 + size_t(i) * kEntryBytes;
    const uint16_t tag = uint16_t(tiff.U16(entry));
    if (std::find(std::begin(kTextTags), std::end(kTextTags), tag) == std::end(kTextTags)) continue;
    const uint32_t count = tiff.U32(entry + 4);
    if (tiff.U16(entry + 2) != kAscii || count == 0) continue;
    const size_t at = count <= 4 ? entry + 8 : tiff.U32(entry + 8);
    if (!tiff.Holds(at, count)) continue;
    std::string value(structure.substr(at, count));
    value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
    if (!value.empty()) texts.push_back({tag, std::move(value)});
  }
  std::sort(texts.begin(), texts.end(), [](const TTiffText& a, const TTiffText& b) { return a.Tag < b.Tag; });
  return texts;
}

std::string WithTiffTextTags(std::string tiff, const std::vector<TTiffText>& texts) {
  TTiffBytes read(tiff);
  if (!read.ByteOrderKnown()) return tiff;
  const auto directory = FirstDirectory(read);
  if (!directory) return tiff;
  const auto [at, count] = *directory;
  const bool big = read.BigEndian();
  // The old entries as they stand, and the texts the directory lacks.
  std::vector<std::pair<uint16_t, std::string>> entries;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = at + 2 + size_t(i) * kEntryBytes;
    entries.emplace_back(uint16_t(read.U16(entry)), tiff.substr(entry, kEntryBytes));
  }
  std::vector<const TTiffText*> added;
  for (const TTiffText& text : texts) {
    const bool held =
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == text.Tag; });
    if (!held && !text.Value.empty()) added.push_back(&text);
  }
  if (added.empty()) return tiff;
  const uint32_t next = read.U32(at + 2 + size_t(count) * kEntryBytes);

  if (tiff.size() % 2) tiff += '\0';  // a directory starts on a word boundary
  const size_t newAt = tiff.size();
  const size_t total = entries.size() + added.size();
  size_t valuesAt = newAt + 2 + total * kEntryBytes + 4;
  std::string values;
  for (const TTiffText* text : added) {
    std::string entry;
    Append(entry, text->Tag, 2, big);
    Append(entry, kAscii, 2, big);
    const uint32_t length = uint32_t(text->Value.size() + 1);
    Append(entry, length, 4, big);
    if (length <= 4) {
      std::string inline4 = text->Value;
      inline4.resize(4, '\0');
      entry += inline4;
    } else {
      Append(entry, uint32_t(valuesAt + values.size()), 4, big);
      values += text->Value;
      values += '\0';
      if (values.size() % 2) values += '\0';
    }
    entries.emplace_back(text->Tag, std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Append(tiff, uint32_t(total), 2, big);
  for (const auto& entry : entries) tiff += entry.second;
  Append(tiff, next, 4, big);
  tiff += values;
  Put(tiff, 4, uint32_t(newAt), 4, big);
  return tiff;
}
