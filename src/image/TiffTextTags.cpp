/*
 * Reads text fields from the first directory of an EXIF block and adds such fields to the first
 * directory of a TIFF file. Both take the byte order from the header, then list the entries with
 * ReadDirectory. Adding appends bytes and redirects the header but moves nothing, so offsets in
 * the old entries stay valid.
 */
#include "image/TiffTextTags.h"

#include <algorithm>
#include <optional>

#include "image/TiffStructure.h"

namespace {

constexpr uint16_t kTextTags[] = {0x010F, 0x0110, 0x0132, 0x013B, 0x8298};
constexpr uint32_t kAscii = 2;
constexpr size_t kEntryBytes = 12;

// The byte order of a TIFF structure that starts at base of bytes (true: big-endian); none when it
// is no TIFF header.
std::optional<bool> BigEndianTiff(std::string_view bytes, size_t base) {
  if (bytes.size() < base + 8) return std::nullopt;
  const std::string_view header = bytes.substr(base, 4);
  if (header == std::string_view("II\x2A\0", 4)) return false;
  if (header == std::string_view("MM\0\x2A", 4)) return true;
  return std::nullopt;
}

}  // namespace

std::vector<TTiffText> ExifTextTags(std::string_view exif) {
  // The length is given because the literal holds zero bytes, where a plain C string would end.
  constexpr std::string_view kPrefix("Exif\0\0", 6);
  if (exif.substr(0, kPrefix.size()) != kPrefix) return {};
  const std::optional<bool> big = BigEndianTiff(exif, kPrefix.size());
  if (!big) return {};
  // TTiffBytes wants a string it may write to, hence the copy.
  std::string block(exif);
  const TTiffBytes tiff(block, kPrefix.size(), *big);
  std::vector<TRange> ranges;
  std::vector<TTiffText> texts;
  for (const TEntry& e : ReadDirectory(tiff, tiff.Get(4, 4), ranges)) {
    if (std::find(std::begin(kTextTags), std::end(kTextTags), e.Tag) == std::end(kTextTags)) continue;
    if (e.Type != kAscii || e.Count == 0) continue;
    // A value of up to four bytes sits in the entry's last four bytes; a longer one has its offset
    // there.
    const uint64_t at = e.Count <= 4 ? e.At + 8 : tiff.Get(e.At + 8, 4);
    if (!tiff.Has(at, e.Count)) continue;
    std::string value(tiff.Raw(size_t(at), e.Count));
    value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
    if (!value.empty()) texts.push_back({uint16_t(e.Tag), std::move(value)});
  }
  std::sort(texts.begin(), texts.end(), [](const TTiffText& a, const TTiffText& b) { return a.Tag < b.Tag; });
  return texts;
}

std::string WithTiffTextTags(std::string bytes, const std::vector<TTiffText>& texts) {
  const std::optional<bool> big = BigEndianTiff(bytes, 0);
  if (!big) return bytes;
  TTiffBytes tiff(bytes, 0, *big);
  const uint32_t first = tiff.Get(4, 4);
  // Tells a directory without entries from an unreadable one, as ReadDirectory returns no entries
  // for either.
  std::vector<TRange> ranges;
  const std::vector<TEntry> old = ReadDirectory(tiff, first, ranges);
  if (ranges.empty()) return bytes;  // the first directory does not lie whole in the file
  // The old entries as they stand, and the texts the directory lacks.
  std::vector<std::pair<uint32_t, std::string>> entries;
  for (const TEntry& e : old) entries.emplace_back(e.Tag, std::string(tiff.Raw(e.At, kEntryBytes)));
  std::vector<const TTiffText*> added;
  for (const TTiffText& text : texts) {
    const bool held = std::any_of(old.begin(), old.end(), [&](const TEntry& e) { return e.Tag == text.Tag; });
    if (!held && !text.Value.empty()) added.push_back(&text);
  }
  if (added.empty()) return bytes;
  // Carried over to the new directory, so that the directories after the first stay reachable.
  const uint32_t next = tiff.Get(first + 2 + old.size() * kEntryBytes, 4);

  if (tiff.End() % 2) tiff.Append(std::string_view("\0", 1));  // a directory starts on a word boundary
  const uint32_t at = tiff.End();
  const size_t count = old.size() + added.size();
  // Entries, then the values longer than four bytes, each on a word boundary.
  uint32_t valuesAt = uint32_t(at + 2 + count * kEntryBytes + 4);
  std::string values;
  for (const TTiffText* text : added) {
    std::string entry(kEntryBytes, '\0');
    TTiffBytes e(entry, 0, *big);
    const uint32_t length = uint32_t(text->Value.size() + 1);
    e.Put(0, text->Tag, 2);
    e.Put(2, kAscii, 2);
    e.Put(4, length, 4);
    if (length <= 4) {
      // Short text starts at the field's first byte in either byte order; the bytes left over stay
      // zero and end it.
      entry.replace(8, text->Value.size(), text->Value);
    } else {
      // With the directory at 1000 and 12 entries, values start at 1000 + 2 + 144 + 4 = 1150. A
      // first text of 6 characters takes 7 bytes with its zero, padded to 8, so the next goes to
      // 1158.
      e.Put(8, valuesAt + uint32_t(values.size()), 4);
      values += text->Value;
      values += '\0';
      if (values.size() % 2) values += '\0';
    }
    entries.emplace_back(text->Tag, std::move(entry));
  }
  // TIFF asks for ascending tags; a stable sort keeps old entries that share a tag in their order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string directory(2, '\0');
  TTiffBytes(directory, 0, *big).Put(0, uint32_t(count), 2);
  for (const auto& entry : entries) directory += entry.second;
  directory.append(4, '\0');
  TTiffBytes(directory, 0, *big).Put(directory.size() - 4, next, 4);
  // The values must follow the directory directly, as valuesAt assumed.
  tiff.Append(directory);
  tiff.Append(values);
  tiff.Put(4, at, 4);
  return bytes;
}
