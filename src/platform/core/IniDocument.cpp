/*
 * Turns the bytes of an INI file into a list of lines, answers lookups from an index over them,
 * and joins the lines back into bytes. The constructor settles the encoding, splits and parses the
 * lines, and then builds the index. Bytes writes Raw, while Name and Value are UTF-8 readings of
 * it made by Parse, so a change to the text of Raw needs another Parse. The index stores positions
 * in FLines, which inserts and deletions shift, so SetValue and DeleteKey end a change with
 * KeepReadable and Reindex.
 */
#include "platform/core/IniDocument.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/core/Utf8.h"

namespace {

constexpr size_t kMaxValueChars = 2047;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Unicode code points of Windows-1252 bytes 0x80-0x9F; the five unassigned bytes map to the
// control characters of the same number, as Windows does, so every byte has a character.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A carriage return counts as blank because the constructor takes just one into the line end: in
// "a=1\r\r\n" the other stays in Raw and is trimmed on reading.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names match without regard to ASCII case.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string FoldName(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), FoldAscii);
  return s;
}

// Must agree with FoldName: edits compare names here, while lookups hash the folded name, and a
// difference would make SetValue miss a key that Value finds.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string Cp1252ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Outside 0x80-0x9F a Windows-1252 byte equals its code point; inside, the table decides, so
    // 0x80 becomes U+20AC, three bytes in UTF-8.
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char32_t(c));
  }
  return out;
}

// The value rules of a read: trim, one pair of matching enclosing quotes, at most 2047 code
// points. Input is valid UTF-8, so counting lead bytes counts characters.
std::string ReadValue(const std::string& text) {
  std::string v = Trim(text);
  // Trimming came first, so blanks inside the quotes survive. The size test keeps a lone quote
  // from serving as both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  size_t chars = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if ((static_cast<unsigned char>(v[i]) & 0xC0) != 0x80 && ++chars > kMaxValueChars) {
      // Here i is at the lead byte of character 2048, so the cut does not split a multi-byte
      // character.
      v.resize(i);
      break;
    }
  return v;
}

// A UTF-16 file (its mark in the first two bytes) as UTF-8; an odd last byte reads as U+FFFD.
std::string FromUtf16(const std::string& bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]),
               second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
  }
  if (bytes.size() % 2 == 1) units.push_back(u'\uFFFD');
  return Utf16ToUtf8(units);
}

// UTF-8 text as a UTF-16 file with its mark.
std::string ToUtf16(const std::string& utf8, bool bigEndian) {
  // The mark passes through the same byte ordering as the text, so it comes out as FF FE or FE FF
  // to match.
  const std::u16string units = u'\uFEFF' + Utf8ToUtf16(utf8);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const char16_t u : units) {
    const char high = char(u >> 8), low = char(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

}  // namespace

TIniDocument::TIniDocument(const std::string& fileBytes) {
  const std::string_view head = std::string_view(fileBytes).substr(0, 2);
  FUtf16 = head == "\xFF\xFE" ? TUtf16::LittleEndian : head == "\xFE\xFF" ? TUtf16::BigEndian : TUtf16::No;
  const std::string decoded =
      FUtf16 == TUtf16::No ? std::string() : FromUtf16(fileBytes, FUtf16 == TUtf16::BigEndian);
  const std::string& bytes = FUtf16 == TUtf16::No ? fileBytes : decoded;
  size_t start = 0;
  if (std::string_view(bytes).substr(0, kBom.size()) == kBom) {
    FBom = true;
    start = kBom.size();
  }
  FAnsi = !IsValidUtf8(std::string_view(bytes).substr(start));
  FLines.reserve(size_t(std::count(bytes.begin() + std::ptrdiff_t(start), bytes.end(), '\n')) + 1);
  while (start < bytes.size()) {
    TLine line;
    size_t nl = bytes.find('\n', start);
    size_t end = nl == std::string::npos ? bytes.size() : nl;
    if (nl != std::string::npos) {
      // The test end > start keeps an empty line from looking at the byte before its own start.
      const bool crlf = end > start && bytes[end - 1] == '\r';
      line.Eol = crlf ? "\r\n" : "\n";
      if (crlf) --end;
    }
    line.Raw = bytes.substr(start, end - start);
    Parse(line);
    FLines.push_back(std::move(line));
    start = nl == std::string::npos ? bytes.size() : nl + 1;
  }
  Reindex();
}

void TIniDocument::Parse(TLine& line) const {
  const std::string converted = FAnsi ? Cp1252ToUtf8(line.Raw) : std::string();
  const std::string& text = FAnsi ? converted : line.Raw;
  line.Kind = TKind::Other;
  line.Name.clear();
  line.Value.clear();
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  if (b == text.size() || text[b] == ';') return;
  if (text[b] == '[') {
    const size_t close = text.find(']', b + 1);
    if (close == std::string::npos) return;
    line.Kind = TKind::Section;
    line.Name = Trim(text.substr(b + 1, close - b - 1));
    return;
  }
  // The first "=" splits, so "a=b=c" is key "a" with value "b=c"; "=x" has no name and stays
  // Other.
  const size_t eq = text.find('=', b);
  if (eq == std::string::npos) return;
  line.Name = Trim(text.substr(b, eq - b));
  if (line.Name.empty()) return;
  line.Kind = TKind::Key;
  line.Value = text.substr(eq + 1);
}

void TIniDocument::Reindex() {
  FSections.clear();
  FSectionByName.clear();
  TSection* current = nullptr;
  for (size_t i = 0; i < FLines.size(); ++i) {
    const TLine& line = FLines[i];
    if (line.Kind == TKind::Section) {
      const auto [it, added] = FSectionByName.try_emplace(FoldName(line.Name), FSections.size());
      if (added) FSections.push_back(TSection{line.Name, {}, {}});
      // Fetched anew at each header because push_back may move the sections and leave an older
      // pointer dangling.
      current = &FSections[it->second];
    } else if (line.Kind == TKind::Key && current) {
      if (current->KeyLineByName.try_emplace(FoldName(line.Name), i).second) current->KeyLines.push_back(i);
    }
  }
}

const TIniDocument::TSection* TIniDocument::FindSection(const std::string& name) const {
  const auto it = FSectionByName.find(FoldName(Trim(name)));
  return it == FSectionByName.end() ? nullptr : &FSections[it->second];
}

std::optional<std::string> TIniDocument::Value(const std::string& section, const std::string& key) const {
  const TSection* s = FindSection(section);
  if (!s) return std::nullopt;
  const auto it = s->KeyLineByName.find(FoldName(Trim(key)));
  if (it == s->KeyLineByName.end()) return std::nullopt;
  return ReadValue(FLines[it->second].Value);
}

std::vector<std::string> TIniDocument::Sections() const {
  std::vector<std::string> names;
  names.reserve(FSections.size());
  for (const TSection& s : FSections) names.push_back(s.Name);
  return names;
}

std::vector<std::string> TIniDocument::Keys(const std::string& section) const {
  std::vector<std::string> names;
  if (const TSection* s = FindSection(section)) {
    names.reserve(s->KeyLines.size());
    for (const size_t line : s->KeyLines) names.push_back(FLines[line].Name);
  }
  return names;
}

bool TIniDocument::HasSection(const std::string& section) const { return FindSection(section) != nullptr; }

std::optional<std::string> TIniDocument::Encode(const std::string& utf8) const {
  if (!FAnsi) return utf8;
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, i);
    // Code points 0x80-0x9F are left to the table: U+0081 is in it, U+0085 is not and so cannot be
    // encoded.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += char(cp);
      continue;
    }
    const char16_t* found = std::find(std::begin(kCp1252High), std::end(kCp1252High), cp);
    if (found == std::end(kCp1252High)) return std::nullopt;
    out += char(0x80 + (found - kCp1252High));
  }
  return out;
}

// Call only while FAnsi is set, as a second pass would encode the UTF-8 bytes again. Name and
// Value are UTF-8 already and line positions stay, so neither Parse nor Reindex is needed.
void TIniDocument::MakeUtf8() {
  for (TLine& line : FLines) line.Raw = Cp1252ToUtf8(line.Raw);
  FAnsi = false;
}

// The bytes C3 A9, for example, are two characters in Windows-1252 but one, U+00E9, in UTF-8. Once
// a deletion removes the last line that was invalid as UTF-8, the next read would take them for
// U+00E9, so the lines are converted.
void TIniDocument::KeepReadable() {
  if (!FAnsi) return;
  bool high = false;
  for (const TLine& line : FLines) {
    // A byte the next read cannot take for UTF-8 keeps the file Windows-1252 as it stands.
    if (!IsValidUtf8(line.Raw)) return;
    high = high || std::any_of(line.Raw.begin(), line.Raw.end(), [](char c) { return c & 0x80; });
  }
  if (high) MakeUtf8();
}

std::string TIniDocument::NewLineEnd() const {
  for (const TLine& line : FLines)
    if (!line.Eol.empty()) return line.Eol;
  return "\n";
}

void TIniDocument::InsertLine(size_t at, const std::string& utf8) {
  const std::string eol = NewLineEnd();
  // Without a line end here the new text would run on from the last line, as in "a=1b=2".
  if (at > 0 && FLines[at - 1].Eol.empty()) FLines[at - 1].Eol = eol;
  TLine line;
  // Encode must succeed here; SetValue has switched to UTF-8 beforehand if one of its texts could
  // not be encoded.
  line.Raw = *Encode(utf8);
  line.Eol = eol;
  Parse(line);
  FLines.insert(FLines.begin() + std::ptrdiff_t(at), std::move(line));
}

void TIniDocument::SetValue(const std::string& section, const std::string& key, const std::string& value) {
  const std::string s = Trim(section), k = Trim(key);
  const auto hasBreak = [](const std::string& t) { return t.find_first_of("\r\n") != std::string::npos; };
  // A key line beginning with ";" is a comment and one beginning with "[" a section header (or
  // nothing), so such a key could be written but never read.
  if (!IsValidUtf8(s) || !IsValidUtf8(k) || !IsValidUtf8(value) || hasBreak(s) || hasBreak(k) ||
      hasBreak(value) || k.empty() || k.front() == ';' || k.front() == '[' ||
      k.find('=') != std::string::npos || s.find(']') != std::string::npos)
    throw std::invalid_argument("INI name or value cannot be written: [" + s + "] " + k);
  // Done before the scan since the edits below dereference Encode's result, and after the checks
  // so that a rejected call changes nothing.
  if (FAnsi && (!Encode(s) || !Encode(k) || !Encode(value))) MakeUtf8();

  // New keys go after the last key of the section's first occurrence.
  std::optional<size_t> sectionAt;
  // lastKeyAt starts at the header, so a section without keys gets its first one right below it.
  // Blank lines and comments after the last key stay behind the new key.
  size_t lastKeyAt = 0, occurrences = 0;
  bool inSection = false, replaced = false;
  for (size_t i = 0; i < FLines.size() && !replaced; ++i) {
    TLine& line = FLines[i];
    if (line.Kind == TKind::Section) {
      inSection = SameName(line.Name, s);
      if (inSection && ++occurrences == 1) sectionAt = lastKeyAt = i;
    } else if (inSection && line.Kind == TKind::Key) {
      if (SameName(line.Name, k)) {
        // Keeps the bytes up to "=", so " Key = old" set to "new" becomes " Key =new".
        line.Raw = line.Raw.substr(0, line.Raw.find('=') + 1) + *Encode(value);
        Parse(line);
        replaced = true;
      } else if (occurrences == 1) {
        lastKeyAt = i;
      }
    }
  }
  if (!replaced && sectionAt) {
    InsertLine(lastKeyAt + 1, k + "=" + value);
  } else if (!replaced) {
    InsertLine(FLines.size(), "[" + s + "]");
    InsertLine(FLines.size(), k + "=" + value);
  }
  KeepReadable();
  Reindex();
}

bool TIniDocument::DeleteKey(const std::string& section, const std::string& key) {
  const std::string s = Trim(section), k = Trim(key);
  bool inSection = false, deleted = false;
  std::vector<TLine> kept;
  kept.reserve(FLines.size());
  for (TLine& line : FLines) {
    if (line.Kind == TKind::Section) inSection = SameName(line.Name, s);
    // Repeats go as well; otherwise the next occurrence would become the value that is read.
    if (inSection && line.Kind == TKind::Key && SameName(line.Name, k)) {
      deleted = true;
      continue;
    }
    kept.push_back(std::move(line));
  }
  // Needed even when nothing was deleted, since the loop moved the lines out of FLines.
  FLines = std::move(kept);
  if (deleted) {
    KeepReadable();
    Reindex();
  }
  return deleted;
}

std::string TIniDocument::Bytes() const {
  std::string out = FBom ? std::string(kBom) : "";
  for (const TLine& line : FLines) out += line.Raw + line.Eol;
  return FUtf16 == TUtf16::No ? out : ToUtf16(out, FUtf16 == TUtf16::BigEndian);
}
