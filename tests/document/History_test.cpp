/*
 * Drives THistory through real files in a sandbox folder and checks three layers: the bytes of one
 * state file, the counters and pictures of undo and redo, and what is left after a fault. Most
 * pictures are one flat colour whose blue value is the state number, so a single pixel tells which
 * state a file or bitmap holds. Ending a stroke stores the working copy as file EditCount and then
 * takes over the layer, so the newest state has no file until an undo leaves it. Undo and redo
 * read the neighbouring file into both pictures. The last test repeats the write faults on a real
 * small file system inside a forked child.
 */
#include "document/History.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "platform/core/Files.h"
#include "support/Sandbox.h"
#include "support/TableCases.h"
#include "support/WriteFault.h"

namespace {

// 54 bytes are the 14-byte BMP file header and the 40-byte info header; the pixels follow
// directly.
std::string Header(const std::string& file) { return file.substr(0, 54); }

// A picture whose every pixel tells which state it is: state k is k in blue, 200 alpha.
TBitmap32 State(int k, int w = 4, int h = 3) {
  // The number is cut to a byte, so states stay distinct only up to 255.
  TBitmap32 b;
  b.SetSize(w, h);
  b.Clear(Color32(0, 0, uint8_t(k), 200));
  return b;
}

// Looks at the top left pixel alone, which is enough only for pictures of one flat colour.
int StateOf(const TBitmap32& b) { return BlueComponent(b.Pixel(0, 0)); }

// The two pictures a history step changes, after opening the picture State(0).
struct TEdit {
  // Both start equal, as after opening. While a stroke is being painted only Layer changes, so
  // Work still holds the state that has to go into the file.
  TBitmap32 Work = ::State(0), Layer = ::State(0);
};

// A picture opened in a fresh history folder, and strokes that paint the next state.
struct TEditSession {
  // Box stands before History because members are built in this order: History needs the folder's
  // path, and it is destroyed before the folder.
  TSandbox Box;
  THistory History{Box.Path()};
  TEdit Edit;
  // Counts strokes painted, not steps in the history: undo does not lower it. After three strokes
  // and two undos the next stroke paints 4, so it cannot be mistaken for the abandoned state 2.
  int Painted = 0;

  // Paints the layer only and leaves the working copy one state behind, as EndStroke expects. Use
  // it only where the stroke should get its own step; the fault and full-history tests call
  // EndStroke themselves.
  void Stroke() {
    Edit.Layer.Clear(Color32(0, 0, uint8_t(++Painted), 200));
    EXPECT_EQ(THistory::TStrokeEnd::Recorded, History.EndStroke(Edit.Work, Edit.Layer));
  }
  // Reads through ReadState into a fresh bitmap, so a damaged or absent file throws here and the
  // session's own pictures are not touched.
  int FileState(int n) const {
    TBitmap32 b;
    History.ReadState(uint16_t(n), b);
    return StateOf(b);
  }
  // Built by hand instead of through THistory::FileName, so that expected names do not depend on
  // the code under test.
  std::string Name(int n) const { return Box.File("KOSMtmpBMP" + std::to_string(n) + ".bmp"); }
};

// Inheriting the session puts its members in scope of each TEST_F. The fault table uses the plain
// struct instead, because it needs a new session for each row.
class HistoryTest : public ::testing::Test, public TEditSession {};

}  // namespace

// The folder is put before the name as it is, so it has to end in a slash. 65535 is the highest
// number a uint16_t state can have.
TEST(HistoryFileName, StateNumberInDecimal) {
  THistory h("/tmp/x/");
  EXPECT_EQ("/tmp/x/KOSMtmpBMP0.bmp", h.FileName(0));
  EXPECT_EQ("/tmp/x/KOSMtmpBMP12.bmp", h.FileName(12));
  EXPECT_EQ("/tmp/x/KOSMtmpBMP65535.bmp", h.FileName(65535));
}

// Pins the format byte for byte, because a test that only wrote and read back would also pass if
// both sides changed together.
TEST(HistoryFile, HeaderBytesAndPixels) {
  TSandbox box;
  TBitmap32 b;
  b.SetSize(3, 2);
  b.SetPixel(0, 0, Color32(1, 2, 3, 4));
  b.SetPixel(2, 1, Color32(250, 251, 252, 0));
  THistory(box.Path()).WriteState(7, b);
  const std::string file = box.Read("KOSMtmpBMP7.bmp");
  ASSERT_EQ(54u + 3 * 2 * 4, file.size());
  // Worked out for 3 x 2 pixels: 3 * 2 * 4 = 24 pixel bytes, and 54 + 24 = 78 for the whole file.
  // The height is -2, little-endian FE FF FF FF; in a BMP a negative height means that the top row
  // comes first.
  const unsigned char expected[54] = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0,    0,    54,   0,    0, 0,  // size, 0, offset
      40,  0,   0,  0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,        // info, w, -h
      1,   0,   32, 0, 0, 0, 0, 0, 24,   0,    0,    0,           // planes, bpp, bytes
      0,   0,   0,  0, 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0};
  // The length is given explicitly because the header is full of zero bytes, at which a string
  // built from the bare pointer would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), 54), Header(file));
  // Top row first, blue, green, red, alpha.
  EXPECT_EQ(std::string("\x03\x02\x01\x04", 4), file.substr(54, 4));
  // Pixel (2, 1) has index 1 * 3 + 2 = 5, the last of six. The explicit length 4 keeps the zero
  // alpha byte in the expected string.
  EXPECT_EQ(std::string("\xFC\xFB\xFA\x00", 4), file.substr(54 + 5 * 4, 4));
}

TEST(HistoryFile, ReadsBothRowOrdersAndKeepsAlphaAndBlendSettings) {
  TSandbox box;
  THistory h(box.Path());
  TBitmap32 b;
  b.SetSize(2, 3);
  // Every pixel gets its own value, for example (1, 2) has red 1, green 2 and alpha 21, so swapped
  // rows, columns or channels show up.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) b.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), 7, uint8_t(10 * y + x)));
  h.WriteState(1, b);
  // The same picture bottom row first: positive height, rows reversed.
  std::string file = box.Read("KOSMtmpBMP1.bmp");
  // Bytes 22 to 25 of the header hold the height. Writing 3 over the -3 that WriteState stored
  // turns the meaning of the row order around.
  std::string bottomUp = file.substr(0, 54);
  const uint32_t height = 3;
  std::memcpy(bottomUp.data() + 22, &height, 4);
  // A row is 2 * 4 = 8 bytes and needs no padding at 32 bits per pixel. The loop appends the row
  // at offset 70 first, then 62, then 54.
  for (int y = 2; y >= 0; --y) bottomUp += file.substr(54 + size_t(y) * 8, 8);
  box.Write("KOSMtmpBMP2.bmp", bottomUp);

  for (uint16_t n : {1, 2}) {
    TBitmap32 read;
    // Set before the read, to values that must survive it: ReadState replaces size and pixels but
    // leaves the blend settings to the caller's bitmap.
    read.MasterAlpha = 77;
    read.DrawMode = TDrawMode::dmBlend;
    h.ReadState(n, read);
    ASSERT_EQ(2, read.Width());
    ASSERT_EQ(3, read.Height());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x)
        EXPECT_EQ(b.Pixel(x, y), read.Pixel(x, y)) << "file " << n << " at " << x << "," << y;
    EXPECT_EQ(77, read.MasterAlpha);
    EXPECT_EQ(TDrawMode::dmBlend, read.DrawMode);
  }
}

struct TDamageCase {
  const char* Name;
  std::function<void(std::string&)> Damage;  // applied to a good 4 x 3 history file
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TDamageCase; otherwise failures would print the parameter as raw bytes.
void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.Name; }

class DamagedHistoryFile : public ::testing::TestWithParam<TDamageCase> {};

// Starts from a file that THistory wrote itself, so the one change is the reason for the refusal.
// The file holds state 9 and the picture state 5, so a read that altered the picture before
// failing would be noticed.
TEST_P(DamagedHistoryFile, IsRefusedAndThePictureStays) {
  TSandbox box;
  THistory h(box.Path());
  h.WriteState(0, State(9));
  std::string file = box.Read("KOSMtmpBMP0.bmp");
  GetParam().Damage(file);
  box.Write("KOSMtmpBMP0.bmp", file);
  TBitmap32 picture = State(5);
  try {
    h.ReadState(0, picture);
    FAIL() << "a damaged history file was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("KOSMtmpBMP0.bmp"), std::string::npos) << e.what();
  }
  EXPECT_EQ(5, StateOf(picture));
}

// The good file has 54 + 4 * 3 * 4 = 102 bytes. Cutting at 40 ends inside the header, cutting at
// 60 leaves 6 of 48 pixel bytes, and four extra bytes are refused too. The offsets are header
// fields: 26 planes, 28 bits per pixel, 30 compression, 22 to 25 height. Setting byte 23 to 7F
// turns height -3 (FD FF FF FF) into -32771, far more rows than the file holds.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedHistoryFile,
                         ::testing::Values(TDamageCase{"Empty", [](std::string& f) { f.clear(); }},
                                           TDamageCase{"HeaderCut", [](std::string& f) { f.resize(40); }},
                                           TDamageCase{"PixelsCut", [](std::string& f) { f.resize(60); }},
                                           TDamageCase{"Longer", [](std::string& f) { f += "more"; }},
                                           TDamageCase{"TwentyFourBits", [](std::string& f) { f[28] = 24; }},
                                           TDamageCase{"NotBM", [](std::string& f) { f[1] = 'X'; }},
                                           TDamageCase{"SixteenBits", [](std::string& f) { f[28] = 16; }},
                                           TDamageCase{"Compressed", [](std::string& f) { f[30] = 3; }},
                                           TDamageCase{"TwoPlanes", [](std::string& f) { f[26] = 2; }},
                                           TDamageCase{"HugeHeight", [](std::string& f) { f[23] = 0x7F; }},
                                           TDamageCase{"TextFile",
                                                       [](std::string& f) {
                                                         // At 41 characters this is shorter than the header
                                                         // and also lacks the leading BM.
                                                         f = "this is no picture at all, not even close";
                                                       }}),
                         CaseName);

// The message has to carry the file name, since that is what tells the user which step could not
// be read.
TEST(HistoryFile, MissingFileIsNamed) {
  TSandbox box;
  TBitmap32 picture;
  try {
    THistory(box.Path()).ReadState(3, picture);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("KOSMtmpBMP3.bmp"), std::string::npos) << e.what();
  }
}

// A link already sitting under the state's name must make the write throw, with the link's target
// left unchanged.
TEST(HistoryFile, WriteDoesNotFollowALink) {
  TSandbox box;
  const std::string target = box.Write("elsewhere.txt", "keep me");
  ASSERT_EQ(0, ::symlink(target.c_str(), box.File("KOSMtmpBMP0.bmp").c_str()));
  EXPECT_THROW(THistory(box.Path()).WriteState(0, State(1)), std::runtime_error);
  EXPECT_EQ("keep me", box.Read("elsewhere.txt"));
}

// The link leads to a perfectly readable state 7, so only the link itself can be the reason for
// the refusal, not the content behind it.
TEST(HistoryFile, ReadDoesNotFollowALinkToAGoodState) {
  TSandbox box;
  THistory h(box.Path());
  h.WriteState(0, State(7));
  ASSERT_EQ(0, ::symlink(h.FileName(0).c_str(), h.FileName(1).c_str()));
  TBitmap32 picture = State(5);
  EXPECT_THROW(h.ReadState(1, picture), std::runtime_error);
  EXPECT_EQ(5, StateOf(picture));
}

// Clear goes by the exact, case-sensitive beginning of the name and ignores what follows it, so
// the html file and the name without extension go too. A folder with the same beginning stays.
TEST(HistoryClear, DeletesEveryKosmFileAndKeepsFolders) {
  TSandbox box;
  for (const char* name :
       {"KOSMtmpBMP0.bmp", "KOSMtmpBMP12.bmp", "KOSMtmpBMPhtml.html", "KOSMtmpBMP", "KOSMtmpBMP.txt"})
    box.Write(name, "x");
  box.Write("other.bmp", "x");
  box.Write("kosmtmpbmp1.bmp", "x");  // another name: case counts
  ASSERT_EQ(0, ::mkdir(box.File("KOSMtmpBMPfolder").c_str(), 0700));
  THistory(box.Path()).Clear();
  std::vector<std::string> left = FindFiles(box.Path(), "*", true);
  // Sorted so that the order of the listing does not matter. Capitals come before small letters in
  // byte order, which puts the folder first.
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"KOSMtmpBMPfolder", "kosmtmpbmp1.bmp", "other.bmp"}), left);
}

// Stroke k stores state k - 1 in file k - 1, so three strokes leave files 0 to 2 and state 3
// exists in memory only. The first undo writes it as file 3, without which redo could not return
// to it, and loads file 2. The next undos load 1 and 0, and the redos load 1, 2 and 3. At either
// end the step returns false instead of throwing.
TEST_F(HistoryTest, ThreeStrokesThreeUndosThreeRedos) {
  for (int i = 0; i < 3; ++i) Stroke();
  EXPECT_EQ((std::vector<std::string>{Name(0), Name(1), Name(2)}), History.FileList());
  EXPECT_EQ(3, History.EditCount());
  EXPECT_EQ(3, History.EditMaxCount());
  EXPECT_FALSE(FileExists(Name(3)));
  for (int k : {0, 1, 2}) EXPECT_EQ(k, FileState(k)) << "file " << k;

  for (int expected : {2, 1, 0}) {
    ASSERT_TRUE(History.Undo(Edit.Work, Edit.Layer));
    EXPECT_EQ(expected, History.EditCount());
    EXPECT_EQ(expected, StateOf(Edit.Layer));
    EXPECT_EQ(expected, StateOf(Edit.Work));
  }
  EXPECT_EQ((std::vector<std::string>{Name(0), Name(1), Name(2), Name(3)}),
            History.FileList());  // 3 at the first undo
  EXPECT_EQ(3, FileState(3));
  EXPECT_FALSE(History.Undo(Edit.Work, Edit.Layer));

  for (int expected : {1, 2, 3}) {
    ASSERT_TRUE(History.Redo(Edit.Work, Edit.Layer));
    EXPECT_EQ(expected, History.EditCount());
    EXPECT_EQ(expected, StateOf(Edit.Layer));
    EXPECT_EQ(expected, StateOf(Edit.Work));
  }
  EXPECT_EQ(3, History.EditMaxCount());
  EXPECT_FALSE(History.Redo(Edit.Work, Edit.Layer));
  EXPECT_EQ(4u, History.FileList().size());  // redo reads only
}

// Three strokes and two undos leave count 1 with files 0 to 3 on disk. The new stroke stores state
// 1 in file 1 again and sets both counters to 2. Files 2 and 3 still exist but belong to no step
// any more, so redo has nothing to go to.
TEST_F(HistoryTest, StrokeAfterUndosGivesUpTheRedoBranch) {
  for (int i = 0; i < 3; ++i) Stroke();
  History.Undo(Edit.Work, Edit.Layer);
  History.Undo(Edit.Work, Edit.Layer);
  ASSERT_EQ(1, History.EditCount());
  Stroke();
  EXPECT_EQ(2, History.EditCount());
  EXPECT_EQ(2, History.EditMaxCount());
  EXPECT_EQ(1, FileState(1));  // rewritten with state 1
  // The list records writes in order and does not merge repeats: file 3 came from the first undo,
  // and file 1 appears a second time for the new stroke.
  EXPECT_EQ((std::vector<std::string>{Name(0), Name(1), Name(2), Name(3), Name(1)}), History.FileList());
  EXPECT_FALSE(History.Redo(Edit.Work, Edit.Layer));
  ASSERT_TRUE(History.Undo(Edit.Work, Edit.Layer));
  EXPECT_EQ(1, StateOf(Edit.Layer));
}

// File 0 is the picture before any stroke. The maximum stays 1 after the undo, so the stroke can
// still be redone.
TEST_F(HistoryTest, UndoAfterOneStrokeShowsThePictureAsLoaded) {
  Stroke();
  ASSERT_TRUE(History.Undo(Edit.Work, Edit.Layer));
  EXPECT_EQ(0, History.EditCount());
  EXPECT_EQ(1, History.EditMaxCount());
  EXPECT_EQ(0, StateOf(Edit.Layer));
}

// EndStroke copies the layer with its blend settings, while undo and redo bring back pixels only.
// If they restored the settings too, stepping through the history would move the opacity away from
// the slider.
TEST_F(HistoryTest, BlendSettings) {
  Edit.Layer.MasterAlpha = 90;  // the comparison opacity at the stroke's end
  Edit.Layer.DrawMode = TDrawMode::dmBlend;
  Stroke();
  EXPECT_EQ(90, Edit.Work.MasterAlpha);  // the working copy is a copy of the layer
  EXPECT_EQ(TDrawMode::dmBlend, Edit.Work.DrawMode);
  Edit.Layer.MasterAlpha = 255;  // the slider moved since
  History.Undo(Edit.Work, Edit.Layer);
  EXPECT_EQ(255, Edit.Layer.MasterAlpha);  // the layer keeps what the slider says
  History.Redo(Edit.Work, Edit.Layer);
  EXPECT_EQ(255, Edit.Layer.MasterAlpha);
}

TEST_F(HistoryTest, FullHistoryJoinsTheNewestStep) {
  // Sets the counters directly instead of painting that many strokes. No files come with it, so a
  // file found afterwards could only be from the stroke below.
  History.Start(THistory::kMaxSteps, THistory::kMaxSteps);
  Edit.Layer.Clear(Color32(0, 0, 42, 200));
  // With no step number left, the stroke gets no file and no step of its own: the working copy
  // takes the layer over and the counters stay.
  EXPECT_EQ(THistory::TStrokeEnd::JoinedNewest, History.EndStroke(Edit.Work, Edit.Layer));
  EXPECT_EQ(THistory::kMaxSteps, History.EditCount());
  EXPECT_EQ(THistory::kMaxSteps, History.EditMaxCount());
  EXPECT_EQ(42, StateOf(Edit.Work));
  EXPECT_TRUE(History.FileList().empty());
  EXPECT_TRUE(FindFiles(Box.Path(), "*").empty());
}

// Faults of the history files: the step is refused with the file named, and nothing moves.
struct TFaultCase {
  const char* Name;
  int Strokes, Undos;  // made before the fault
  // Runs after the strokes and undos, and gets the whole session so that it can damage a file by
  // name, store another state or make writing fail.
  std::function<void(TEditSession&)> Fault;
  bool Redo;                // the step that meets the fault: redo, else undo (a stroke when Undos < 0)
  bool WriteFails = false;  // the fault is in writing: every file below EditCount stays readable
};

// Which file a row must damage follows from the counter. After 3 strokes and no undo, undo reads
// file 2; after one undo the count is 2, so undo reads file 1 and redo file 3; after two undos
// redo reads file 2. After 2 strokes both a new stroke and an undo have to write file 2, so a
// folder of that name blocks either one. The two size rows store readable pictures that do not fit
// the 4 x 3 session, once with only the height differing.
TEST(HistoryFaults, LeaveCountersAndPicturesAsTheyWere) {
  const std::vector<TFaultCase> cases = {
      {"undo reads a damaged file", 3, 0,
       [](TEditSession& t) { t.Box.Write("KOSMtmpBMP2.bmp", "BM damaged"); }, false},
      {"undo reads a missing file", 3, 1, [](TEditSession& t) { DeleteFile(t.Name(1)); }, false},
      {"redo reads a damaged file", 3, 2, [](TEditSession& t) { t.Box.Write("KOSMtmpBMP2.bmp", "BM"); },
       true},
      {"redo reads a picture of another size", 3, 1,
       [](TEditSession& t) { t.History.WriteState(3, State(3, 5, 5)); }, true},
      {"redo reads a picture as wide and of another height", 3, 1,
       [](TEditSession& t) { t.History.WriteState(3, State(3, 4, 5)); }, true},
      {"undo cannot write the newest state", 2, 0,
       [](TEditSession& t) { ASSERT_EQ(0, ::mkdir(t.Name(2).c_str(), 0700)); }, false, true},
      {"a stroke cannot write its file", 2, -1,
       [](TEditSession& t) { ASSERT_EQ(0, ::mkdir(t.Name(2).c_str(), 0700)); }, false, true},
      {"a stroke in a full folder", 2, -1,
       [](TEditSession&) {
         // The hook is asked at each step of writing: an error number makes that step fail, 0 lets
         // it pass. Here the file can be created but not filled.
         SetWriteFault([](TWriteStep s, const std::string&) { return s == TWriteStep::Write ? ENOSPC : 0; });
       },
       false, true},
      {"undo from the newest state in an unwritable folder", 2, 0,
       [](TEditSession&) {
         // Fails one step earlier than the full folder does, before there is a file to write into.
         SetWriteFault([](TWriteStep s, const std::string&) { return s == TWriteStep::Create ? EACCES : 0; });
       },
       false, true},
  };
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditSession t;
    for (int i = 0; i < c.Strokes; ++i) t.Stroke();
    for (int i = 0; i < c.Undos; ++i) t.History.Undo(t.Edit.Work, t.Edit.Layer);
    c.Fault(t);
    // 99 differs from every state painted so far, so a working copy that took the layer over
    // despite the failure would show it.
    if (c.Undos < 0) t.Edit.Layer.Clear(Color32(0, 0, 99, 200));  // painted, then released
    // Taken after the fault and the painting, so the comparison below covers the failing step
    // alone.
    const uint16_t count = t.History.EditCount(), maxCount = t.History.EditMaxCount();
    const int layer = StateOf(t.Edit.Layer), work = StateOf(t.Edit.Work);
    const size_t files = t.History.FileList().size();
    try {
      if (c.Undos < 0)
        t.History.EndStroke(t.Edit.Work, t.Edit.Layer);
      else if (c.Redo)
        t.History.Redo(t.Edit.Work, t.Edit.Layer);
      else
        t.History.Undo(t.Edit.Work, t.Edit.Layer);
      // ADD_FAILURE lets the function go on. FAIL would return here, leave the write fault
      // installed and skip the remaining rows.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("KOSMtmpBMP"), std::string::npos) << e.what();
    }
    // The hook belongs to no session and would outlive this one, so it must be removed before the
    // next row paints its strokes.
    SetWriteFault({});
    EXPECT_EQ(count, t.History.EditCount());
    EXPECT_EQ(maxCount, t.History.EditMaxCount());
    EXPECT_EQ(layer, StateOf(t.Edit.Layer));
    EXPECT_EQ(work, StateOf(t.Edit.Work));
    // Only a stroke has to leave the file list as it was. An undo from the newest state also
    // writes a file, so its list may already have grown when its read fails.
    if (c.Undos < 0) {
      EXPECT_EQ(files, t.History.FileList().size());
    }
    if (c.WriteFails) {
      // Checked for write faults only, since the other rows spoil a file on purpose. After two
      // strokes this means files 0 and 1.
      for (int k = 0; k < t.History.EditCount(); ++k)
        EXPECT_EQ(k, t.FileState(k)) << "a written step was lost: " << k;
    }
  }
}

namespace {

// An exit code apart from the child's 0 and 1, so that the parent can tell a system without the
// needed rights from a failed check.
constexpr int kNoSmallFileSystem = 77;

// Mounts a 64 KiB tmpfs on folder in a mount namespace of this process alone (a user namespace
// too when not root). False when the system does not allow it.
bool MountSmallFileSystem(const std::string& folder) {
  // Read before unshare: inside a new user namespace the ids show as the overflow id until the
  // maps are written.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid != 0) {
    // Both flags go together because the new user namespace gives an ordinary user the right to
    // create the mount namespace and to mount in it.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    const auto put = [](const char* file, const std::string& text) {
      TFd fd(::open(file, O_WRONLY | O_CLOEXEC));
      return fd.Valid() && WriteAll(fd.Get(), text.data(), text.size());
    };
    // The order matters: the kernel lets an unprivileged process write gid_map only after
    // setgroups is denied. Each map line makes this user id 0 inside, for a range of one id.
    if (!put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  // Making the whole tree private comes first. With shared propagation the new mount would also
  // appear in the namespace the process came from.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("kosmara-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
}

// Strokes on a file system that fills up; the first fault found, empty when none.
std::string StrokesUntilTheFileSystemIsFull(const std::string& folder) {
  THistory history(folder);
  TEdit edit;
  // A 32 x 32 state takes 54 + 4096 = 4150 bytes, so 64 KiB holds at most 15 of them and the 40
  // strokes below are sure to run out of room.
  edit.Work = State(0, 32, 32);
  edit.Layer = State(0, 32, 32);
  int failures = 0;
  for (int k = 1; k <= 40 && failures == 0; ++k) {
    const uint16_t count = history.EditCount();
    const size_t files = history.FileList().size();
    edit.Layer.Clear(Color32(0, 0, uint8_t(k), 200));
    try {
      history.EndStroke(edit.Work, edit.Layer);
    } catch (const std::runtime_error& e) {
      ++failures;
      // An error for another reason would prove nothing about a full disk, so the message must
      // contain the system's text for ENOSPC.
      if (std::string(e.what()).find(std::strerror(ENOSPC)) == std::string::npos)
        return std::string("not the full disk: ") + e.what();
      // Until the first failure stroke k starts at count k - 1, which is also the state in the
      // working copy. After the failure the layer still shows k, so the user's painting is not
      // lost.
      if (history.EditCount() != count || history.EditMaxCount() != count ||
          history.FileList().size() != files || StateOf(edit.Work) != count || StateOf(edit.Layer) != k)
        return "a failed stroke moved the edit state";
    }
  }
  if (failures == 0) return "the file system never filled up";
  const uint16_t count = history.EditCount();
  try {
    // The newest state is a file as large as the one that has just failed, so this write must fail
    // as well, and undo must then leave counters and working copy alone.
    history.Undo(edit.Work, edit.Layer);  // the newest state needs room too
    return "undo from the newest state wrote a file on a full file system";
  } catch (const std::runtime_error&) {
  }
  if (history.EditCount() != count || history.EditMaxCount() != count || StateOf(edit.Work) != count)
    return "a failed undo moved the edit state";
  // Looks for names beginning with a dot, which the state files do not have.
  if (!FindFiles(folder, ".*").empty()) return "a failed write left a file behind";
  // Reads back each step stored before the disk filled up and checks that file k still holds state
  // k.
  for (int k = 0; k < count; ++k) {
    TBitmap32 b;
    try {
      history.ReadState(uint16_t(k), b);
    } catch (const std::runtime_error& e) {
      return std::string("a written step was lost: ") + e.what();
    }
    if (StateOf(b) != k) return "step " + std::to_string(k) + " holds another state";
  }
  return {};
}

}  // namespace

// The mount happens in a forked child because unshare changes the calling process for good. The
// mount disappears with the child's namespace, and the parent's sandbox only has an empty folder
// to remove. The child leaves through _exit, so it runs neither the sandbox's destructor nor the
// rest of the tests.
TEST(HistoryFaults, RealFileSystemRunningFull) {
  TSandbox box;
  const std::string folder = box.File("small");
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
  int out[2];
  ASSERT_EQ(0, ::pipe(out));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    if (!MountSmallFileSystem(folder)) ::_exit(kNoSmallFileSystem);
    const std::string fault = StrokesUntilTheFileSystemIsFull(folder + "/");
    // The child's GoogleTest results would be lost with it, so the fault travels as text through
    // the pipe and the exit code says whether there was one.
    WriteAll(out[1], fault.data(), fault.size());
    ::_exit(fault.empty() ? 0 : 1);
  }
  ::close(out[1]);
  std::string fault;
  char buf[512];
  // Reads to the end before waiting, so the child cannot block on a full pipe. The end comes only
  // because the parent has closed its own writing side.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) fault.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  // The exit status has a meaning only after the WIFEXITED check above; a child killed by a signal
  // fails there instead of being skipped.
  if (WEXITSTATUS(status) == kNoSmallFileSystem) GTEST_SKIP() << "no small file system can be mounted here";
  EXPECT_EQ(0, WEXITSTATUS(status)) << fault;
}
