/*
 * Runs INI reading and writing against real files in a sandbox folder. The table-driven reads ask
 * TIniFile and TMemIniFile the same question and expect the same answer. The write tests apply one
 * change through TIniFile and then compare the raw bytes of the file, or the values read from it
 * before and after. Encodings run through both halves: a file may be UTF-8, Windows-1252 or
 * UTF-16, and a write must not alter how its other lines read.
 */
#include "platform/core/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <tuple>

#include "platform/core/Files.h"
#include "support/Sandbox.h"
#include "support/TableCases.h"

using namespace std::string_literals;

namespace {

// One file content and one lookup in it. The expected text is "default", the fallback passed by
// the test, where the lookup must find nothing.
struct TReadCase {
  const char* Name;
  std::string content, section, key, expected;
};
// Shows a failing case by name only, since the content may hold NUL bytes or a line of 100000
// characters.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }

// Longer than the 2047 characters a value may have, so that reading it has to cut.
const std::string kLongValue(3000, 'x');

// text as a UTF-16 file with its byte-order mark, as Windows writes Unicode profiles.
std::string Utf16File(const std::u16string& text, bool bigEndian = false) {
  std::string bytes;
  // The mark goes through the same byte split as the text, so it comes out as FF FE or,
  // big-endian, as FE FF. Units are written one by one without checking pairs, which lets a case
  // put a lone surrogate into a file. In little-endian order U+65E5 becomes E5 65.
  for (const char16_t u : u'\uFEFF' + text) {
    bytes += char(bigEndian ? u >> 8 : u & 0xFF);
    bytes += char(bigEndian ? u & 0xFF : u >> 8);
  }
  return bytes;
}

// The length limit counts characters, not bytes: 2045 x and "éüö" make 2048 characters, so the cut
// drops only "ö" although "é" and "ü" take two bytes each. One malformed sequence makes the whole
// file read as Windows-1252, where the overlong C0 AF is "À¯" and the unassigned byte 81 becomes
// U+0081. In UTF-16 a lone surrogate or a leftover last byte each reads as U+FFFD. The s suffix on
// the NUL case keeps the literal from ending at its first NUL.
const TReadCase kReadCases[] = {
    {"Plain", "[S]\nk=v\n", "S", "k", "v"},
    {"NamesIgnoreCase", "[Sec]\nKey=v\n", "sEC", "kEY", "v"},
    {"ValueTrimmedOfBlanksAndTabs", "[S]\nk = \t value \t\n", "S", "k", "value"},
    {"KeyAndSectionTrimmed", "[ S ]\n  k \t=v\n", "S", " k ", "v"},
    {"DoubleQuotesRemoved", "[S]\nk= \" a \" \n", "S", "k", " a "},
    {"SingleQuotesRemoved", "[S]\nk='a'\n", "S", "k", "a"},
    {"OnlyOnePairRemoved", "[S]\nk=\"\"a\"\"\n", "S", "k", "\"a\""},
    {"UnmatchedQuotesKept", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
    {"LoneQuoteKept", "[S]\nk=\"\n", "S", "k", "\""},
    {"EmptyValueIsNotDefault", "[S]\nk=\n", "S", "k", ""},
    {"EqualsInValue", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"CrLf", "[S]\r\nk=v\r\nl=w\r\n", "S", "l", "w"},
    {"Bom", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
    {"MissingSection", "[S]\nk=v\n", "T", "k", "default"},
    {"MissingKey", "[S]\nk=v\n", "S", "j", "default"},
    {"FirstKeyWins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
    {"DuplicateSectionsMerge", "[S]\na=1\n[T]\nb=0\n[s]\nb=2\na=3\n", "S", "b", "2"},
    {"DuplicateSectionsFirstWins", "[S]\na=1\n[T]\nb=0\n[s]\nb=2\na=3\n", "S", "a", "1"},
    {"TextBeforeFirstSectionIgnored", "k=1\n[S]\n", "", "k", "default"},
    {"LineWithoutEqualsIgnored", "[S]\nk\nk2=v\n", "S", "k", "default"},
    {"UnclosedBracketIsNoSection", "[S]\n[T\nk=v\n", "S", "k", "v"},
    {"UnclosedBracketSectionMissing", "[S]\n[T\nk=v\n", "T", "k", "default"},
    {"CommentIgnored", "[S]\n;k=v\n k=w\n", "S", "k", "w"},
    {"CutTo2047Characters", "[S]\nk=" + kLongValue + "\n", "S", "k", kLongValue.substr(0, 2047)},
    {"CutOnCharacterBoundary", "[S]\nk=" + std::string(2045, 'x') + "éüö\n", "S", "k",
     std::string(2045, 'x') + "éü"},
    {"NulBytes", "[S]\n\0\0=\0\nk=a\0b\n"s, "S", "k", "a\0b"s},
    {"HundredThousandCharacterLine", "[S]\n" + std::string(100000, 'y') + "\nk=v\n", "S", "k", "v"},
    {"InvalidUtf8ReadAsWindows1252", "[S]\nk=caf\xE9 \x80 \x81\n", "S", "k", "café € \xC2\x81"},
    {"Windows1252SectionName",
     "[Gr\xFC\xDF"
     "e]\nk=v\n",
     "Grüße", "k", "v"},
    {"OverlongUtf8IsNotUtf8", "[S]\nk=\xC0\xAF\n", "S", "k", "À¯"},
    {"Utf16LittleEndian", Utf16File(u"[General]\r\nCount=1\r\n[Image0]\r\nImage=Müller 日.png\r\n"), "image0",
     "IMAGE", "Müller 日.png"},
    {"Utf16BigEndian", Utf16File(u"[S]\nk=\U0001F600 é\n", true), "S", "k", "\U0001F600 é"},
    {"Utf16LoneSurrogate", Utf16File(u"[S]\nk=a\xD800z\n"), "S", "k", "a\uFFFDz"},
    {"Utf16OddLastByte", Utf16File(u"[S]\nk=v") + "x", "S", "k", "v\uFFFD"},
    {"Utf16MarkWithoutText", "\xFF\xFE", "S", "k", "default"},
};

class IniRead : public testing::TestWithParam<TReadCase> {};

}  // namespace

// Both classes read the same bytes from disk, so a rule that is changed in one of them alone fails
// here.
TEST_P(IniRead, ReadString) {
  TSandbox box;
  const TReadCase& c = GetParam();
  const std::string file = box.Write("t.ini", c.content);
  EXPECT_EQ(TIniFile(file).ReadString(c.section, c.key, "default"), c.expected);
  EXPECT_EQ(TMemIniFile(file).ReadString(c.section, c.key, "default"), c.expected);
}

// CaseName is the name generator. GoogleTest wants the resulting names unique and made of letters,
// digits and underscores, so new rows should keep to that in Name.
INSTANTIATE_TEST_SUITE_P(Rules, IniRead, testing::ValuesIn(kReadCases), CaseName);

TEST(IniFile, ReadInteger) {
  struct {
    std::string value;
    // The value -99 is the default passed below, so it marks text that must be rejected as a
    // whole: "12abc" does not give 12. Hexadecimal covers the full 32 bits and wraps to negative,
    // so $FFFFFFFF is -1, while decimal 2147483648 is out of range. The value counts and not the
    // number of digits: $000000001 has nine and is still 1. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    int expected;
  } const cases[] = {
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {" 7 ", 7},
      {"\"8\"", 8},
      {"$FF", 255},
      {"$00FF8040", 0x00FF8040},
      {"$FFFFFFFF", -1},
      {"0x1f", 31},
      {"0X1F", 31},
      {"$000000001", 1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -99},
      {"-2147483649", -99},
      {"$100000000", -99},
      {"12abc", -99},
      {"1.5", -99},
      {"$", -99},
      {"0x", -99},
      {"", -99},
      {"-$10", -99},
      {"$G", -99},
      {"- 1", -99},
  };
  TSandbox box;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case overwrites the same file, so the objects are built anew after every write.
    const std::string file = box.Write("t.ini", "[S]\nk=" + c.value + "\n");
    EXPECT_EQ(TIniFile(file).ReadInteger("S", "k", -99), c.expected);
    EXPECT_EQ(TMemIniFile(file).ReadInteger("S", "k", -99), c.expected);
  }
  EXPECT_EQ(TIniFile(box.File("missing.ini")).ReadInteger("S", "k", -99), -99);
}

TEST(IniFile, MissingOrUnreadableFileGivesDefaults) {
  TSandbox box;
  // The second path is the sandbox folder itself: it exists but cannot be read as a file. Neither
  // path may raise an error on reading.
  for (const std::string& file : {box.File("missing.ini"), box.Path()}) {
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(ini.SectionExists("S"));
    EXPECT_EQ(TMemIniFile(file).ReadString("S", "k", "d"), "d");
  }
}

TEST(IniFile, SectionsAndKeysInFileOrder) {
  TSandbox box;
  // [B] and [b] are one section, listed once under its first spelling. Its keys follow in file
  // order across both parts: z and y, then x, while Z repeats z and is left out. The key before
  // the first section, the line without an equals sign and the unclosed [C add nothing.
  TIniFile ini(box.Write("t.ini", "x=0\n[B]\nz=1\ny=2\nnothing\n[a]\n[b]\nx=3\nZ=4\n[C\n"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "a"}));
  EXPECT_EQ(ini.ReadSection("b"), (std::vector<std::string>{"z", "y", "x"}));
  EXPECT_TRUE(ini.ReadSection("a").empty());
  EXPECT_TRUE(ini.SectionExists("A"));
  EXPECT_FALSE(ini.SectionExists("C"));
  EXPECT_EQ(TMemIniFile(ini.FileName()).ReadSections(), ini.ReadSections());
  EXPECT_EQ(TMemIniFile(ini.FileName()).ReadSection("B"), ini.ReadSection("b"));
}

// A replacement keeps everything up to the equals sign and rewrites the rest of the line, so "a =
// 1 ; c" becomes "a =9": the text after the semicolon was part of the value. A new key goes right
// after the last key of the first section of that name, before any comment or blank line that
// follows. Added lines take the line end the file already uses, and an unfinished last line is
// completed first.
TEST(IniFile, WritesChangeOnlyWhatTheyMust) {
  struct {
    const char* Name;
    std::string before;
    // The change under test, run once on a TIniFile that has just been opened.
    std::function<void(TIniFile&)> write;
    std::string after;
  } const cases[] = {
      {"new file", "", [](TIniFile& f) { f.WriteString("S", "k", "v"); }, "[S]\nk=v\n"},
      {"replace keeps the rest byte for byte", "; top\r\n[S]\r\na = 1 ; c\r\nb=2\r\n\r\n[T]\r\nx=y",
       [](TIniFile& f) { f.WriteString("s", "A", "9"); }, "; top\r\n[S]\r\na =9\r\nb=2\r\n\r\n[T]\r\nx=y"},
      {"new key after the section's last key", "[S]\na=1\n;c\n\n[T]\nx=1\n[S]\nb=0\n",
       [](TIniFile& f) { f.WriteInteger("S", "c", -5); }, "[S]\na=1\nc=-5\n;c\n\n[T]\nx=1\n[S]\nb=0\n"},
      {"key of a later duplicate section replaced there", "[S]\na=1\n[S]\nb=0\n",
       [](TIniFile& f) { f.WriteString("S", "b", "2"); }, "[S]\na=1\n[S]\nb=2\n"},
      {"new section after a last line without line end", "[S]\r\na=1",
       [](TIniFile& f) { f.WriteString("T", "k", "v"); }, "[S]\r\na=1\r\n[T]\r\nk=v\r\n"},
      {"empty section gets its first key", "[S]\n[T]\n", [](TIniFile& f) { f.WriteString("S", "k", "v"); },
       "[S]\nk=v\n[T]\n"},
      {"BOM kept", "\xEF\xBB\xBF[S]\nk=1\n", [](TIniFile& f) { f.WriteString("S", "k", "ü"); },
       "\xEF\xBB\xBF[S]\nk=ü\n"},
      {"Windows-1252 file stays Windows-1252", "[S]\nk=caf\xE9\n",
       [](TIniFile& f) { f.WriteString("S", "n", "€ é"); }, "[S]\nk=caf\xE9\nn=\x80 \xE9\n"},
      {"Windows-1252 file becomes UTF-8 for other characters", "[S]\nk=caf\xE9\n",
       [](TIniFile& f) { f.WriteString("S", "n", "日"); }, "[S]\nk=café\nn=日\n"},
      {"delete removes every line of the key", "[S]\na=1\nb=2\n[s]\nA=3\n",
       [](TIniFile& f) { f.DeleteKey("S", "a"); }, "[S]\nb=2\n[s]\n"},
      {"delete of a missing key changes nothing", "[S]\na=1", [](TIniFile& f) { f.DeleteKey("S", "b"); },
       "[S]\na=1"},
      {"UTF-16 file stays UTF-16", Utf16File(u"[S]\r\nk=é\r\nx=日\r\n"),
       [](TIniFile& f) { f.WriteString("S", "k", "ü\U0001F600"); },
       Utf16File(u"[S]\r\nk=ü\U0001F600\r\nx=日\r\n")},
      {"UTF-16 big-endian stays so", Utf16File(u"[S]\nk=1\n", true),
       [](TIniFile& f) { f.WriteString("T", "n", "€"); }, Utf16File(u"[S]\nk=1\n[T]\nn=€\n", true)},
      {"UTF-16 delete", Utf16File(u"[S]\na=1\nb=2\n"), [](TIniFile& f) { f.DeleteKey("S", "a"); },
       Utf16File(u"[S]\nb=2\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    // An empty text stands for no file at all, so the write has to create it.
    if (!c.before.empty()) box.Write("t.ini", c.before);
    TIniFile ini(box.File("t.ini"));
    c.write(ini);
    // The TIniFile is still alive here, so the change must reach the disk during the call and not
    // wait for the destructor.
    EXPECT_EQ(box.Read("t.ini"), c.after);
  }
}

// Every value of the file, by lower-case section and key name.
std::map<std::pair<std::string, std::string>, std::string> AllValues(const std::string& file) {
  const auto lower = [](std::string s) {
    // The cast matters because tolower is undefined for negative values other than EOF, and bytes
    // above 7F are negative where char is signed.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::map<std::pair<std::string, std::string>, std::string> values;
  // The file is loaded afresh on each call, so calls before and after a write give two independent
  // snapshots.
  const TMemIniFile ini(file);
  // Repeated sections are already merged in this list, so each section and key pair is stored with
  // the value a normal lookup returns.
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section))
      values[{lower(section), lower(key)}] = ini.ReadString(section, key, "");
  return values;
}

// Faults of a Windows-1252 file whose encoding was decided again after a write: the bytes of
// other lines, unchanged, passed for UTF-8 and read differently ("Ã©" became "é", a key vanished).
TEST(IniFile, WriteToWindows1252FileChangesOnlyTheWrittenValue) {
  // In the first case the byte E9 makes the file Windows-1252, so the other line reads "Ã©tÃ©".
  // Once "Ren\xE9" is replaced by "Rene", the remaining bytes C3 A9 74 C3 A9 are valid UTF-8 and
  // would read "été". The test demands that the value stays "Ã©tÃ©", whatever bytes that takes,
  // and so gives no expected bytes.
  struct {
    const char* Name;
    std::string before;
    std::function<void(TIniFile&)> write;
    std::string key;  // the value written, or "" for a delete
    std::string value;
    std::string after;  // the expected bytes when the file stays Windows-1252, else ""
  } const cases[] = {
      {"Windows-1252 only through the written line", "[S]\nname=Ren\xE9\nother=\xC3\xA9t\xC3\xA9\n",
       [](TIniFile& f) { f.WriteString("S", "name", "Rene"); }, "name", "Rene", ""},
      {"key named in Windows-1252 kept", "[S]\nk=\xE9\n\xC3\xA9=1\n",
       [](TIniFile& f) { f.WriteString("S", "k", "x"); }, "k", "x", ""},
      {"written value that would pass for UTF-8", "[S]\nk=\xE9\n",
       [](TIniFile& f) { f.WriteString("S", "k", "Ã©"); }, "k", "Ã©", ""},
      {"delete of the only Windows-1252 line", "[S]\nk=\xE9\nother=\xC3\xA9\n",
       [](TIniFile& f) { f.DeleteKey("S", "k"); }, "", "", ""},
      {"still not UTF-8: other lines byte for byte", "[S]\nk=\xE9\nother=\xC3\xA9\n",
       [](TIniFile& f) { f.WriteString("S", "n", "\xC3\xA0"); }, "n", "à",
       "[S]\nk=\xE9\nother=\xC3\xA9\nn=\xE0\n"},
      {"plain ASCII afterwards", "[S]\nk=\xE9\nother=plain\n",
       [](TIniFile& f) { f.WriteString("S", "k", "e"); }, "k", "e", "[S]\nk=e\nother=plain\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    const std::string file = box.Write("t.ini", c.before);
    // The snapshot must be taken before the write. The one intended change is then applied to it,
    // so any other difference afterwards is a failure.
    auto expected = AllValues(file);
    // A delete case has no written key, and the key it removes is taken to be k in section S.
    if (c.key.empty())
      expected.erase({"s", "k"});
    else
      expected[{"s", c.key}] = c.value;
    TIniFile ini(file);
    c.write(ini);
    EXPECT_EQ(AllValues(file), expected);
    // Bytes are compared only where the case fixes them; elsewhere the values alone decide.
    if (!c.after.empty()) {
      EXPECT_EQ(box.Read("t.ini"), c.after);
    }
  }
}

TEST(IniFile, WriteKeepsPermissionsAndLinks) {
  TSandbox box;
  const std::string target = box.Write("real.ini", "[S]\nk=1\n");
  // Unlike the mode given when a file is created, chmod is not reduced by the umask, so the file
  // has exactly 0640 before the write.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(target.c_str(), box.File("link.ini").c_str()), 0);
  TIniFile(box.File("link.ini")).WriteString("S", "k", "2");
  struct stat st;
  // lstat describes the link itself. A write that renamed a new file over the given path would
  // leave a regular file here.
  ASSERT_EQ(::lstat(box.File("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
  // and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(box.Read("real.ini"), "[S]\nk=2\n");
}

TEST(IniFile, FailedWritesRaiseAndLeaveNoTrace) {
  TSandbox box;
  // A regular file, used below as if it were a folder so that the path cannot be opened.
  box.Write("plain", "x");
  EXPECT_THROW(TIniFile(box.File("missing/t.ini")).WriteString("S", "k", "v"), EFileError);
  EXPECT_THROW(TIniFile(box.File("plain/t.ini")).WriteInteger("S", "k", 1), EFileError);
  ASSERT_TRUE(ForceDirectories(box.File("folder.ini")));
  EXPECT_THROW(TIniFile(box.File("folder.ini")).WriteString("S", "k", "v"), EFileError);
  // Names and values that would not read back are refused; the file stays as it was.
  const std::string file = box.Write("t.ini", "[S]\nk=1\n");
  // Each entry would change meaning when read back: "a\nb=c" would add a key b, "a=b" would split
  // at its first equals sign, and ";k" would become a comment. The last value is not valid UTF-8.
  // The first entry spells out std::tuple because the element type is deduced from it; the braced
  // ones convert to it.
  for (auto [s, k, v] : {std::tuple{"S", "k", "a\nb=c"},
                         {"S", "a=b", "1"},
                         {"S", "", "1"},
                         {"S]", "k", "1"},
                         {"S", "k", "1\r2"},
                         {"S", ";k", "1"},
                         {"S", "[x]", "1"},
                         {"S", " [x", "1"},
                         {"S", "k", "caf\xE9"}}) {
    SCOPED_TRACE(std::string(s) + "/" + k + "/" + v);
    EXPECT_THROW(TIniFile(file).WriteString(s, k, v), EFileError);
  }
  EXPECT_EQ(box.Read("t.ini"), "[S]\nk=1\n");
  // Neither a temporary file nor the folder "missing" may remain after the failures. Sorting makes
  // the comparison independent of the listing order.
  auto left = FindFiles(box.Path(), "*", true);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"folder.ini", "plain", "t.ini"}));
}

TEST(IniFile, MemIniFileReadsOnce) {
  TSandbox box;
  const std::string file = box.Write("t.ini", "[S]\nk=old\n");
  TMemIniFile mem(file);
  // Written after mem was built, so mem must still answer with the old key and without section T,
  // while a TIniFile opened afterwards sees the new text.
  box.Write("t.ini", "[S]\nk=new\n[T]\n");
  EXPECT_EQ(mem.ReadString("S", "k", ""), "old");
  EXPECT_EQ(mem.ReadSections(), std::vector<std::string>{"S"});
  EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "new");
}
